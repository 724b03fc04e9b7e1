// The dry run's folder: each change looked at, then written into the plan.
#include "dry_run.h"

#include "names.h"
#include "sys_folder.h"

namespace renumber {

sys::Result DryRunFolder::rename(const char* from, const char* to) {
  sys::Result r = sys::foresee_rename(from, to);
  if (r.ok()) {
    // The plan starts on a line of its own, after the last prompt.
    plan_.end_line();
    plan_ << from << " -> " << to << '\n';
    // Line by line, so that the plan and the failures on stderr come out
    // in the order of the pass.
    plan_.flush();
  }
  return r;
}

// The same listing as the real run's, which only reads the folder.
bool DryRunFolder::list(const std::function<void(std::string_view name, std::uint64_t id)>& each) {
  return sys::list_folder([&](const sys::ListedEntry& e) { each(e.name, e.id); });
}

bool DryRunFolder::same_file(const char* a, const char* b) { return sys::same_file(a, b); }

sys::Result DryRunFolder::write_summary(std::string_view) { return sys::foresee_replace(kSummaryName); }

}  // namespace renumber
