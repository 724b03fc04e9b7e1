// The fallback paths: renumber down the link path (link and unlink) and down
// the look and the plain rename (lstat and rename, where links are refused,
// as on FAT and exFAT), timed whole against a bare loop of the calls each
// path needs. On a bindfs mount where the benchmark can make one (root,
// bindfs and /dev/fuse), and with the seam forcing the path on the scratch
// folder in any case.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"
#include "program.h"
#include "sys_posix.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// As FAT and exFAT do, a missing source and a taken target are told before
// the refusal.
int link_refused(const char* from, const char* to) {
  struct stat st;
  if (::lstat(from, &st) != 0) return -1;
  errno = ::lstat(to, &st) == 0 ? EEXIST : EPERM;
  return -1;
}

// Where a path is taken: the seam forcing it on the scratch folder, or the
// real program on a bindfs mount of it.
enum class Where { seam, bindfs };

struct PathRow {
  const char* path;  // "link" or "look"
  Where where;
};

// A bindfs mount of `dir` on `dir`.mnt; false where none can be made.
bool mount_bindfs(const std::string& dir) {
  const std::string mnt = dir + ".mnt";
  if (mkdir(mnt.c_str(), 0755) != 0) return false;
  const std::string cmd = "bindfs '" + dir + "' '" + mnt + "' 2>/dev/null";
  if (std::system(cmd.c_str()) == 0) return true;
  rmdir(mnt.c_str());
  return false;
}

void unmount_bindfs(const std::string& dir) {
  const std::string mnt = dir + ".mnt";
  umount2(mnt.c_str(), MNT_DETACH);
  rmdir(mnt.c_str());
}

// One round: renumber and the bare loop, each over a fresh folder, in the
// order `bare_first`; their seconds.
std::pair<double, double> one_round(const Options& o, const std::string& root, const char* self,
                                    const PathRow& row, int tasks, bool bare_first) {
  double ours = 0, bare = 0;
  for (int turn = 0; turn < 2; ++turn) {
    const bool bare_now = (turn == 0) == bare_first;
    const std::string dir = make_folder(root, tasks, o.per_task);
    const bool fuse = row.where == Where::bindfs;
    if (fuse && !mount_bindfs(dir)) fail("bindfs mount of " + dir);
    const std::string at = fuse ? dir + ".mnt" : dir;
    if (bare_now) {
      const std::optional<std::string> printed = run_self(
          self, at, {std::string("--floor-") + row.path, std::to_string(tasks), std::to_string(o.per_task)});
      if (!printed || std::sscanf(printed->c_str(), "%lf", &bare) != 1) fail("the bare loop failed");
    } else {
      Options as = o;
      // The seam's path is taken by this benchmark itself run as the program.
      if (!fuse) {
        as.renumber = self;
        setenv("RENUMBER_BENCH_PATH", row.path, 1);
      }
      const Child c = run_renumber(as, at, answers_for(tasks, o.per_task));
      unsetenv("RENUMBER_BENCH_PATH");
      if (c.status != 0)
        fail(std::string("renumber down the ") + row.path + " path exited with " + std::to_string(c.status));
      ours = c.seconds;
    }
    if (fuse) unmount_bindfs(dir);
    check_renamed(dir, tasks, o.per_task, !bare_now);
    remove_folder(dir);
  }
  return {ours, bare};
}

bool bindfs_possible() {
  return geteuid() == 0 && std::system("command -v bindfs >/dev/null 2>&1") == 0 &&
         access("/dev/fuse", R_OK | W_OK) == 0;
}

}  // namespace

int path_program(const char* path, int argc, char** argv) {
  renumber::sys::posix::calls.rename_exclusive = nullptr;
  if (std::strcmp(path, "look") == 0) renumber::sys::posix::calls.link = link_refused;
  return renumber::program(argc, argv);
}

int path_floor_loop(const char* path, int tasks, int per_task) {
  std::vector<std::pair<std::string, std::string>> names;
  long seq = 1;
  for (int t = kFirstTask; t < kFirstTask + tasks; ++t)
    for (int f = 1; f <= per_task; ++f) names.emplace_back(source(t, f), target(seq++));
  const bool link_path = std::strcmp(path, "link") == 0;
  auto t0 = Clock::now();
  for (auto& [from, to] : names) {
    struct stat st;
    const bool ok = link_path ? ::link(from.c_str(), to.c_str()) == 0 && ::unlink(from.c_str()) == 0
                              : ::lstat(to.c_str(), &st) != 0 && ::rename(from.c_str(), to.c_str()) == 0;
    if (!ok) fail("bare " + std::string(path) + " of " + from);
  }
  std::printf("%.9f\n", std::chrono::duration<double>(Clock::now() - t0).count());
  return any_failed() ? 1 : 0;
}

void measure_paths(const Options& o, const std::string& root, const char* self) {
  // A fifth of the pass's files: 20,000 at the defaults.
  const int tasks = std::max(1, o.tasks / 5);
  const long files = static_cast<long>(tasks) * o.per_task;
  std::vector<PathRow> rows = {{"link", Where::seam}, {"look", Where::seam}};
  // The mounts stay with this process, and go with it.
  const bool fuse = bindfs_possible() && unshare(CLONE_NEWNS) == 0 &&
                    mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  if (fuse) rows.push_back({"link", Where::bindfs});
  std::printf("\nThe fallback paths, %ld files, %d rounds, alternating%s\n", files, o.rounds,
              fuse ? "" : " (no bindfs mount here: needs root, bindfs and /dev/fuse)");
  for (const PathRow& row : rows) {
    std::vector<double> ours, bare, ratios;
    for (int r = 0; r < o.rounds; ++r) {
      const auto [a, b] = one_round(o, root, self, row, tasks, r % 2 == 1);
      ours.push_back(a);
      bare.push_back(b);
      ratios.push_back(a / b);
    }
    const std::string name = std::string(row.path == std::string("link") ? "link path" : "look path") +
                             (row.where == Where::bindfs ? " on bindfs" : ", forced by the seam");
    const double ratio = median(ratios);
    std::printf("%-40s renumber %8.1f ms, bare loop %8.1f ms, ratio %6.3f", name.c_str(), median(ours) * 1e3,
                median(bare) * 1e3, ratio);
    if (row.where == Where::bindfs) std::printf("  (target <= 1.20: %s)", verdict(ratio <= 1.20));
    std::printf("\n");
  }
}

}  // namespace bench
