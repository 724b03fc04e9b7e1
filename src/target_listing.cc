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
          // With counts 2 and 1 from task 1, .3.in has seq 3 and task 2 starts at 3, so it goes in
          // as task 2, index 1.
          l.pass_.present.add(t, seq - naming.seq(t, 1) + 1);
          // A target spelled another way is still recorded above, but does not set the flag.
          if (is_canonical_target_name(e.name, seq, naming.kind())) l.run_file_ = true;
          return;
        }
    } else if (!l.run_file_ && parse_source_name(e.name, task, index)) {
      // Runs only while the flag is false, so assigning cannot clear it; the task range is checked
      // before it indexes counts.
      l.run_file_ = task >= a.first_task && task < a.end_task() && index <= a.counts[task] &&
                    is_canonical_source_name(e.name, task, index);
    }
  });
  if (!listed) return std::nullopt;
  // Entries came in folder order, not by task and index.
  l.pass_.present.sort();
  return l;
}

bool TargetListing::holds_run_file() const { return run_file_; }

}  // namespace renumber
