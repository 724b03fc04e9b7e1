// Half-done links, found by the listing's numbers and confirmed by identity.
#include "half_done.h"

#include <algorithm>
#include <utility>

namespace renumber {

namespace {

// Names that share a file number in a listing are brought together by sorting, asked for their
// identity through the folder, and grouped where they prove to be one file; each source in a group
// is then paired with each target in it. find_half_done takes this whole path, starting from one
// side's names and a filter of the other side's numbers. The lookups at the end work on the
// finished links, and links_of depends on their order by source.
bool by_id(const ListedName& a, const ListedName& b) { return a.id < b.id; }

bool by_source(const HalfDoneLink& a, const HalfDoneLink& b) {
  return a.task != b.task ? a.task < b.task : a.index < b.index;
}

// Splits names that share a listed number by what each one is; a name that
// cannot be asked (gone since) is in no group.
void confirm(std::vector<ListedName>::const_iterator first, std::vector<ListedName>::const_iterator last,
             FolderReader& folder, std::vector<std::vector<ListedName>>& groups) {
  std::vector<std::pair<sys::FileId, ListedName>> known;
  for (auto n = first; n != last; ++n)
    if (const std::optional<sys::FileId> id = folder.file_id(n->name().c_str())) known.emplace_back(*id, *n);
  // Puts equal identities side by side for the scan below: A, B, A becomes A, A, B, which gives
  // one group of two and drops B.
  std::stable_sort(known.begin(), known.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < known.size();) {
    std::size_t j = i + 1;
    while (j < known.size() && known[j].first == known[i].first) ++j;
    if (j - i > 1) {
      groups.emplace_back();
      for (std::size_t k = i; k < j; ++k) groups.back().push_back(known[k].second);
    }
    i = j;
  }
}

// A canonical name of the other side than `known_sources` says, as `e`
// lists it, with its number.
std::optional<ListedName> other_side(const sys::ListedEntry& e, bool known_sources) {
  const NameReading r = read_name(e.name);
  const auto wanted = known_sources ? NameReading::What::target : NameReading::What::source;
  if (r.what != wanted || !r.counts) return std::nullopt;
  return listed_name(r, e.id);
}

}  // namespace

Name ListedName::name() const { return is_source() ? source_name(task, number) : target_name(number, kind); }

std::vector<std::vector<ListedName>> names_of_one_file(std::vector<ListedName> names, FolderReader& folder,
                                                       bool need_source) {
  std::vector<std::vector<ListedName>> groups;
  std::stable_sort(names.begin(), names.end(), by_id);
  const auto is_source = [](const ListedName& n) { return n.is_source(); };
  // Each number's run is handled once: with 5, 5, 7, the two fives go to confirm, while the lone 7
  // costs no identity lookup.
  for (auto run = names.begin(); run != names.end();) {
    const auto end = std::find_if(run, names.end(), [&](const ListedName& n) { return n.id != run->id; });
    if (end - run > 1 && (!need_source || std::any_of(run, end, is_source)))
      confirm(run, end, folder, groups);
    run = end;
  }
  return groups;
}

// A group of one source and two targets gives two links; a group with names of one side only gives
// none.
std::vector<HalfDoneLink> half_done_links(const std::vector<std::vector<ListedName>>& groups) {
  std::vector<HalfDoneLink> links;
  for (const auto& group : groups)
    for (const ListedName& s : group)
      for (const ListedName& t : group)
        if (s.is_source() && !t.is_source()) links.push_back({s.task, s.number, t.kind, t.number});
  std::stable_sort(links.begin(), links.end(), by_source);
  return links;
}

void FileNumberFilter::add(std::uint64_t id) {
  // The table, 2^19 bits, is made at the first add, so empty() also means that no number was
  // added.
  if (bits_.empty()) bits_.resize(std::size_t{1} << kBits);
  bits_[bit(id)] = true;
}

bool FileNumberFilter::may_hold(std::uint64_t id) const { return !bits_.empty() && bits_[bit(id)]; }

std::vector<HalfDoneLink> find_half_done(FolderReader& folder, std::vector<ListedName> known,
                                         const FileNumberFilter& others) {
  if (others.empty()) return {};
  // A false positive of the filter only keeps a name that the later steps find no partner for; no
  // real match is dropped.
  known.erase(
      std::remove_if(known.begin(), known.end(), [&](const ListedName& n) { return !others.may_hold(n.id); }),
      known.end());
  if (known.empty()) return {};
  // The first name speaks for all, so `known` must hold names of one side only.
  const bool known_sources = known.front().is_source();
  std::sort(known.begin(), known.end(), by_id);
  // Matches are added to a copy, since appending to `known` would break the order that
  // binary_search relies on.
  std::vector<ListedName> names = known;
  const bool listed = folder.list([&](const sys::ListedEntry& e) {
    // Only the number counts here, as by_id compares nothing else.
    const ListedName probe = {e.id, Side::source, Kind::in, 0, 0};
    if (e.id == 0 || !std::binary_search(known.begin(), known.end(), probe, by_id)) return;
    if (const std::optional<ListedName> n = other_side(e, known_sources)) names.push_back(*n);
  });
  // A listing that broke off may have passed on anything.
  if (!listed) return {};
  return half_done_links(names_of_one_file(std::move(names), folder, true));
}

SourceLinks links_of(const std::vector<HalfDoneLink>& links, long long task, long long index) {
  // by_source ignores kind and seq, so their values here are fillers and every link of the source
  // falls in the range.
  const HalfDoneLink key = {static_cast<std::int32_t>(task), static_cast<std::int32_t>(index), Kind::in, 0};
  return std::equal_range(links.begin(), links.end(), key, by_source);
}

std::optional<Name> other_target(const std::vector<HalfDoneLink>& links, long long task, long long index,
                                 Kind kind, long long seq) {
  // For a source linked to `in` 3 and `in` 5, asking about 3 yields the name of 5.
  for (auto [it, end] = links_of(links, task, index); it != end; ++it)
    if (it->kind != kind || it->seq != seq) return target_name(it->seq, it->kind);
  return std::nullopt;
}

std::optional<Name> other_source(const std::vector<HalfDoneLink>& links, Kind kind, long long seq,
                                 long long task, long long index) {
  // Sorted by source, so every link is looked at; a folder holds few.
  for (const HalfDoneLink& l : links)
    if (l.kind == kind && l.seq == seq && (l.task != task || l.index != index))
      return source_name(l.task, l.index);
  return std::nullopt;
}

}  // namespace renumber
