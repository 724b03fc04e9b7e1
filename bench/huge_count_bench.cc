// A count far beyond the files present costs next to nothing: one task of
// 2147483647 with three files, the same with one more far out, and the same
// in a folder nobody may change, whose stderr stays short.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench.h"

namespace bench {

namespace {

const std::string kHugeCount = "1 3 1 " + std::to_string(kFirstTask) + " 2147483647\n";

// Puts the three files of `dir` back under their old names.
void undo_three(const std::string& dir) {
  for (int f = 1; f <= 3; ++f)
    rename((dir + "/" + target(f)).c_str(), (dir + "/" + source(kFirstTask, f)).c_str());
}

std::vector<double> huge_count(const Options& o, const std::string& root) {
  const std::string dir = make_folder(root, 1, 3);
  std::vector<double> times;
  for (int r = 0; r < o.rounds; ++r) {
    undo_three(dir);
    Child c = run_renumber(o, dir, kHugeCount);
    if (c.status != 1) fail("huge count: exit status " + std::to_string(c.status) + ", not 1");
    times.push_back(c.seconds);
  }
  check_renamed(dir, 1, 3, true);
  remove_folder(dir);
  return times;
}

// The same with one file far out, which has its place in the series.
std::vector<double> stray_index(const Options& o, const std::string& root) {
  const std::string dir = make_folder(root, 1, 3);
  const std::string far_path = dir + "/" + source(kFirstTask, 10000000),
                    far_target = dir + "/" + target(10000000);
  std::vector<double> times;
  for (int r = 0; r < o.rounds; ++r) {
    undo_three(dir);
    rename(far_target.c_str(), far_path.c_str());
    if (r == 0) close(open(far_path.c_str(), O_WRONLY | O_CREAT, 0644));
    Child c = run_renumber(o, dir, "1 4 1 " + std::to_string(kFirstTask) + " 2147483647\n");
    if (c.status != 1) fail("stray index: exit status " + std::to_string(c.status) + ", not 1");
    if (access(far_target.c_str(), F_OK) != 0) fail("stray index: the far file not renamed");
    times.push_back(c.seconds);
  }
  remove_folder(dir);
  return times;
}

// A folder nobody may change, with the same huge count.
std::vector<double> read_only(const Options& o, const std::string& root, long& err_bytes) {
  const std::string dir = make_folder(root, 1, 3);
  chmod(dir.c_str(), 0555);
  std::vector<double> times;
  for (int r = 0; r < o.rounds; ++r) {
    Child c = run_renumber(o, dir, kHugeCount, {true, true});
    if (c.status != 1) fail("read-only folder: exit status " + std::to_string(c.status) + ", not 1");
    times.push_back(c.seconds);
    err_bytes = std::max(err_bytes, c.stderr_bytes);
  }
  chmod(dir.c_str(), 0755);
  if (access((dir + "/" + source(kFirstTask, 1)).c_str(), F_OK) != 0)
    fail("read-only folder: a file was renamed");
  remove_folder(dir);
  return times;
}

}  // namespace

void measure_huge_counts(const Options& o, const std::string& root) {
  const double huge = median(huge_count(o, root)), stray = median(stray_index(o, root));
  long err_bytes = 0;
  const double locked = median(read_only(o, root, err_bytes));
  std::printf("\n%-40s %10.2f ms\n", "one task of 2147483647, 3 files present", huge * 1e3);
  std::printf("%-40s %10.2f ms\n", "  the same, one more file at 10,000,000", stray * 1e3);
  std::printf("%-40s %10.2f ms\n", "  the same, read-only folder", locked * 1e3);
  std::printf("%-40s %10ld B\n", "    its stderr", err_bytes);
  std::printf("%-52s %8.2f  (target < 100 ms: %s)\n", "huge count, ms", huge * 1e3, verdict(huge < 0.1));
  std::printf("%-52s %8.2f  (target < 100 ms: %s)\n", "stray index at 10,000,000, ms", stray * 1e3,
              verdict(stray < 0.1));
  std::printf("%-52s %8.2f  (target < 100 ms: %s)\n", "read-only folder, huge count, ms", locked * 1e3,
              verdict(locked < 0.1));
  std::printf("%-52s %8ld  (target < 1024: %s)\n", "read-only folder, stderr bytes", err_bytes,
              verdict(err_bytes < 1024));
}

}  // namespace bench
