// Half-done links: a canonical source that is one file with a canonical
// target, as a run killed between its link and its unlink leaves it. The run
// refuses such a source and --check reports it; both find it here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "folder.h"
#include "names.h"

namespace renumber {

// Which of a rename's two names a listed name is.
enum class Side { source, target };

// A canonical name as the listing gave it, with its file number: a source
// (`task`, and `number` its index) or a target (`kind`, and `number` its
// seq), as `side` says.
struct ListedName {
  std::uint64_t id;
  Side side;
  Kind kind;
  std::int32_t task, number;
  bool is_source() const { return side == Side::source; }
  Name name() const;
};

// The canonical source or target that `r` reads, listed with file number
// `id`.
inline ListedName listed_name(const NameReading& r, std::uint64_t id) {
  const auto number = static_cast<std::int32_t>(r.number);
  if (r.what == NameReading::What::source) return {id, Side::source, Kind::in, r.task, number};
  return {id, Side::target, r.kind, 0, number};
}

// A source that is one file with a target.
struct HalfDoneLink {
  std::int32_t task, index;
  Kind kind;
  std::int32_t seq;
};

// The names among `names` that are one file, in groups of two or more,
// confirmed by each name's identity wherever a listed number repeats, since
// FUSE without inode numbers gives every entry one; with `need_source`, a
// number that no source has is not looked at.
std::vector<std::vector<ListedName>> names_of_one_file(std::vector<ListedName> names, FolderReader& folder,
                                                       bool need_source);

// The rule: each source with each target that it is one file with, from
// groups as names_of_one_file gives them; sorted by source.
std::vector<HalfDoneLink> half_done_links(const std::vector<std::vector<ListedName>>& groups);

// A Bloom filter of file numbers with one hash, in fixed memory: may_hold is
// true for every number added, and now and then for one that was not.
class FileNumberFilter {
 public:
  void add(std::uint64_t id);
  bool may_hold(std::uint64_t id) const;
  bool empty() const { return bits_.empty(); }

 private:
  static constexpr int kBits = 19;
  static std::size_t bit(std::uint64_t id) { return (id * 0x9E3779B97F4A7C15ull) >> (64 - kBits); }
  std::vector<bool> bits_;
};

// The half-done links of a folder from one listing's canonical names of one
// side (`known`, with their numbers: targets going forward, sources going
// back) and the other side's numbers: a second listing finds the names of
// the other side whose numbers one of `known` may share, so that the many
// names of the run are never kept in memory.
std::vector<HalfDoneLink> find_half_done(FolderReader& folder, std::vector<ListedName> known,
                                         const FileNumberFilter& others);

// The links of one source, a run of a vector sorted by source.
using SourceLinks =
    std::pair<std::vector<HalfDoneLink>::const_iterator, std::vector<HalfDoneLink>::const_iterator>;

// The links of source `index` of `task` in `links`, sorted by source.
SourceLinks links_of(const std::vector<HalfDoneLink>& links, long long task, long long index);

// The target other than `kind`'s `seq` that source `index` of `task` is one
// file with, if any, in `links` sorted by source: a rename to `seq` would
// leave the file under both names.
std::optional<Name> other_target(const std::vector<HalfDoneLink>& links, long long task, long long index,
                                 Kind kind, long long seq);

// The source other than source `index` of `task` that `kind`'s target `seq`
// is one file with, if any, in `links`: an undo of `seq` to that source
// would leave the file under both sources.
std::optional<Name> other_source(const std::vector<HalfDoneLink>& links, Kind kind, long long seq,
                                 long long task, long long index);

}  // namespace renumber
