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

// How many files of a run went through, and how many did not (missing ones
// and those not tried included), as the failure lines count them; how many
// the note names as left out; and, going forward, the lowest and highest
// target that a file went to.
struct Tally {
  long long renamed = 0, not_renamed = 0, left_out = 0;
  Name lowest, highest;
};

// The listing the pass goes by, nothing if the folder could not be listed. A
// forward run lists the folder even when the counts add up to nothing, to
// name the files that the answers leave out; an undo lists it only when
// there are files to rename back.
std::optional<Listing> listing_for(const Answers& a, Direction dir, Folder& folder);

// Renames the files of every task in order, going by `listing` (or, without
// one, trying each file in turn), reporting each failure on `err` and going
// on, and counting them in `tally` if given; true when every rename
// succeeded. Files the answers leave out are not named here.
bool rename_all(const Answers& a, Direction dir, const std::optional<Listing>& listing, Folder& folder,
                Out& err, Tally* tally);

// Where the answers leave source files out, whether by a count too small or
// a task outside the run, they are named, one line per task, so that no
// file stays behind without a word. Only the names the pass builds count,
// as they do for --auto. Returns how many files it named.
long long name_left_out(const Answers& a, const Listing& listing, Out& err);

}  // namespace renumber
