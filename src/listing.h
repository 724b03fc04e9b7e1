// What the folder holds of a run's files, found by listing it once, and the
// answers that --auto takes from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "folder.h"
#include "naming.h"
#include "questions.h"

namespace renumber {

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

// The answers after the kind that the folder gives: its lowest task to its
// highest, each task as many files as its highest index, counting only the
// names exactly as the pass builds them; false when it holds no source file.
bool answer_from_folder(const Listing& listing, Answers& a);

}  // namespace renumber
