// How renumber's rename pass compares with the bare system calls it makes and
// with starting a shell per file, and what counts far beyond the files cost.
// Run by hand; prints figures, checks every result, and exits non-zero only
// when a result is wrong.
//
//   renumber_bench [--renumber PATH] [--tasks N] [--per-task N] [--rounds N] [--shell-files N]
//                  [--auto-files N] [--check-files N]
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench.h"

namespace {

// False on an option it does not know.
bool parse(int argc, char** argv, bench::Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (k == "--renumber")
      o.renumber = argv[i + 1];
    else if (k == "--tasks")
      o.tasks = v;
    else if (k == "--per-task")
      o.per_task = v;
    else if (k == "--rounds")
      o.rounds = v;
    else if (k == "--shell-files")
      o.shell_files = v;
    else if (k == "--auto-files")
      o.auto_files = v;
    else if (k == "--check-files")
      o.check_files = v;
    else {
      std::fprintf(stderr, "renumber_bench: unknown option %s\n", k.c_str());
      return false;
    }
  }
  return true;
}

// Renames run faster on the CPU whose caches hold the folder just made; a
// child that the scheduler places elsewhere pays for that, up to a few tens
// of percent here. One CPU for the benchmark and its children keeps the
// comparison about the work done.
bool pin_to_one_cpu() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* path = std::getenv("RENUMBER_BENCH_PATH")) return bench::path_program(path, argc, argv);
  if (argc == 4 && (std::strcmp(argv[1], "--floor-link") == 0 || std::strcmp(argv[1], "--floor-look") == 0))
    return bench::path_floor_loop(argv[1] + 8, std::atoi(argv[2]), std::atoi(argv[3]));
  if (argc == 4 && std::strcmp(argv[1], "--floor") == 0)
    return bench::floor_loop(std::atoi(argv[2]), std::atoi(argv[3]));
  if (argc == 2 && std::strcmp(argv[1], "--readdir") == 0) return bench::readdir_loop();
  bench::Options o;
  if (!parse(argc, argv, o)) return 2;
  const bool pinned = pin_to_one_cpu();
  const std::string root = bench::scratch_root();
  std::printf("renumber %s\nfolder in %s; %d tasks x %d files = %ld files; %d rounds, alternating; %s\n",
              o.renumber.c_str(), root.c_str(), o.tasks, o.per_task, static_cast<long>(o.tasks) * o.per_task,
              o.rounds, pinned ? "on one CPU" : "not pinned to a CPU");
  bench::measure_pass(o, root, "/proc/self/exe");
  bench::measure_auto(o, root);
  bench::measure_verbose(o, root);
  bench::measure_huge_counts(o, root);
  bench::measure_check(o, root, "/proc/self/exe");
  bench::measure_check_in_memory(o);
  // Last, as it may take the process into a mount namespace of its own.
  bench::measure_paths(o, root, "/proc/self/exe");
  std::printf("\nThe targets are reported, not enforced: timings vary with the machine and its load.\n");
  if (bench::any_failed()) std::printf("\nSOME RESULTS WERE WRONG (see stderr)\n");
  return bench::any_failed() ? 1 : 0;
}
