// The pass: renumber timed whole, from start to exit, against the floor, a
// bare loop of the same no-replace renames timed over its loop only, and
// against a shell started per file; and its peak memory.
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// The names the floor renames, in renumber's order.
std::vector<std::pair<std::string, std::string>> floor_names(int tasks, int per_task) {
  std::vector<std::pair<std::string, std::string>> names;
  long seq = 1;
  for (int t = kFirstTask; t < kFirstTask + tasks; ++t)
    for (int f = 1; f <= per_task; ++f) names.emplace_back(source(t, f), target(seq++));
  return names;
}

// A process of its own, like renumber: a process that did not make the files
// renames them measurably slower than the one that did.
double bare_pass(const char* self, const std::string& root, int tasks, int per_task) {
  std::string dir = make_folder(root, tasks, per_task);
  const std::optional<std::string> printed =
      run_self(self, dir, {"--floor", std::to_string(tasks), std::to_string(per_task)});
  double s = 0;
  if (!printed || std::sscanf(printed->c_str(), "%lf", &s) != 1) fail("the bare loop failed");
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

struct Rounds {
  std::vector<double> ours, floor, ratios, tenth_ours, shell, user, sys;
  long rss_large = 0;
};

Rounds run_rounds(const Options& o, const std::string& root, const char* self) {
  Rounds m;
  const int tenth = std::max(1, o.tasks / 10);
  for (int r = 0; r < o.rounds; ++r) {
    // Which of the pair goes first alternates too, so that neither always
    // follows the same neighbour.
    double bare = 0;
    if (r % 2) bare = bare_pass(self, root, o.tasks, o.per_task);
    Child c = renumber_pass(o, root, o.tasks, o.per_task);
    if (r % 2 == 0) bare = bare_pass(self, root, o.tasks, o.per_task);
    m.ours.push_back(c.seconds);
    m.user.push_back(c.user);
    m.sys.push_back(c.sys);
    m.rss_large = std::max(m.rss_large, c.max_rss_kib);
    m.floor.push_back(bare);
    m.ratios.push_back(c.seconds / bare);
    std::printf("round %d: renumber %.1f ms, bare loop %.1f ms\n", r + 1, c.seconds * 1e3, bare * 1e3);
    std::fflush(stdout);
    m.tenth_ours.push_back(renumber_pass(o, root, tenth, o.per_task).seconds);
    m.shell.push_back(shell_pass(root, o.shell_files) / o.shell_files);
  }
  return m;
}

void print_figures(const Options& o, const Rounds& m, long rss_small) {
  const long files = static_cast<long>(o.tasks) * o.per_task;
  const long tenth_files = static_cast<long>(std::max(1, o.tasks / 10)) * o.per_task;
  std::printf("\n%-40s %12s\n", "", "median");
  std::printf("%-40s %10.1f ms\n", ("renumber, " + std::to_string(files) + " files").c_str(),
              median(m.ours) * 1e3);
  std::printf("%-40s %10.1f ms\n", "  of which user time", median(m.user) * 1e3);
  std::printf("%-40s %10.1f ms\n", "  of which system time", median(m.sys) * 1e3);
  std::printf("%-40s %10.1f ms\n", ("bare renameat2 loop, " + std::to_string(files) + " files").c_str(),
              median(m.floor) * 1e3);
  std::printf("%-40s %10.1f ms\n", ("renumber, " + std::to_string(tenth_files) + " files").c_str(),
              median(m.tenth_ours) * 1e3);
  std::printf("%-40s %10.2f us\n", "renumber, per file", median(m.ours) / static_cast<double>(files) * 1e6);
  std::printf("%-40s %10.2f us\n",
              ("shell + mv -n per file (" + std::to_string(o.shell_files) + " files)").c_str(),
              median(m.shell) * 1e6);
  std::printf("%-40s %10ld KiB\n", "peak resident memory, 100 files", rss_small);
  std::printf("%-40s %10ld KiB\n", ("peak resident memory, " + std::to_string(files) + " files").c_str(),
              m.rss_large);
}

void print_targets(const Options& o, const Rounds& m, long rss_small) {
  const long files = static_cast<long>(o.tasks) * o.per_task;
  const long tenth_files = static_cast<long>(std::max(1, o.tasks / 10)) * o.per_task;
  // Each round's pair ran back to back; the median of their ratios is less
  // at the mercy of a slow minute than the ratio of the medians.
  const double ratio = median(m.ratios);
  const double speedup = median(m.shell) / (median(m.ours) / static_cast<double>(files));
  const double rss_diff_mib = static_cast<double>(m.rss_large - rss_small) / 1024;
  std::printf("\n%-52s %8.3f  (target <= 1.10: %s)\n", "renumber / bare loop, median of the rounds", ratio,
              verdict(ratio <= 1.10));
  std::printf("%-52s %8.0f  (target >= 100: %s)\n", "shell per file / renumber per file", speedup,
              verdict(speedup >= 100));
  std::printf("%-52s %8.2f  (target about %.0f)\n", "time growth, tenfold files",
              median(m.ours) / median(m.tenth_ours),
              static_cast<double>(files) / static_cast<double>(tenth_files));
  // The renames done are kept as runs of numbers and the listing as the
  // canonical names alone, so what grows with the files is one number each.
  std::printf("%-52s %8.3f  (target <= 0.6 MiB: %s)\n", "memory growth, MiB", rss_diff_mib,
              verdict(rss_diff_mib <= 0.6));
}

}  // namespace

// The floor: the same no-replace renames in the same order, relative to the
// working directory as renumber makes them, names made beforehand, nothing
// else in the timed loop. Prints the loop's seconds.
int floor_loop(int tasks, int per_task) {
  auto names = floor_names(tasks, per_task);
  auto t0 = Clock::now();
  for (auto& [from, to] : names)
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
      fail("bare rename " + from);
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("%.9f\n", s);
  return any_failed() ? 1 : 0;
}

void measure_pass(const Options& o, const std::string& root, const char* self) {
  const Rounds m = run_rounds(o, root, self);
  const long rss_small = renumber_pass(o, root, 1, 100).max_rss_kib;
  print_figures(o, m, rss_small);
  print_targets(o, m, rss_small);
}

}  // namespace bench
