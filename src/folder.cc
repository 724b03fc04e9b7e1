// The real folder: its renames, its listing and its summary, done by the OS seam.
#include "folder.h"

#include "names.h"
#include "sys_folder.h"

namespace renumber {

namespace {

// A name that a run gives a file, of either kind or direction: only these
// tell that another run has the file, not a link of the user's own.
bool series_name(std::string_view name) {
  int task;
  long long number;
  return parse_target_name(name, Kind::in, number) || parse_target_name(name, Kind::out, number) ||
         parse_source_name(name, task, number);
}

}  // namespace

sys::Result DiskFolder::rename(const char* from, const char* to) {
  return sys::rename_noreplace(from, to, series_name);
}

bool DiskFolder::list(const std::function<void(std::string_view name, std::uint64_t id)>& each) {
  return sys::list_folder([&](const sys::ListedEntry& e) { each(e.name, e.id); });
}

bool DiskFolder::same_file(const char* a, const char* b) { return sys::same_file(a, b); }

sys::Result DiskFolder::write_summary(std::string_view text) {
  return sys::replace_text_file(kSummaryName, text);
}

}  // namespace renumber
