// The rename pass: each rename in order with its failures reported in runs
// of files, and the note on the source files the answers leave out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folder.h"
#include "half_done.h"
#include "naming.h"
#include "questions.h"
#include "text_io.h"

namespace renumber {

// The numbers first to last.
struct NumberRun {
  std::int32_t first, last;
};

// What a run came to, as its closing line tells it.
struct Tally {
  long long renamed = 0;
  long long not_renamed = 0;  // as the failure lines count them, missing and untried files included
  long long left_out = 0;     // as the note on the files the answers leave out counts them
  Name lowest, highest;       // going forward, the lowest and highest target a file went to
  // Going forward, the numbers of the targets files went to, rising, as runs
  // of numbers: the pass numbers the files in order, and only a failure
  // breaks a run, so a whole series is one run however many files it holds.
  std::vector<NumberRun> targets;
  // The pass stopped at its first rename, which only the folder's lock
  // would make safe: nothing is changed, and the run is refused.
  bool refused = false;
  // An interrupt stopped the pass between two renames.
  bool interrupted = false;
};

// A listed name that reads as one of the run's files, by the task and index
// that file has, but is not written as the program writes it (NameReading).
struct LooseName {
  std::int32_t task, index;
  std::string name;
  Spelling spelling;
};

// What the pass goes by where the folder could be listed: the files present
// in the run's direction under their canonical names, and the sources that
// are one file with a target already (sorted by source): going forward among
// the targets present, going back among the run's targets. The loose names
// (sorted by task, index and name) are only named: the pass never renames
// one, as a mount that ignores letter case would take the canonical name for
// it.
struct PassListing {
  TaskIndices present;
  std::vector<HalfDoneLink> half_done;
  std::vector<LooseName> loose;

  // Sorts what the listing gathered.
  void sort();
  // The first name of `task`'s file `index` in another letter case alone, if
  // the canonical name is not listed.
  const LooseName* only_other_case(long long task, long long index) const;
  // The first index of `task` after `dealt_with` that is present or present
  // in another letter case only, if there is one.
  std::optional<long long> next_after(long long task, long long dealt_with) const;
};

// Renames every task's files in order, reporting each failure on `err` and
// going on; true when every rename succeeded. It goes by `listing`, or
// without one (null) tries each file in turn, and counts into `tally` if
// given. An interrupt requested (sys::interrupt_requested) stops it before
// its next rename, said in the tally; the lines of the failures met so far
// are written. The files the answers leave out are name_left_out's.
bool rename_all(const Answers& a, Direction dir, const PassListing* listing, Folder& folder, Out& err,
                Tally* tally);

// Names the canonical source files that the answers leave out, by a count
// too small or a task outside the run, one line per task, so that no file
// stays behind without a word. Returns how many files it named.
long long name_left_out(const Answers& a, const TaskIndices& canonical, Out& err);

}  // namespace renumber
