// What the folder holds of a run's files, and the answers --auto takes from it.
#include "listing.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace renumber {

namespace {

// The kind and number of `name` if it is a canonical target.
bool canonical_target(std::string_view name, Kind& kind, std::int32_t& seq) {
  for (Kind k : kKinds) {
    long long n;
    if (parse_target_name(name, k, n) && is_canonical_target_name(name, n, k)) {
      kind = k;
      seq = static_cast<std::int32_t>(n);
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<Listing> Listing::of_sources(Folder& folder) {
  Listing l;
  std::vector<NameById> numbered;
  // Not each source's number, since every source has one and a pair is
  // rare.
  SeenNumbers source_ids;
  bool listed = folder.list([&](std::string_view name, std::uint64_t id) {
    int task;
    long long index;
    if (!name.empty() && name[0] == '.') {
      Kind kind;
      std::int32_t seq;
      if (!canonical_target(name, kind, seq)) return;
      l.targets_[kind].push_back(seq);
      if (id != 0) numbered.push_back({id, false, kind, 0, seq});
      return;
    }
    if (!parse_source_name(name, task, index)) return;
    l.present_[task].push_back(static_cast<std::int32_t>(index));
    if (!is_canonical_source_name(name, task, index)) return;
    l.canonical_[task].push_back(static_cast<std::int32_t>(index));
    if (id != 0) source_ids.add(id);
  });
  if (!listed) return std::nullopt;
  l.sort_and_dedupe();
  l.note_half_done(folder, numbered, source_ids);
  return l;
}

Name Listing::name_of(const NameById& n) {
  return n.source ? source_name(n.task, n.index) : target_name(n.index, n.kind);
}

void Listing::SeenNumbers::add(std::uint64_t id) {
  if (bits_.empty()) bits_.resize(std::size_t{1} << kBits);
  bits_[bit(id)] = true;
}

bool Listing::SeenNumbers::may_hold(std::uint64_t id) const { return !bits_.empty() && bits_[bit(id)]; }

std::vector<Listing::NameById> Listing::sources_sharing(Folder& folder,
                                                        const std::vector<NameById>& numbered) {
  // A second listing finds the sources with those numbers, as a run killed
  // between link and unlink leaves them; one that breaks off finds none.
  const auto by_id = [](const NameById& a, const NameById& b) { return a.id < b.id; };
  std::vector<NameById> found;
  const bool listed = folder.list([&](std::string_view name, std::uint64_t id) {
    int task;
    long long index;
    const NameById source = {id, true, Kind::in, 0, 0};
    if (id != 0 && std::binary_search(numbered.begin(), numbered.end(), source, by_id) &&
        parse_source_name(name, task, index) && is_canonical_source_name(name, task, index))
      found.push_back({id, true, Kind::in, task, static_cast<std::int32_t>(index)});
  });
  if (!listed) found.clear();
  return found;
}

void Listing::note_half_done(Folder& folder, std::vector<NameById>& numbered, const SeenNumbers& sources) {
  if (numbered.empty() || sources.empty()) return;
  // Only a target whose number some source may share is looked at again.
  numbered.erase(std::remove_if(numbered.begin(), numbered.end(),
                                [&](const NameById& n) { return !sources.may_hold(n.id); }),
                 numbered.end());
  if (numbered.empty()) return;
  const auto by_id = [](const NameById& a, const NameById& b) { return a.id < b.id; };
  std::sort(numbered.begin(), numbered.end(), by_id);
  const std::vector<NameById> found = sources_sharing(folder, numbered);
  if (found.empty()) return;
  numbered.insert(numbered.end(), found.begin(), found.end());
  std::sort(numbered.begin(), numbered.end(), by_id);
  const auto is_source = [](const NameById& n) { return n.source; };
  for (auto group = numbered.begin(); group != numbered.end();) {
    const auto end =
        std::find_if(group, numbered.end(), [&](const NameById& n) { return n.id != group->id; });
    const bool pair = std::any_of(group, end, is_source) && !std::all_of(group, end, is_source);
    // The listing's numbers are confirmed, as some filesystems give one
    // number to every entry (FUSE without its own); one name that is
    // another file drops the group, so that such a listing costs a look
    // per number, not per name.
    const Name first = name_of(*group);
    if (pair && std::all_of(group + 1, end, [&](const NameById& n) {
          return folder.same_file(first.c_str(), name_of(n).c_str());
        }))
      for (auto s = group; s != end; ++s)
        for (auto t = group; t != end; ++t)
          if (is_source(*s) && !is_source(*t)) half_done_.push_back({s->task, s->index, t->kind, t->index});
    group = end;
  }
  std::sort(half_done_.begin(), half_done_.end(), by_source);
}

bool Listing::by_source(const HalfDone& a, const HalfDone& b) {
  return a.task != b.task ? a.task < b.task : a.index < b.index;
}

std::optional<Name> Listing::other_target_name(long long task, long long index, Kind kind,
                                               long long seq) const {
  if (half_done_.empty()) return std::nullopt;
  const HalfDone key = {static_cast<std::int32_t>(task), static_cast<std::int32_t>(index), Kind::in, 0};
  for (auto it = std::lower_bound(half_done_.begin(), half_done_.end(), key, by_source);
       it != half_done_.end() && !by_source(key, *it); ++it)
    if (it->kind != kind || it->seq != seq) return target_name(it->seq, it->kind);
  return std::nullopt;
}

std::optional<Listing> Listing::of_targets(Folder& folder, const Answers& a, const Naming& naming) {
  Listing l;
  bool listed = folder.list([&](std::string_view name, std::uint64_t) {
    long long seq;
    int task;
    long long index;
    if (parse_target_name(name, naming.kind(), seq))
      l.note_run_target(a, naming, seq);
    else if (!l.run_source_ && parse_source_name(name, task, index))
      l.run_source_ = task >= a.first_task && task < a.end_task() && index >= 1 && index <= a.counts[task];
  });
  if (!listed) return std::nullopt;
  l.sort_and_dedupe();
  return l;
}

long long Listing::next_present(long long task, long long dealt_with) const {
  const auto& v = present_[task];
  auto it = std::upper_bound(v.begin(), v.end(), dealt_with);
  return it == v.end() ? 0 : *it;
}

void Listing::sort_and_dedupe() {
  auto sort_unique = [](std::vector<std::int32_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  };
  for (auto* lists : {&present_, &canonical_})
    for (auto& v : *lists) sort_unique(v);
  for (Kind k : kKinds) sort_unique(targets_[k]);
}

bool Listing::looks_renamed(const Answers& a) const {
  const long long total = total_files(a);
  if (total <= 0) return false;
  // Only the sources as the pass builds them count, as for the targets: a
  // stray 1-1.txt is none of the run's.
  for (long long t = a.first_task; t < a.end_task(); ++t) {
    const auto& built = canonical_[t];
    if (!built.empty() && built.front() <= a.counts[t]) return false;
  }
  // Numbers 1..total, each once: all of them are there when as many are.
  const auto& seqs = targets_[a.kind];
  return std::upper_bound(seqs.begin(), seqs.end(), total) - std::lower_bound(seqs.begin(), seqs.end(), 1) ==
         total;
}

bool Listing::holds_run_file(const Answers& a) const {
  if (run_source_) return true;
  // Numbered from 1: a name such as 01-00.txt or .0.in is none of the run's.
  for (long long t = a.first_task; t < a.end_task(); ++t) {
    const auto first = std::upper_bound(present_[t].begin(), present_[t].end(), 0);
    if (first != present_[t].end() && *first <= a.counts[t]) return true;
  }
  const auto& seqs = targets_[a.kind];
  const auto first = std::upper_bound(seqs.begin(), seqs.end(), 0);
  return first != seqs.end() && *first <= total_files(a);
}

void Listing::note_run_target(const Answers& a, const Naming& naming, long long seq) {
  for (long long t = a.first_task; t < a.end_task(); ++t)
    if (a.counts[t] > 0 && seq >= naming.seq(t, 1) && seq <= naming.seq(t, a.counts[t])) {
      present_[t].push_back(static_cast<std::int32_t>(seq - naming.seq(t, 1) + 1));
      return;
    }
}

bool answer_from_folder(const Listing& listing, Answers& a) {
  int lowest = -1, highest = -1;
  for (int t = 0; t < kTasks; ++t)
    if (!listing.canonical_indices(t).empty()) {
      if (lowest < 0) lowest = t;
      highest = t;
    }
  if (lowest < 0) return false;
  a.first_task = lowest;
  a.task_count = highest - lowest + 1;
  for (int t = lowest; t <= highest; ++t)
    a.counts[t] = listing.canonical_indices(t).empty() ? 0 : listing.canonical_indices(t).back();
  // The last target's number, so that .info covers the whole series, gaps
  // included.
  a.stated_files = static_cast<int>(std::min<long long>(total_files(a), INT_MAX));
  return true;
}

}  // namespace renumber
