// The run's targets present, by the source each goes back to.
#include "target_listing.h"

namespace renumber {

std::optional<TargetListing> TargetListing::of(FolderReader& folder, const Answers& a, const Naming& naming) {
  TargetListing l;
  const bool listed = folder.list([&](const sys::ListedEntry& e) {
    const NameReading r = read_name(e.name);
    if (r.what == NameReading::What::target && r.kind == naming.kind()) {
      l.note_target(e.name, r, a, naming);
    } else if (!l.run_file_ && r.what == NameReading::What::source && r.counts) {
      l.run_file_ = r.task >= a.first_task && r.task < a.end_task() && r.number <= a.counts[r.task];
    }
  });
  if (!listed) return std::nullopt;
  l.pass_.sort();
  return l;
}

void TargetListing::note_target(std::string_view name, const NameReading& r, const Answers& a,
                                const Naming& naming) {
  for (long long t = a.first_task; t < a.end_task(); ++t)
    if (a.counts[t] > 0 && r.number >= naming.seq(t, 1) && r.number <= naming.seq(t, a.counts[t])) {
      const auto index = static_cast<std::int32_t>(r.number - naming.seq(t, 1) + 1);
      if (r.loose()) {
        pass_.loose.push_back({static_cast<std::int32_t>(t), index, std::string(name), r.spelling});
        return;
      }
      pass_.present.add(t, index);
      run_file_ = true;
      return;
    }
}

bool TargetListing::holds_run_file() const { return run_file_; }

}  // namespace renumber
