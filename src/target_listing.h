// The run's targets present, found by listing the folder once, for the undo.
#pragma once

#include <optional>

#include "folder.h"
#include "naming.h"
#include "pass.h"
#include "questions.h"

namespace renumber {

class TargetListing {
 public:
  // The targets of a run with `a` that are present, by the task and index of
  // the source each goes back to; nothing when the folder could not be
  // listed.
  static std::optional<TargetListing> of(FolderReader& folder, const Answers& a, const Naming& naming);

  const PassListing& for_pass() const { return pass_; }
  // Whether any file of the run is present under its canonical name: one of
  // its targets, or one of its sources, which an undo finds already back.
  bool holds_run_file() const;

 private:
  // Notes target `name`, read as `r`, by the source it goes back to; true
  // when it is one of the run's, under its canonical name.
  bool note_target(std::string_view name, const NameReading& r, const Answers& a, const Naming& naming);

  PassListing pass_;
  bool run_file_ = false;
};

}  // namespace renumber
