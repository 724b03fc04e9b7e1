// What a folder holds of a finished series, as --check sees it: the numbers
// present of each kind, the entries that the numbers alone do not describe,
// the sources left, the summary and the leftovers of a killed run, found by
// listing the folder once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folder.h"
#include "half_done.h"
#include "names.h"
#include "sys_folder.h"

namespace renumber {

// A series entry the numbers alone do not describe: one not named byte for
// byte as the pass names it (Windows ignores letter case), or not a file.
struct OddEntry {
  std::int32_t seq;
  std::string name;
  bool exact_bytes;
  std::optional<sys::EntryType> type;  // what it leads to; nothing: a dangling link
};

// The numbers of one kind present.
struct KindPresent {
  std::vector<std::int32_t> seqs;                   // rising, each once
  std::vector<OddEntry> odd;                        // by number
  std::vector<std::pair<std::int32_t, int>> twice;  // a number listed more than once, and how often
  // Names of a number in another letter case, where names compare with it
  // (POSIX): not the program's, but named beside the number they read as.
  std::vector<std::pair<std::int32_t, std::string>> other_case;  // by number
  std::int32_t length() const { return seqs.empty() ? 0 : seqs.back(); }
  bool has(std::int32_t seq) const;
};

// A source under its canonical name (Windows ignores letter case): its
// index, and its names as listed.
struct Source {
  std::int32_t index;
  std::string name;                // the pass's own spelling where it is listed
  std::vector<std::string> other;  // the same index in other letter cases (a Linux folder)
};

// What --check reads of the folder, in one listing.
struct Series {
  ByKind<KindPresent> kinds;
  std::array<std::vector<Source>, kTasks> sources;  // by index, each once
  std::vector<HalfDoneLink> half_done;              // by source
  // Series names that are one file with another series name, two or more
  // in each group: a file that is .1.in and .1.out at once.
  std::vector<std::vector<ListedName>> one_file;
  std::vector<std::string> temps;      // the summary's temporary files left behind
  std::optional<sys::EntryType> info;  // nothing: no .info

  // What `folder` holds; nothing when it could not be listed.
  static std::optional<Series> list(FolderReader& folder);

  // The kinds present, inputs first.
  std::vector<Kind> present_kinds() const;

  // The target that source `index` of `task` is one file with, if any.
  const HalfDoneLink* half_done_of(int task, std::int32_t index) const;
};

}  // namespace renumber
