// The dry run's folder: each change looked at, then written into the plan.
#include "dry_run.h"

#include "names.h"
#include "sys_folder.h"

namespace renumber {

sys::Result DryRunFolder::rename(const char* from, const char* to) {
  sys::Result r = sys::foresee_rename(from, to, held_waits_);
  if (r.ok()) {
    write_rename(plan_, from, to);
    // Line by line, so that the plan and the failures on stderr come out
    // in the order of the pass.
    plan_.flush();
  }
  return r;
}

sys::Result DryRunFolder::write_summary(std::string_view) {
  return sys::foresee_replace(kSummaryName, held_waits_);
}

}  // namespace renumber
