// What the benchmark's parts share: the options, scratch folders of task
// files, a timed run of renumber, and medians.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

struct Options {
  std::string renumber = RENUMBER_PATH;
  int tasks = 100;
  int per_task = 1000;
  int rounds = 9;
  int shell_files = 1000;
  int auto_files = 100000;   // one task of them, counts typed against --auto, and -v against none
  int check_files = 100000;  // half .N.in, half .N.out, for --check
};

// Says what went wrong; the benchmark then exits non-zero.
void fail(const std::string& what);
bool any_failed();

// tmpfs where there is one, so that the disk does not time itself.
std::string scratch_root();

// Task numbers stop at 99, so a hundred tasks are 0..99.
constexpr int kFirstTask = 0;

// Answers of the benchmark's runs start "1": input files.
std::string source(int task, int index);
std::string target(long seq);
std::string answers_for(int tasks, int per_task);

// A fresh folder with `per_task` files in each of `tasks` tasks.
std::string make_folder(const std::string& root, int tasks, int per_task);
void remove_folder(const std::string& dir);
// Every file renamed in order and nothing else left.
void check_renamed(const std::string& dir, int tasks, int per_task, bool with_info);

struct Child {
  double seconds;
  long max_rss_kib;
  int status;
  double user, sys;
  long stderr_bytes;
  long stdout_bytes;  // with How::stdout_to_file
};

// How a run is started: by default as ourselves, with stderr thrown away.
struct How {
  bool as_nobody = false;  // root may write anywhere; nobody may not
  bool count_stderr = false;
  const char* option = nullptr;  // one option for renumber
  bool stdout_to_file = false;   // stdout to a file beside the folder, not the null device
};

Child run_renumber(const Options& o, const std::string& dir, const std::string& answers, How how = {});
// The benchmark itself (`self`) run as `self MODE ARGS...` in `dir`, in a
// process of its own; what it printed, or nothing if it failed.
std::optional<std::string> run_self(const char* self, const std::string& dir,
                                    const std::vector<std::string>& args);
// renumber over a fresh folder, checked and removed afterwards. With
// `option` "-a", the counts come from the folder and only the kind of files
// is answered.
Child renumber_pass(const Options& o, const std::string& root, int tasks, int per_task,
                    const char* option = nullptr, bool stdout_to_file = false);

double median(std::vector<double> v);
const char* verdict(bool ok);

// The measures, each printing its figures and how they stand against their
// targets.
// The pass against the bare renames and a shell per file, and its memory.
void measure_pass(const Options& o, const std::string& root, const char* self);
// The bare loop itself, run as `renumber_bench --floor TASKS PER_TASK`.
int floor_loop(int tasks, int per_task);
// --auto against the counts typed.
void measure_auto(const Options& o, const std::string& root);
// -v with its listing in a file against the same run without it.
void measure_verbose(const Options& o, const std::string& root);
// Counts far beyond the files present.
void measure_huge_counts(const Options& o, const std::string& root);
// --check against a bare readdir loop over the same folder.
void measure_check(const Options& o, const std::string& root, const char* self);
// --check over a listing in memory, each file's own number against one
// number for every entry.
void measure_check_in_memory(const Options& o);
// That loop, run as `renumber_bench --readdir` in the folder.
int readdir_loop();
// The link path and the look and the plain rename, each against a bare loop
// of its calls, forced by the seam and on bindfs where one can be mounted.
void measure_paths(const Options& o, const std::string& root, const char* self);
// Those loops, run as `renumber_bench --floor-link|--floor-look TASKS PER_TASK`.
int path_floor_loop(const char* path, int tasks, int per_task);
// The program itself down `path` ("link" or "look"), as the benchmark runs
// itself with RENUMBER_BENCH_PATH set.
int path_program(const char* path, int argc, char** argv);

}  // namespace bench
