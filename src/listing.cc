// The run's files present: the sources, with the answers --auto takes from
// them, and the targets, by the source each goes back to.
#include "listing.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace renumber {

std::optional<SourceListing> SourceListing::of(FolderReader& folder) {
  SourceListing l;
  std::vector<ListedName> numbered;
  // Not each source's number, since every source has one and a half-done
  // link is rare.
  FileNumberFilter source_ids;
  const bool listed = folder.list([&](const sys::ListedEntry& e) {
    const NameReading r = read_name(e.name);
    if (r.what == NameReading::What::target) {
      l.note_target(r, e.id, numbered);
      return;
    }
    if (r.what != NameReading::What::source) return;
    if (r.loose()) {
      l.pass_.loose.push_back({r.task, static_cast<std::int32_t>(r.number), std::string(e.name), r.spelling});
      return;
    }
    l.pass_.present.add(r.task, r.number);
    if (e.id != 0) source_ids.add(e.id);
  });
  if (!listed) return std::nullopt;
  l.pass_.sort();
  for (Kind k : kKinds) sort_unique(l.targets_[k]);
  l.pass_.half_done = find_half_done(folder, std::move(numbered), source_ids);
  return l;
}

void SourceListing::note_target(const NameReading& r, std::uint64_t id, std::vector<ListedName>& numbered) {
  if (!r.counts) return;
  const auto seq = static_cast<std::int32_t>(r.number);
  targets_[r.kind].push_back(seq);
  if (id != 0) numbered.push_back(listed_name(r, id));
}

// The loose names are sorted by task, index and name already.
const LooseName* SourceListing::look_alike() const {
  return pass_.loose.empty() ? nullptr : &pass_.loose.front();
}

SourceListing::StandIns SourceListing::stand_ins(const Answers& a) const {
  StandIns s;
  const LooseName* last = nullptr;
  const Naming naming(a, Direction::forward);
  const auto& targets = targets_[a.kind];
  for (const LooseName& n : pass_.loose) {
    if (n.spelling != Spelling::digits || n.task < a.first_task || n.task >= a.end_task() ||
        n.index > a.counts[n.task])
      continue;
    // Here, or renamed already.
    const auto& present = pass_.present.of(n.task);
    if (std::binary_search(present.begin(), present.end(), n.index) ||
        std::binary_search(targets.begin(), targets.end(), naming.seq(n.task, n.index)))
      continue;
    // One file, however many look-alikes it has (1-1.txt, 001-01.txt).
    if (last && last->task == n.task && last->index == n.index) continue;
    if (!s.first) s.first = &n;
    ++s.count;
    last = &n;
  }
  return s;
}

bool SourceListing::any_source() const {
  for (int t = 0; t < kTasks; ++t)
    if (!pass_.present.of(t).empty()) return true;
  return false;
}

// Only the canonical names are the run's: 01-1.txt is another file, which
// the rename of 01-01.txt never opens.
bool SourceListing::any_run_source(const Answers& a) const {
  for (long long t = a.first_task; t < a.end_task(); ++t) {
    const auto& canonical = pass_.present.of(t);
    if (!canonical.empty() && canonical.front() <= a.counts[t]) return true;
  }
  return false;
}

bool SourceListing::looks_renamed(const Answers& a) const {
  const long long total = total_files(a);
  if (total <= 0 || any_run_source(a)) return false;
  // Numbers 1..total, each once: all of them are there when as many are.
  const auto& seqs = targets_[a.kind];
  return std::upper_bound(seqs.begin(), seqs.end(), total) - std::lower_bound(seqs.begin(), seqs.end(), 1) ==
         total;
}

bool SourceListing::holds_run_file(const Answers& a) const {
  if (any_run_source(a)) return true;
  const auto& seqs = targets_[a.kind];
  const auto first = std::upper_bound(seqs.begin(), seqs.end(), 0);
  return first != seqs.end() && *first <= total_files(a);
}

bool answer_from_folder(const SourceListing& listing, Answers& a) {
  int lowest = -1, highest = -1;
  for (int t = 0; t < kTasks; ++t)
    if (!listing.canonical().of(t).empty()) {
      if (lowest < 0) lowest = t;
      highest = t;
    }
  if (lowest < 0) return false;
  a.first_task = lowest;
  a.task_count = highest - lowest + 1;
  for (int t = lowest; t <= highest; ++t)
    a.counts[t] = listing.canonical().of(t).empty() ? 0 : listing.canonical().of(t).back();
  // The last target's number, so that .info covers the whole series, gaps
  // included.
  a.stated_files = static_cast<int>(std::min<long long>(total_files(a), INT_MAX));
  return true;
}

std::optional<TargetListing> TargetListing::of(FolderReader& folder, const Answers& a, const Naming& naming) {
  TargetListing l;
  // Every canonical source with its number, since an undo meets few, and
  // only the targets' numbers, since it meets many.
  std::vector<ListedName> sources;
  FileNumberFilter target_ids;
  const bool listed = folder.list([&](const sys::ListedEntry& e) {
    const NameReading r = read_name(e.name);
    if (r.what == NameReading::What::target && r.kind == naming.kind()) {
      if (l.note_target(e.name, r, a, naming) && e.id != 0) target_ids.add(e.id);
    } else if (r.what == NameReading::What::source && r.counts) {
      if (e.id != 0) sources.push_back(listed_name(r, e.id));
      l.run_file_ =
          l.run_file_ || (r.task >= a.first_task && r.task < a.end_task() && r.number <= a.counts[r.task]);
    }
  });
  if (!listed) return std::nullopt;
  l.pass_.sort();
  l.pass_.half_done = find_half_done(folder, std::move(sources), target_ids);
  return l;
}

bool TargetListing::note_target(std::string_view name, const NameReading& r, const Answers& a,
                                const Naming& naming) {
  for (long long t = a.first_task; t < a.end_task(); ++t)
    if (a.counts[t] > 0 && r.number >= naming.seq(t, 1) && r.number <= naming.seq(t, a.counts[t])) {
      const auto index = static_cast<std::int32_t>(r.number - naming.seq(t, 1) + 1);
      if (r.loose()) {
        pass_.loose.push_back({static_cast<std::int32_t>(t), index, std::string(name), r.spelling});
        return false;
      }
      pass_.present.add(t, index);
      run_file_ = true;
      return true;
    }
  return false;
}

bool TargetListing::holds_run_file() const { return run_file_; }

}  // namespace renumber
