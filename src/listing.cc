// What the folder holds of a run's files, and the answers --auto takes from it.
#include "listing.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "sys.h"

namespace renumber {

namespace {

// Which of Listing::targets_ holds the targets of `suffix`.
std::size_t target_kind(std::string_view suffix) { return suffix == target_suffix(1) ? 0 : 1; }

// Notes `name` in `targets` if it is a target exactly as the pass builds it.
void note_target(std::string_view name, std::array<std::vector<std::int32_t>, 2>& targets) {
  for (int kind : {1, 2}) {
    const std::string_view suffix = target_suffix(kind);
    long long seq;
    if (parse_target_name(name, suffix, seq) && seq <= INT32_MAX &&
        sys::same_name(name, target_name(seq, suffix).view()))
      targets[target_kind(suffix)].push_back(static_cast<std::int32_t>(seq));
  }
}

}  // namespace

std::optional<Listing> Listing::of_sources(Folder& folder) {
  Listing l;
  bool listed = folder.list([&](std::string_view name) {
    int task;
    long long index;
    if (!name.empty() && name[0] == '.') return note_target(name, l.targets_);
    if (!parse_source_name(name, task, index)) return;
    l.present_[task].push_back(static_cast<std::int32_t>(index));
    if (is_built_source_name(name, task, index)) l.built_[task].push_back(static_cast<std::int32_t>(index));
  });
  if (!listed) return std::nullopt;
  l.sort_and_dedupe();
  return l;
}

std::optional<Listing> Listing::of_targets(Folder& folder, const Answers& a, const Naming& naming) {
  Listing l;
  bool listed = folder.list([&](std::string_view name) {
    long long seq;
    if (parse_target_name(name, naming.suffix(), seq)) l.note_run_target(a, naming, seq);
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
  for (auto* lists : {&present_, &built_})
    for (auto& v : *lists) sort_unique(v);
  for (auto& v : targets_) sort_unique(v);
}

bool Listing::looks_renamed(const Answers& a) const {
  const long long total = total_files(a);
  if (total <= 0) return false;
  // Only the sources as the pass builds them count, as for the targets: a
  // stray 1-1.txt is none of the run's.
  for (long long t = a.first_task; t < a.end_task(); ++t) {
    const auto& built = built_[t];
    if (!built.empty() && built.front() <= a.counts[t]) return false;
  }
  // Numbers 1..total, each once: all of them are there when as many are.
  const auto& seqs = targets_[target_kind(target_suffix(a.kind))];
  return std::upper_bound(seqs.begin(), seqs.end(), total) - std::lower_bound(seqs.begin(), seqs.end(), 1) ==
         total;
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
    if (!listing.built_indices(t).empty()) {
      if (lowest < 0) lowest = t;
      highest = t;
    }
  if (lowest < 0) return false;
  a.first_task = lowest;
  a.task_count = highest - lowest + 1;
  for (int t = lowest; t <= highest; ++t)
    a.counts[t] = listing.built_indices(t).empty() ? 0 : listing.built_indices(t).back();
  // The last target's number, so that .info covers the whole series, gaps
  // included.
  a.stated_files = static_cast<int>(std::min<long long>(total_files(a), INT_MAX));
  return true;
}

}  // namespace renumber
