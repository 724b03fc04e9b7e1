/*
 * Builds scratch folders of two-byte task files, runs renumber in them as a timed child process
 * and checks the names it leaves. One pass goes through make_folder, run_renumber, check_renamed
 * and remove_folder, in that order. A wrong result goes to fail, which sets a flag for the whole
 * process and lets the measuring go on, while a folder or file that cannot be created ends the
 * benchmark at once with status 2. Answers and captured output lie beside the scratch folder,
 * under its name plus a suffix, so that they never count among its entries.
 */
#include "bench.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "names.h"

#ifndef TMPFS_MAGIC
#define TMPFS_MAGIC 0x01021994
#endif

namespace bench {

namespace {

bool failed = false;

using Clock = std::chrono::steady_clock;

// In the child: the answers on stdin, stdout to `out` and stderr to `err`
// or each thrown away, then renumber.
[[noreturn]] void exec_renumber(const Options& o, const std::string& dir, const std::string& in,
                                const std::string& out, const std::string& err, const How& how) {
  int i = open(in.c_str(), O_RDONLY);
  int null = open("/dev/null", O_WRONLY);
  int e = how.count_stderr ? open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : null;
  int w = how.stdout_to_file ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : null;
  // The files are opened before the chdir, so a relative scratch path still resolves, and before
  // root is given up, so nobody needs no right to create them. Statuses 125, 126 and 127 tell a
  // failed setup from renumber's own exit.
  if (i < 0 || null < 0 || e < 0 || w < 0 || chdir(dir.c_str()) != 0) _exit(126);
  dup2(i, 0);
  dup2(w, 1);
  dup2(e, 2);
  // Groups and gid go first, because after setuid the process may no longer change them. Without
  // root there is nothing to drop.
  if (how.as_nobody && geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
    _exit(125);
  // With no option set, how.option is itself the null that ends the argument list, and renumber
  // gets no arguments.
  execl(o.renumber.c_str(), o.renumber.c_str(), how.option, static_cast<char*>(nullptr));
  _exit(127);
}

// The size of the file a run wrote to, which then goes.
long size_then_remove(const std::string& path) {
  struct stat st;
  // A file that is not there counts as 0 bytes.
  const long size = stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
  unlink(path.c_str());
  return size;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

}  // namespace

void fail(const std::string& what) {
  std::fprintf(stderr, "renumber_bench: %s\n", what.c_str());
  failed = true;
}

bool any_failed() { return failed; }

std::string scratch_root() {
  struct statfs s;
  // The file system type is asked for because /dev/shm may also be an ordinary directory on disk.
  if (statfs("/dev/shm", &s) == 0 && s.f_type == TMPFS_MAGIC && access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  const char* t = std::getenv("TMPDIR");
  return t ? t : "/tmp";
}

std::string source(int task, int index) { return std::string(renumber::source_name(task, index).view()); }

std::string target(long seq) { return std::string(renumber::target_name(seq, renumber::Kind::in).view()); }

std::string answers_for(int tasks, int per_task) {
  // Kind, files in all, number of tasks, first task, then one count per task: 2 tasks of 3 files
  // give "1 6 2 0 3 3". The cast keeps the product from overflowing int.
  std::string a = "1 " + std::to_string(static_cast<long>(tasks) * per_task) + " " + std::to_string(tasks) +
                  " " + std::to_string(kFirstTask);
  for (int t = 0; t < tasks; ++t) a += " " + std::to_string(per_task);
  return a + "\n";
}

std::string make_folder(const std::string& root, int tasks, int per_task) {
  std::string dir = root + "/renumber-bench.XXXXXX";
  // mkdtemp writes the name it chose over the X's in place, so dir is the real path from here on.
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  for (int t = kFirstTask; t < kFirstTask + tasks; ++t)
    for (int f = 1; f <= per_task; ++f) {
      int fd = open((dir + "/" + source(t, f)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0 || write(fd, "x\n", 2) != 2 || close(fd) != 0) {
        std::perror("creating a file");
        std::exit(2);
      }
    }
  return dir;
}

void remove_folder(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  int fd = dirfd(d);
  // Flags of 0 remove files but no directories; a subfolder would stay, and rmdir would then leave
  // the folder standing.
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) unlinkat(fd, e->d_name, 0);
  closedir(d);
  rmdir(dir.c_str());
}

void check_renamed(const std::string& dir, int tasks, int per_task, bool with_info) {
  long total = static_cast<long>(tasks) * per_task;
  long entries = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) entries += e->d_name[0] != '.' || e->d_name[1] != '\0';
  closedir(d);
  entries -= 1;  // ".."
  // Counting the entries catches leftovers and losses that the sampled names below would miss.
  if (entries != total + (with_info ? 1 : 0))
    fail(dir + ": " + std::to_string(entries) + " entries afterwards");
  // Looks up about a hundred names instead of all: 100000 files give steps of 1030 and 98 lookups.
  // The minimum of 1 keeps the loop moving below 97 files, and the last name, which a step may
  // jump over, is looked up on its own.
  for (long s = 1; s <= total; s += std::max(1L, total / 97))
    if (access((dir + "/" + target(s)).c_str(), F_OK) != 0) fail(dir + ": no " + target(s));
  if (access((dir + "/" + target(total)).c_str(), F_OK) != 0) fail(dir + ": no " + target(total));
  if (with_info) {
    FILE* f = std::fopen((dir + "/.info").c_str(), "rb");
    char b[64] = {};
    std::size_t k = f ? std::fread(b, 1, sizeof b - 1, f) : 0;
    if (f) std::fclose(f);
    if (std::string(b, k) != std::to_string(total) + "\n2000\n")
      fail(dir + ": .info holds '" + std::string(b, k) + "'");
  }
}

Child run_renumber(const Options& o, const std::string& dir, const std::string& answers, How how) {
  const std::string in = dir + ".answers", out = dir + ".stdout", err = dir + ".stderr";
  FILE* f = std::fopen(in.c_str(), "w");
  std::fputs(answers.c_str(), f);
  std::fclose(f);
  // The clock covers fork, exec and exit, but not writing the answers or removing the files.
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) exec_renumber(o, dir, in, out, err, how);
  int st = 0;
  rusage ru{};
  // wait4 reports the usage of this one child, where RUSAGE_CHILDREN would mix in the earlier
  // rounds.
  wait4(pid, &st, 0, &ru);
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  unlink(in.c_str());
  const long err_bytes = how.count_stderr ? size_then_remove(err) : 0;
  const long out_bytes = how.stdout_to_file ? size_then_remove(out) : 0;
  // The values follow the order of Child's fields. A run killed by a signal gets 128 plus its
  // number, so SIGKILL, 9, shows as 137.
  return {s,
          ru.ru_maxrss,
          WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st),
          seconds(ru.ru_utime),
          seconds(ru.ru_stime),
          err_bytes,
          out_bytes};
}

Child renumber_pass(const Options& o, const std::string& root, int tasks, int per_task, const char* option,
                    bool stdout_to_file) {
  std::string dir = make_folder(root, tasks, per_task);
  How how;
  how.option = option;
  how.stdout_to_file = stdout_to_file;
  // --auto answers the kind of files alone.
  const bool auto_counts = option && std::string(option) == "-a";
  Child c = run_renumber(o, dir, auto_counts ? "1\n" : answers_for(tasks, per_task), how);
  // A failed run is still checked and its folder removed, so later rounds go on.
  if (c.status != 0) fail("renumber exited with " + std::to_string(c.status));
  check_renamed(dir, tasks, per_task, true);
  remove_folder(dir);
  return c;
}

// Sorts its own copy, so the caller's rounds keep their order. An even count takes the mean of the
// middle two: 4, 1, 3, 2 gives 2.5. The list must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

const char* verdict(bool ok) { return ok ? "met" : "MISSED"; }

std::optional<std::string> run_self(const char* self, const std::string& dir,
                                    const std::vector<std::string>& args) {
  const std::string out = dir + ".printed";
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(o, 1);
    // The pointers reach into self and args, which the child holds in its own copy of memory until
    // execv replaces it.
    std::vector<char*> argv = {const_cast<char*>(self)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(self, argv.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  std::string printed;
  if (FILE* f = std::fopen(out.c_str(), "r")) {
    char chunk[256];
    for (std::size_t k; (k = std::fread(chunk, 1, sizeof chunk, f)) > 0;) printed.append(chunk, k);
    std::fclose(f);
  }
  unlink(out.c_str());
  // Output printed before a failure is dropped, so a caller never reads figures from a broken run.
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return std::nullopt;
  return printed;
}

}  // namespace bench
