#include "listing.h"

#include <algorithm>
#include <climits>

namespace renumber {

std::optional<Listing> Listing::of_sources(Folder& folder) {
  Listing l;
  bool listed = folder.list([&](std::string_view name) {
    int task;
    long long index;
    if (!parse_source_name(name, task, index)) return;
    l.present_[task].push_back(static_cast<std::int32_t>(index));
    if (is_built_source_name(name, task, index)) l.exact_[task].push_back(static_cast<std::int32_t>(index));
  });
  if (!listed) return std::nullopt;
  l.tidy();
  return l;
}

std::optional<Listing> Listing::of_targets(Folder& folder, const Answers& a, const Naming& naming) {
  Listing l;
  bool listed = folder.list([&](std::string_view name) {
    long long seq;
    if (parse_target_name(name, naming.suffix(), seq)) l.locate(a, naming, seq);
  });
  if (!listed) return std::nullopt;
  l.tidy();
  return l;
}

long long Listing::next_present(long long task, long long dealt_with) const {
  const auto& v = present_[task];
  auto it = std::upper_bound(v.begin(), v.end(), dealt_with);
  return it == v.end() ? 0 : *it;
}

void Listing::tidy() {
  for (auto* lists : {&present_, &exact_})
    for (auto& v : *lists) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
    }
}

void Listing::locate(const Answers& a, const Naming& naming, long long seq) {
  for (long long t = a.first_task; t < a.end_task(); ++t)
    if (a.counts[t] > 0 && seq >= naming.seq(t, 1) && seq <= naming.seq(t, a.counts[t])) {
      present_[t].push_back(static_cast<std::int32_t>(seq - naming.seq(t, 1) + 1));
      return;
    }
}

bool answer_from_folder(const Listing& listing, Answers& a) {
  int lowest = -1, highest = -1;
  for (int t = 0; t < kTasks; ++t)
    if (!listing.exact(t).empty()) {
      if (lowest < 0) lowest = t;
      highest = t;
    }
  if (lowest < 0) return false;
  a.first_task = lowest;
  a.task_count = highest - lowest + 1;
  for (int t = lowest; t <= highest; ++t)
    a.counts[t] = listing.exact(t).empty() ? 0 : listing.exact(t).back();
  // The last target's number, so that .info covers the whole series, gaps
  // included.
  a.stated_files = static_cast<int>(std::min<long long>(total_files(a), INT_MAX));
  return true;
}

}  // namespace renumber
