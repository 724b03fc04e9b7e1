// One run: the questions, the rename pass and the summary file.
#pragma once

#include <istream>
#include <string>

#include "folder.h"
#include "names.h"
#include "reasons.h"
#include "text_io.h"

namespace renumber {

enum Exit { kDone = 0, kFailed = 1, kRefused = 2 };

// The answers, under the names the tool has always given them.
struct Params {
  int mode = 0;          // 1: input files (.in); anything else: output files (.out)
  int n = 0;             // files as the user counts them; only written to .info
  int m = 0;             // number of tasks
  int st = 0;            // first task number
  int cnt[kTasks] = {};  // files per task, by task number
};

// Which way the files go: source to target, or back again.
enum class Direction { forward, undo };

// What the user sees of the questions on stdout.
enum class Prompts {
  shown,             // each one, the last left open for the answer after it
  shown_then_ended,  // as shown, and a line end once the answers are read: on a
                     // terminal that no echo of typed answers moves on
  hidden,            // none: the answers come from a pipe or a file (-q)
};

enum class Asked { all, tasks_out_of_range, input_unreadable };

// How many files of a run went through, and how many did not (missing ones
// and those not tried included), as the failure lines count them.
struct Tally {
  long long renamed = 0, not_renamed = 0;
};

// False when the tasks st .. st+m-1 do not all fit the table.
bool tasks_fit(int st, int m);

// Sum of the positive counts of the run's tasks.
long long total_files(const Params& p);

// Asks every question and fills `p`. Stops after the first task number when
// the tasks would not fit, and at the first answer that cannot be read
// because standard input itself failed.
Asked ask(std::istream& in, Out& out, Params& p);

// Asks only the first question, the kind of files, into p.mode.
Asked ask_kind(std::istream& in, Out& out, Params& p);

// Renames the files of every task in order, reporting each failure on `err`
// and going on, and counting them in `tally` if given; true when every
// rename succeeded. Files the answers leave out are not named here; run()
// does that.
bool rename_all(const Params& p, Direction dir, Folder& folder, Out& err, Tally* tally = nullptr);

// Writes what is left on both streams and reports a failed stdout on
// stderr; `status`, or 1 if a stream failed where all else went through.
int finish_output(Out& out, Out& err, int status);

// Where a run's counts come from: the answers, or the source files present.
enum class Counts { asked, from_folder };

// The whole run. A forward run whose folder could be listed ends by naming
// the source files present that the answers leave out. `tally`, if given,
// gets the pass's counts.
int run(std::istream& in, Out& out, Out& err, Folder& folder, Direction dir = Direction::forward,
        Prompts prompts = Prompts::shown, Counts counts = Counts::asked, Tally* tally = nullptr);

// The one line a run ends with in a window of its own, before it waits for
// Enter: how many files were renamed (in a dry run: would be) and how many
// not.
void write_closing_line(Out& out, const Tally& tally, bool dry_run);

}  // namespace renumber
