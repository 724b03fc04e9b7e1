// The rename pass: each rename in order with its failures reported in runs
// of files, and the note on the source files the answers leave out.
#pragma once

#include <optional>

#include "folder.h"
#include "listing.h"
#include "naming.h"
#include "questions.h"
#include "text_io.h"

namespace renumber {

// What a run came to, as its closing line tells it.
struct Tally {
  long long renamed = 0;
  long long not_renamed = 0;  // as the failure lines count them, missing and untried files included
  long long left_out = 0;     // as the note on the files the answers leave out counts them
  Name lowest, highest;       // going forward, the lowest and highest target a file went to
};

// Lists the folder for the pass; nothing if it could not be listed. A
// forward run lists it even when the counts add up to nothing, so that the
// files the answers leave out can be named. An undo with nothing to rename
// back does not list it.
std::optional<Listing> listing_for(const Answers& a, Direction dir, Folder& folder);

// Renames every task's files in order, reporting each failure on `err` and
// going on; true when every rename succeeded. It goes by `listing`, or
// without one tries each file in turn, and counts into `tally` if given.
// The files the answers leave out are name_left_out's.
bool rename_all(const Answers& a, Direction dir, const std::optional<Listing>& listing, Folder& folder,
                Out& err, Tally* tally);

// Names the source files that the answers leave out, by a count too small
// or a task outside the run, one line per task, so that no file stays
// behind without a word. Only the names the pass builds count, as for
// --auto. Returns how many files it named.
long long name_left_out(const Answers& a, const Listing& listing, Out& err);

}  // namespace renumber
