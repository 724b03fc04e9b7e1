// What the folder holds of a run's files, found by listing it once, and the
// answers that --auto takes from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "folder.h"
#include "naming.h"
#include "questions.h"

namespace renumber {

// What of the run's files the folder holds, found by listing it once.
class Listing {
 public:
  // Lists the source files present, by task and index, in two lists: every
  // name that a rename might meet, since a filesystem may match names
  // loosely; and the names exactly as the pass builds them, which alone
  // count when the program counts files for the user. Nothing when the
  // folder could not be listed.
  static std::optional<Listing> of_sources(Folder& folder);

  // Lists the run's targets present, by the task and index of the source
  // each goes back to.
  static std::optional<Listing> of_targets(Folder& folder, const Answers& a, const Naming& naming);

  // The first index of `task` present after `dealt_with`, or 0 if there is
  // none.
  long long next_present(long long task, long long dealt_with) const;

  // The indices of `task` whose source names are canonical, rising.
  const std::vector<std::int32_t>& canonical_indices(long long task) const { return canonical_[task]; }

  // Only of_sources fills these. any_target: a target of either kind is
  // present under the name the pass builds. looks_renamed: every target of
  // a run with `a` is present and none of its sources is, as after the run.
  bool any_target() const { return !targets_[Kind::in].empty() || !targets_[Kind::out].empty(); }
  bool looks_renamed(const Answers& a) const;

  // Whether any file of a run with `a` is present under either of its
  // names, as far as the listing tells: a source or a target.
  bool holds_run_file(const Answers& a) const;

  // Only of_sources fills this: a target other than this rename's own
  // (`seq` of `kind`) that source `index` of `task` is one file
  // with, if any, as a run with other answers killed between its link and
  // its unlink leaves it. The rename would leave the file under both names.
  // Where the listing gives no file numbers (Windows), there is none.
  std::optional<Name> other_target_name(long long task, long long index, Kind kind, long long seq) const;

 private:
  // Sorts each list and drops repeats, since two names can read as one
  // number (01-01.txt, 1-1.TXT).
  void sort_and_dedupe();
  // Notes the source that target `seq` goes back to, if it is one of the run's.
  void note_run_target(const Answers& a, const Naming& naming, long long seq);

  // A canonical name by its file's number in the listing: a source (task,
  // index) or a target (kind, its number in `index`).
  struct NameById {
    std::uint64_t id;
    bool source;
    Kind kind;
    std::int32_t task, index;
  };
  static Name name_of(const NameById& n);
  // Which sources' numbers a listing has seen, as bits that a number sets
  // one of: memory that stays the same whatever the number of files, at the
  // price of a number now and then taken for one seen.
  class SeenNumbers {
   public:
    void add(std::uint64_t id);
    bool may_hold(std::uint64_t id) const;
    bool empty() const { return bits_.empty(); }

   private:
    static constexpr int kBits = 19;
    static std::size_t bit(std::uint64_t id) { return (id * 0x9E3779B97F4A7C15ull) >> (64 - kBits); }
    std::vector<bool> bits_;
  };
  // Keeps in half_done_ each source that is one file with a target, as the
  // numbers say and `folder` confirms; from the targets with a number, and
  // the numbers of the sources seen.
  void note_half_done(Folder& folder, std::vector<NameById>& numbered, const SeenNumbers& sources);
  // The sources, by a second listing, whose numbers are among `numbered`'s
  // (sorted by number); none if the listing broke off.
  static std::vector<NameById> sources_sharing(Folder& folder, const std::vector<NameById>& numbered);

  std::array<std::vector<std::int32_t>, kTasks> present_, canonical_;
  // A source that is one file with a target of kind `kind`, number `seq`.
  struct HalfDone {
    std::int32_t task, index;
    Kind kind;
    std::int32_t seq;
  };
  static bool by_source(const HalfDone& a, const HalfDone& b);
  std::vector<HalfDone> half_done_;  // by task and index
  // The sequence numbers of the targets of each kind.
  ByKind<std::vector<std::int32_t>> targets_;
  // Only of_targets sets this: a source of the run is present.
  bool run_source_ = false;
};

// Fills the answers after the kind from the folder: its lowest task to its
// highest, each task as many files as its highest index, counting only names
// exactly as the pass builds them. False when it holds no source file.
bool answer_from_folder(const Listing& listing, Answers& a);

}  // namespace renumber
