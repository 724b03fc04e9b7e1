// The run's files present, found by listing the folder once: the sources,
// for the forward pass and --auto, and the answers that --auto takes from
// them; and the targets, for the undo.
#pragma once

#include <optional>
#include <string_view>

#include "folder.h"
#include "half_done.h"
#include "naming.h"
#include "pass.h"
#include "questions.h"

namespace renumber {

class SourceListing {
 public:
  // Nothing when the folder could not be listed.
  static std::optional<SourceListing> of(FolderReader& folder);

  // What the pass goes by: the sources under their canonical names, the
  // loose names beside them, and the half-done links.
  const PassListing& for_pass() const { return pass_; }
  // The sources under their canonical names, which alone are the run's.
  const TaskIndices& canonical() const { return pass_.present; }

  // A canonical source of any task is present.
  bool any_source() const;
  // The first listed name, by task, index and then the name's bytes, that
  // reads as a source but is not written as the program writes it
  // (01-001.txt, 1-1.txt, on POSIX 01-01.TXT), if any.
  const LooseName* look_alike() const;
  // The sources of a run with `a` that are missing, and not renamed to their
  // targets either, where a name in other zero padding reads as them
  // (01-001.txt for 01-01.txt): how many, and the first such look-alike, by
  // task, index and name.
  struct StandIns {
    long long count = 0;
    const LooseName* first = nullptr;
  };
  StandIns stand_ins(const Answers& a) const;
  // A canonical target of either kind is present.
  bool any_target() const { return !targets_[Kind::in].empty() || !targets_[Kind::out].empty(); }
  // The numbers of kind `k`'s canonical targets present, rising.
  const std::vector<std::int32_t>& targets(Kind k) const { return targets_[k]; }
  // Every target of a run with `a` is present and none of its sources is, as
  // after the run.
  bool looks_renamed(const Answers& a) const;
  // Whether any file of a run with `a` is present under either of its
  // names, as far as the listing tells: a source or a target.
  bool holds_run_file(const Answers& a) const;

 private:
  // A canonical source of a run with `a` is present.
  bool any_run_source(const Answers& a) const;
  void note_target(const NameReading& r, std::uint64_t id, std::vector<ListedName>& numbered);

  PassListing pass_;
  ByKind<std::vector<std::int32_t>> targets_;  // the canonical targets' numbers
};

// Fills the answers after the kind from the folder: its lowest task to its
// highest, each task as many files as its highest canonical index. False
// when it holds no source file.
bool answer_from_folder(const SourceListing& listing, Answers& a);

// The run's targets present, by the task and index of the source each goes
// back to, for the undo.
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
