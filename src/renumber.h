// One run: the questions, the rename pass and the summary file.
#pragma once

#include <istream>

#include "console.h"
#include "folder.h"

namespace renumber {

enum Exit { kDone = 0, kFailed = 1, kRefused = 2 };

struct Params {
  int mode = 0;  // 1: input files (.in); anything else: output files (.out)
  int n = 0;     // files as the user counts them; only written to .info
  int m = 0;     // number of tasks
  int st = 0;    // first task number
  int cnt[kTasks] = {};
};

// False when the tasks st .. st+m-1 do not all fit the table.
bool tasks_fit(int st, int m);

// Sum of the positive counts of the run's tasks.
long long total_files(const Params& p);

// Asks every question and fills `p`. Stops after the first task number when
// the tasks would not fit, and then returns false.
bool ask(std::istream& in, Out& out, Params& p);

// Renames the files of every task in order, reporting each failure on `err`
// and going on; true when every rename succeeded.
bool rename_all(const Params& p, Folder& folder, Out& err);

int run(std::istream& in, Out& out, Out& err, Folder& folder);

}  // namespace renumber
