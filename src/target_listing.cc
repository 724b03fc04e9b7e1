// The run's targets present, by the source each goes back to.
#include "target_listing.h"

#include <utility>
#include <vector>

#include "half_done.h"

namespace renumber {

std::optional<TargetListing> TargetListing::of(FolderReader& folder, const Answers& a, const Naming& naming) {
  TargetListing l;
  // Every canonical source with its number, since an undo meets few, and
  // only the targets' numbers, since it meets many.
  std::vector<ListedName> sources;
  FileNumberFilter target_ids;
  // One pass over the folder fills the present targets, the loose ones, the sources and the file
  // numbers together.
  const bool listed = folder.list([&](const sys::ListedEntry& e) {
    const NameReading r = read_name(e.name);
    if (r.what == NameReading::What::target && r.kind == naming.kind()) {
      // The call to note_target() stands first because it records the target even where the id is
      // 0; only the filter then goes without it.
      if (l.note_target(e.name, r, a, naming) && e.id != 0) target_ids.add(e.id);
    } else if (r.what == NameReading::What::source && r.counts) {
      if (e.id != 0) sources.push_back({e.id, true, Kind::in, r.task, static_cast<std::int32_t>(r.number)});
      l.run_file_ =
          l.run_file_ || (r.task >= a.first_task && r.task < a.end_task() && r.number <= a.counts[r.task]);
    }
  });
  // What a failed listing gathered is dropped, so a caller never takes part of the folder for the
  // whole.
  if (!listed) return std::nullopt;
  l.pass_.sort();
  l.pass_.half_done = find_half_done(folder, std::move(sources), target_ids);
  return l;
}

bool TargetListing::note_target(std::string_view name, const NameReading& r, const Answers& a,
                                const Naming& naming) {
  // A task with a count of 0 has no numbers and is passed over.
  for (long long t = a.first_task; t < a.end_task(); ++t)
    if (a.counts[t] > 0 && r.number >= naming.seq(t, 1) && r.number <= naming.seq(t, a.counts[t])) {
      // The index counts from 1: if the task's first number is 41, target 43 has index 3.
      const auto index = static_cast<std::int32_t>(r.number - naming.seq(t, 1) + 1);
      // A loosely spelled name is kept apart and returns false, so it neither sets run_file_ nor
      // adds its id to the filter.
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
