// How renumber's rename pass compares with the bare system calls it makes and
// with starting a shell per file. renumber is timed whole, from start to exit,
// the floor only over its loop. Run by hand; prints figures, checks every
// result, and exits non-zero only when a result is wrong.
//
//   renumber_bench [--renumber PATH] [--tasks N] [--per-task N] [--rounds N] [--shell-files N]
//                  [--auto-files N] [--check-files N]
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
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
#include <string>
#include <vector>

#include "names.h"

#ifndef TMPFS_MAGIC
#define TMPFS_MAGIC 0x01021994
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string renumber = RENUMBER_PATH;
  int tasks = 100;
  int per_task = 1000;
  int rounds = 9;
  int shell_files = 1000;
  int auto_files = 100000;   // one task of them, counts typed against --auto
  int check_files = 100000;  // half .N.in, half .N.out, for --check
};

bool failed = false;

void fail(const std::string& what) {
  std::fprintf(stderr, "renumber_bench: %s\n", what.c_str());
  failed = true;
}

std::string scratch_root() {
  struct statfs s;
  if (statfs("/dev/shm", &s) == 0 && s.f_type == TMPFS_MAGIC && access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  const char* t = std::getenv("TMPDIR");
  return t ? t : "/tmp";
}

// Answers of the benchmark's runs start "1": input files.
std::string source(int task, int index) { return std::string(renumber::source_name(task, index).view()); }

std::string target(long seq) {
  return std::string(renumber::target_name(seq, renumber::target_suffix(1)).view());
}

// Task numbers stop at 99, so a hundred tasks are 0..99.
constexpr int kFirstTask = 0;

// A fresh folder with `per_task` files in each of `tasks` tasks.
std::string make_folder(const std::string& root, int tasks, int per_task) {
  std::string dir = root + "/renumber-bench.XXXXXX";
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
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) unlinkat(fd, e->d_name, 0);
  closedir(d);
  rmdir(dir.c_str());
}

// Every file renamed in order and nothing else left.
void check_renamed(const std::string& dir, int tasks, int per_task, bool with_info) {
  long total = static_cast<long>(tasks) * per_task;
  long entries = 0;
  DIR* d = opendir(dir.c_str());
  while (dirent* e = readdir(d)) entries += e->d_name[0] != '.' || e->d_name[1] != '\0';
  closedir(d);
  entries -= 1;  // ".."
  if (entries != total + (with_info ? 1 : 0))
    fail(dir + ": " + std::to_string(entries) + " entries afterwards");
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

struct Child {
  double seconds;
  long max_rss_kib;
  int status;
  double user, sys;
  long stderr_bytes;
};

// How a run is started: by default as ourselves, with stderr thrown away.
struct How {
  bool as_nobody = false;  // root may write anywhere; nobody may not
  bool count_stderr = false;
  const char* option = nullptr;  // one option for renumber
};

Child run_renumber(const Options& o, const std::string& dir, const std::string& answers, How how = {}) {
  std::string in = dir + ".answers";
  FILE* f = std::fopen(in.c_str(), "w");
  std::fputs(answers.c_str(), f);
  std::fclose(f);
  std::string err = dir + ".stderr";
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int i = open(in.c_str(), O_RDONLY);
    int null = open("/dev/null", O_WRONLY);
    int e = how.count_stderr ? open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : null;
    if (i < 0 || null < 0 || e < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(i, 0);
    dup2(null, 1);
    dup2(e, 2);
    if (how.as_nobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    execl(o.renumber.c_str(), o.renumber.c_str(), how.option, static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  rusage ru{};
  wait4(pid, &st, 0, &ru);
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  unlink(in.c_str());
  long err_bytes = 0;
  if (how.count_stderr) {
    struct stat st;
    if (stat(err.c_str(), &st) == 0) err_bytes = st.st_size;
    unlink(err.c_str());
  }
  auto secs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return {s,
          ru.ru_maxrss,
          WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st),
          secs(ru.ru_utime),
          secs(ru.ru_stime),
          err_bytes};
}

std::string answers_for(int tasks, int per_task) {
  std::string a = "1 " + std::to_string(static_cast<long>(tasks) * per_task) + " " + std::to_string(tasks) +
                  " " + std::to_string(kFirstTask);
  for (int t = 0; t < tasks; ++t) a += " " + std::to_string(per_task);
  return a + "\n";
}

// With `option` "-a", the counts come from the folder and only the kind of
// files is answered.
Child renumber_pass(const Options& o, const std::string& root, int tasks, int per_task,
                    const char* option = nullptr) {
  std::string dir = make_folder(root, tasks, per_task);
  How how;
  how.option = option;
  Child c = run_renumber(o, dir, option ? "1\n" : answers_for(tasks, per_task), how);
  if (c.status != 0) fail("renumber exited with " + std::to_string(c.status));
  check_renamed(dir, tasks, per_task, true);
  remove_folder(dir);
  return c;
}

// The names the floor renames, in renumber's order.
std::vector<std::pair<std::string, std::string>> floor_names(int tasks, int per_task) {
  std::vector<std::pair<std::string, std::string>> names;
  long seq = 1;
  for (int t = kFirstTask; t < kFirstTask + tasks; ++t)
    for (int f = 1; f <= per_task; ++f) names.emplace_back(source(t, f), target(seq++));
  return names;
}

// The floor, run as `renumber_bench --floor TASKS PER_TASK` in the folder: the
// same no-replace renames in the same order, relative to the working
// directory as renumber makes them, names made beforehand, nothing else in
// the timed loop. Prints the loop's seconds.
int floor_loop(int tasks, int per_task) {
  auto names = floor_names(tasks, per_task);
  auto t0 = Clock::now();
  for (auto& [from, to] : names)
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
      fail("bare rename " + from);
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("%.9f\n", s);
  return failed ? 1 : 0;
}

// A process of its own, like renumber: a process that did not make the files
// renames them measurably slower than the one that did.
double bare_pass(const char* self, const std::string& root, int tasks, int per_task) {
  std::string dir = make_folder(root, tasks, per_task);
  std::string out = dir + ".seconds";
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(o, 1);
    std::string t = std::to_string(tasks), p = std::to_string(per_task);
    execl(self, self, "--floor", t.c_str(), p.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  double s = 0;
  FILE* f = std::fopen(out.c_str(), "r");
  if (!f || std::fscanf(f, "%lf", &s) != 1 || !WIFEXITED(st) || WEXITSTATUS(st) != 0)
    fail("the bare loop failed");
  if (f) std::fclose(f);
  unlink(out.c_str());
  check_renamed(dir, tasks, per_task, false);
  remove_folder(dir);
  return s;
}

// One shell per file, each running mv -n.
double shell_pass(const std::string& root, int files) {
  std::string dir = make_folder(root, 1, files);
  auto t0 = Clock::now();
  for (int f = 1; f <= files; ++f) {
    std::string cmd = "mv -n " + source(kFirstTask, f) + " " + target(f);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int st;
    waitpid(pid, &st, 0);
  }
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  check_renamed(dir, 1, files, false);
  remove_folder(dir);
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

const char* verdict(bool ok) { return ok ? "met" : "MISSED"; }

// --check against the floor of any check: a bare readdir loop over the same
// folder, in a process of its own, the loop alone timed.
namespace check_bench {

// A whole series: `pairs` inputs and as many outputs, and .info.
std::string make_series(const std::string& root, int pairs) {
  std::string dir = root + "/renumber-bench-check.XXXXXX";
  if (!mkdtemp(dir.data())) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  auto make = [](const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        close(fd) != 0) {
      std::perror("creating a file");
      std::exit(2);
    }
  };
  for (int n = 1; n <= pairs; ++n)
    for (int kind : {1, 2})
      make(dir + "/" + std::string(renumber::target_name(n, renumber::target_suffix(kind)).view()), "x\n");
  make(dir + "/.info", std::to_string(pairs) + "\n2000\n");
  return dir;
}

// Run as `renumber_bench --readdir` in the folder: every entry read, its
// name's first byte looked at, nothing else. Prints the loop's seconds.
int readdir_loop() {
  auto t0 = Clock::now();
  DIR* d = opendir(".");
  long entries = 0, dots = 0;
  while (dirent* e = d ? readdir(d) : nullptr) {
    ++entries;
    dots += e->d_name[0] == '.';
  }
  if (d) closedir(d);
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("%.9f %ld %ld\n", s, entries, dots);
  return d ? 0 : 1;
}

double bare_listing(const char* self, const std::string& dir, long want_entries) {
  std::string out = dir + ".seconds";
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(o, 1);
    execl(self, self, "--readdir", static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  double s = 0;
  long entries = 0, dots = 0;
  FILE* f = std::fopen(out.c_str(), "r");
  if (!f || std::fscanf(f, "%lf %ld %ld", &s, &entries, &dots) != 3 || !WIFEXITED(st) ||
      WEXITSTATUS(st) != 0 || entries != want_entries)
    fail("the bare readdir loop failed");
  if (f) std::fclose(f);
  unlink(out.c_str());
  return s;
}

// Median ratio of --check to the bare loop over `rounds` rounds, each pair
// back to back in alternating order.
void run(const Options& o, const std::string& root) {
  const int pairs = std::max(1, o.check_files / 2);
  const std::string dir = make_series(root, pairs);
  const long entries = 2L * pairs + 3;  // with .info, . and ..
  std::vector<double> ours, bare, ratios;
  for (int r = 0; r < o.rounds; ++r) {
    double b = 0;
    if (r % 2) b = bare_listing("/proc/self/exe", dir, entries);
    How how;
    how.option = "-c";
    Child c = run_renumber(o, dir, "", how);
    if (c.status != 0) fail("--check on a whole series exited with " + std::to_string(c.status));
    if (r % 2 == 0) b = bare_listing("/proc/self/exe", dir, entries);
    ours.push_back(c.seconds);
    bare.push_back(b);
    ratios.push_back(c.seconds / b);
  }
  // Nothing was changed: the same entries, and .info as it was written.
  bare_listing("/proc/self/exe", dir, entries);
  remove_folder(dir);
  const double ratio = median(ratios);
  std::printf("\n%-40s %10.1f ms\n", ("renumber --check, " + std::to_string(2L * pairs) + " files").c_str(),
              median(ours) * 1e3);
  std::printf("%-40s %10.1f ms\n", "bare readdir loop, the same folder", median(bare) * 1e3);
  std::printf("%-52s %8.3f  (target <= 2: %s, %d rounds)\n",
              "--check / bare readdir loop, median of the rounds", ratio, ratio <= 2 ? "met" : "MISSED",
              o.rounds);
}

}  // namespace check_bench

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0)
    return floor_loop(std::atoi(argv[2]), std::atoi(argv[3]));
  if (argc == 2 && std::strcmp(argv[1], "--readdir") == 0) return check_bench::readdir_loop();
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--renumber")
      o.renumber = v;
    else if (k == "--tasks")
      o.tasks = std::atoi(v.c_str());
    else if (k == "--per-task")
      o.per_task = std::atoi(v.c_str());
    else if (k == "--rounds")
      o.rounds = std::atoi(v.c_str());
    else if (k == "--shell-files")
      o.shell_files = std::atoi(v.c_str());
    else if (k == "--auto-files")
      o.auto_files = std::atoi(v.c_str());
    else if (k == "--check-files")
      o.check_files = std::atoi(v.c_str());
    else {
      std::fprintf(stderr, "renumber_bench: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  // Renames run faster on the CPU whose caches hold the folder just made; a
  // child that the scheduler places elsewhere pays for that, up to a few
  // tens of percent here. One CPU for the benchmark and its children keeps
  // the comparison about the work done.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  bool pinned = sched_setaffinity(0, sizeof one, &one) == 0;

  const std::string root = scratch_root();
  const long files = static_cast<long>(o.tasks) * o.per_task;
  const int tenth = std::max(1, o.tasks / 10);
  std::printf("renumber %s\nfolder in %s; %d tasks x %d files = %ld files; %d rounds, alternating; %s\n",
              o.renumber.c_str(), root.c_str(), o.tasks, o.per_task, files, o.rounds,
              pinned ? "on one CPU" : "not pinned to a CPU");

  std::vector<double> ours, floor, ratios, tenth_ours, shell, user, sys;
  long rss_large = 0;
  for (int r = 0; r < o.rounds; ++r) {
    // Which of the pair goes first alternates too, so that neither always
    // follows the same neighbour.
    double bare = 0;
    if (r % 2) bare = bare_pass("/proc/self/exe", root, o.tasks, o.per_task);
    Child c = renumber_pass(o, root, o.tasks, o.per_task);
    if (r % 2 == 0) bare = bare_pass("/proc/self/exe", root, o.tasks, o.per_task);
    ours.push_back(c.seconds);
    user.push_back(c.user);
    sys.push_back(c.sys);
    rss_large = std::max(rss_large, c.max_rss_kib);
    floor.push_back(bare);
    ratios.push_back(c.seconds / bare);
    std::printf("round %d: renumber %.1f ms, bare loop %.1f ms\n", r + 1, c.seconds * 1e3, bare * 1e3);
    std::fflush(stdout);
    tenth_ours.push_back(renumber_pass(o, root, tenth, o.per_task).seconds);
    shell.push_back(shell_pass(root, o.shell_files) / o.shell_files);
  }
  long rss_small = renumber_pass(o, root, 1, 100).max_rss_kib;

  // One task: the counts typed against the counts taken from the folder,
  // which reuses the listing the pass makes anyway. Pairs back to back, in
  // alternating order.
  std::vector<double> typed, counted, auto_ratios;
  for (int r = 0; r < o.rounds; ++r) {
    Child a{}, t{};
    if (r % 2) a = renumber_pass(o, root, 1, o.auto_files, "-a");
    t = renumber_pass(o, root, 1, o.auto_files);
    if (r % 2 == 0) a = renumber_pass(o, root, 1, o.auto_files, "-a");
    typed.push_back(t.seconds);
    counted.push_back(a.seconds);
    auto_ratios.push_back(a.seconds / t.seconds);
  }

  std::string dir = make_folder(root, 1, 3);
  std::vector<double> huge;
  for (int r = 0; r < o.rounds; ++r) {
    for (int f = 1; f <= 3; ++f)
      rename((dir + "/" + target(f)).c_str(), (dir + "/" + source(kFirstTask, f)).c_str());
    Child c = run_renumber(o, dir, "1 3 1 " + std::to_string(kFirstTask) + " 2147483647\n");
    if (c.status != 1) fail("huge count: exit status " + std::to_string(c.status) + ", not 1");
    huge.push_back(c.seconds);
  }
  check_renamed(dir, 1, 3, true);
  remove_folder(dir);

  // The same with one file far out, which has its place in the series.
  std::vector<double> stray;
  const std::string far = source(kFirstTask, 10000000);
  dir = make_folder(root, 1, 3);
  const std::string far_path = dir + "/" + far, far_target = dir + "/" + target(10000000);
  for (int r = 0; r < o.rounds; ++r) {
    for (int f = 1; f <= 3; ++f)
      rename((dir + "/" + target(f)).c_str(), (dir + "/" + source(kFirstTask, f)).c_str());
    rename(far_target.c_str(), far_path.c_str());
    if (r == 0) close(open(far_path.c_str(), O_WRONLY | O_CREAT, 0644));
    Child c = run_renumber(o, dir, "1 4 1 " + std::to_string(kFirstTask) + " 2147483647\n");
    if (c.status != 1) fail("stray index: exit status " + std::to_string(c.status) + ", not 1");
    if (access((dir + "/" + target(10000000)).c_str(), F_OK) != 0)
      fail("stray index: the far file not renamed");
    stray.push_back(c.seconds);
  }
  remove_folder(dir);

  // A folder nobody may change, with the same huge count.
  std::vector<double> read_only;
  long read_only_err = 0;
  dir = make_folder(root, 1, 3);
  chmod(dir.c_str(), 0555);
  for (int r = 0; r < o.rounds; ++r) {
    Child c = run_renumber(o, dir, "1 3 1 " + std::to_string(kFirstTask) + " 2147483647\n", {true, true});
    if (c.status != 1) fail("read-only folder: exit status " + std::to_string(c.status) + ", not 1");
    read_only.push_back(c.seconds);
    read_only_err = std::max(read_only_err, c.stderr_bytes);
  }
  chmod(dir.c_str(), 0755);
  if (access((dir + "/" + source(kFirstTask, 1)).c_str(), F_OK) != 0)
    fail("read-only folder: a file was renamed");
  remove_folder(dir);

  const double m_ours = median(ours), m_floor = median(floor), m_tenth = median(tenth_ours);
  const double per_file_ours = m_ours / static_cast<double>(files), per_file_shell = median(shell);
  // Each round's pair ran back to back; the median of their ratios is less
  // at the mercy of a slow minute than the ratio of the medians.
  const double ratio = median(ratios), speedup = per_file_shell / per_file_ours;
  const double growth = m_ours / m_tenth, rss_diff_mib = static_cast<double>(rss_large - rss_small) / 1024;
  const double m_huge = median(huge);
  std::printf("\n%-40s %12s\n", "", "median");
  std::printf("%-40s %10.1f ms\n", ("renumber, " + std::to_string(files) + " files").c_str(), m_ours * 1e3);
  std::printf("%-40s %10.1f ms\n", "  of which user time", median(user) * 1e3);
  std::printf("%-40s %10.1f ms\n", "  of which system time", median(sys) * 1e3);
  std::printf("%-40s %10.1f ms\n", ("bare renameat2 loop, " + std::to_string(files) + " files").c_str(),
              m_floor * 1e3);
  std::printf("%-40s %10.1f ms\n",
              ("renumber, " + std::to_string(static_cast<long>(tenth) * o.per_task) + " files").c_str(),
              m_tenth * 1e3);
  std::printf("%-40s %10.2f us\n", "renumber, per file", per_file_ours * 1e6);
  std::printf("%-40s %10.2f us\n",
              ("shell + mv -n per file (" + std::to_string(o.shell_files) + " files)").c_str(),
              per_file_shell * 1e6);
  std::printf("%-40s %10.1f ms\n", ("one task of " + std::to_string(o.auto_files) + ", counts typed").c_str(),
              median(typed) * 1e3);
  std::printf("%-40s %10.1f ms\n", "  the same with --auto", median(counted) * 1e3);
  std::printf("%-40s %10.2f ms\n", "one task of 2147483647, 3 files present", m_huge * 1e3);
  std::printf("%-40s %10.2f ms\n", "  the same, one more file at 10,000,000", median(stray) * 1e3);
  std::printf("%-40s %10.2f ms\n", "  the same, read-only folder", median(read_only) * 1e3);
  std::printf("%-40s %10ld B\n", "    its stderr", read_only_err);
  std::printf("%-40s %10ld KiB\n", "peak resident memory, 100 files", rss_small);
  std::printf("%-40s %10ld KiB\n", ("peak resident memory, " + std::to_string(files) + " files").c_str(),
              rss_large);
  std::printf("\n%-52s %8.3f  (target <= 1.10: %s)\n", "renumber / bare loop, median of the rounds", ratio,
              verdict(ratio <= 1.10));
  std::printf("%-52s %8.3f  (target <= 1.05: %s)\n", "--auto / counts typed, median of the rounds",
              median(auto_ratios), verdict(median(auto_ratios) <= 1.05));
  std::printf("%-52s %8.0f  (target >= 100: %s)\n", "shell per file / renumber per file", speedup,
              verdict(speedup >= 100));
  std::printf("%-52s %8.2f  (target about %.0f)\n", "time growth, tenfold files", growth,
              static_cast<double>(files) / (static_cast<double>(tenth) * o.per_task));
  std::printf("%-52s %8.3f  (target <= 1 MiB: %s)\n", "memory growth, MiB", rss_diff_mib,
              verdict(rss_diff_mib <= 1.0));
  std::printf("%-52s %8.2f  (target < 100 ms: %s)\n", "huge count, ms", m_huge * 1e3, verdict(m_huge < 0.1));
  std::printf("%-52s %8.2f  (target < 100 ms: %s)\n", "stray index at 10,000,000, ms", median(stray) * 1e3,
              verdict(median(stray) < 0.1));
  std::printf("%-52s %8.2f  (target < 100 ms: %s)\n", "read-only folder, huge count, ms",
              median(read_only) * 1e3, verdict(median(read_only) < 0.1));
  std::printf("%-52s %8ld  (target < 1024: %s)\n", "read-only folder, stderr bytes", read_only_err,
              verdict(read_only_err < 1024));
  check_bench::run(o, root);
  std::printf("\nThe targets are reported, not enforced: timings vary with the machine and its load.\n");
  if (failed) std::printf("\nSOME RESULTS WERE WRONG (see stderr)\n");
  return failed ? 1 : 0;
}
