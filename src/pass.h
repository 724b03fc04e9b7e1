// The rename pass: the names of a run's files in its direction, what the
// folder holds of them, each rename in order with its failures reported in
// runs of files, and the note on the source files the answers leave out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "folder.h"
#include "names.h"
#include "questions.h"
#include "text_io.h"

namespace renumber {

// Which way the files go: source to target, or back again.
enum class Direction { forward, undo };

// How many files of a run went through, and how many did not (missing ones
// and those not tried included), as the failure lines count them; how many
// the note names as left out; and, going forward, the lowest and highest
// target that a file went to.
struct Tally {
  long long renamed = 0, not_renamed = 0, left_out = 0;
  Name lowest, highest;
};

class Naming;

// What of the run's files the folder holds, found by listing it once.
class Listing {
 public:
  // The source files present, by task and index, in two ways: every name
  // that a rename of the pass might meet, as a filesystem may match names
  // loosely; and, apart from those, the names exactly as the pass builds
  // them, which alone count where the program counts files for the user.
  // Nothing when the folder could not be listed.
  static std::optional<Listing> of_sources(Folder& folder);

  // The run's targets present, by the task and index of the source each
  // goes back to.
  static std::optional<Listing> of_targets(Folder& folder, const Answers& a, const Naming& naming);

  // The first index of `task` present after `dealt_with`, or 0 if there is
  // none.
  long long next_present(long long task, long long dealt_with) const;

  // The indices of `task` whose source names are exactly the pass's, rising.
  const std::vector<std::int32_t>& exact(long long task) const { return exact_[task]; }

  // Found by of_sources: whether a target of either kind is present, under
  // the name the pass builds; and whether every target of a run with `a`
  // is, while not one of its sources is.
  bool any_target() const { return !targets_[0].empty() || !targets_[1].empty(); }
  bool looks_renamed(const Answers& a) const;

 private:
  void tidy();
  // Notes the file that sequence number `seq` is, if it is one of the run's.
  void locate(const Answers& a, const Naming& naming, long long seq);

  std::array<std::vector<std::int32_t>, kTasks> present_, exact_;
  // The sequence numbers of the .in targets, then of the .out ones.
  std::array<std::vector<std::int32_t>, 2> targets_;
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

// The same, going by the listing that listing_for makes.
bool rename_all(const Answers& a, Direction dir, Folder& folder, Out& err, Tally* tally = nullptr);

// Where the answers leave source files out, whether by a count too small or
// a task outside the run, they are named, one line per task, so that no
// file stays behind without a word. Only the names the pass builds count,
// as they do for --auto. Returns how many files it named.
long long name_left_out(const Answers& a, const Listing& listing, Out& err);

}  // namespace renumber
