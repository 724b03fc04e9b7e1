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

// The answers to the questions, in the order they are asked: the kind of
// files (1: input, renamed to .in; any other answer: output, .out); how many
// files there are as the user counts them, which is only written to .info;
// how many tasks; the first task's number; and each task's count of files,
// by task number.
struct Answers {
  int kind = 0;
  int stated_files = 0;
  int task_count = 0;
  int first_task = 0;
  int counts[kTasks] = {};

  // One past the last task of the run, without overflow.
  long long end_task() const { return static_cast<long long>(first_task) + task_count; }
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

// False when the tasks first_task .. first_task + task_count - 1 do not all
// fit the table.
bool tasks_fit(int first_task, int task_count);

// Sum of the positive counts of the run's tasks.
long long total_files(const Answers& p);

// Asks every question and fills `p`. Stops after the first task number when
// the tasks would not fit, and at the first answer that cannot be read
// because standard input itself failed.
Asked ask(std::istream& in, Out& out, Answers& p);

// Asks only the first question, the kind of files, into p.kind.
Asked ask_kind(std::istream& in, Out& out, Answers& p);

// Renames the files of every task in order, reporting each failure on `err`
// and going on, and counting them in `tally` if given; true when every
// rename succeeded. Files the answers leave out are not named here; run()
// does that.
bool rename_all(const Answers& p, Direction dir, Folder& folder, Out& err, Tally* tally = nullptr);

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
