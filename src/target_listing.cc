// The run's targets present, by the source each goes back to.
#include "target_listing.h"

namespace renumber {

std::optional<TargetListing> TargetListing::of(FolderReader& folder, const Answers& a, const Naming& naming) {
  TargetListing l;
  const bool listed = folder.list([&](const sys::ListedEntry& e) {
    long long seq;
    int task;
    long long index;
    if (parse_target_name(e.name, naming.kind(), seq)) {
      for (long long t = a.first_task; t < a.end_task(); ++t)
        if (a.counts[t] > 0 && seq >= naming.seq(t, 1) && seq <= naming.seq(t, a.counts[t])) {
          l.pass_.present.add(t, seq - naming.seq(t, 1) + 1);
          return;
        }
    } else if (!l.run_source_ && parse_source_name(e.name, task, index)) {
      l.run_source_ = task >= a.first_task && task < a.end_task() && index >= 1 && index <= a.counts[task];
    }
  });
  if (!listed) return std::nullopt;
  l.pass_.present.sort();
  return l;
}

bool TargetListing::holds_run_file() const {
  if (run_source_) return true;
  for (long long t = 0; t < kTasks; ++t)
    if (!pass_.present.of(t).empty()) return true;
  return false;
}

}  // namespace renumber
