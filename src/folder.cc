// The real folder: its renames, its listing and its summary, done by the OS seam.
#include "folder.h"

#include "names.h"

namespace renumber {

sys::Result DiskFolder::rename(const char* from, const char* to) { return sys::rename_noreplace(from, to); }

bool DiskFolder::list(const std::function<void(std::string_view name)>& each) {
  return sys::list_folder([&](const sys::ListedEntry& e) { each(e.name); });
}

sys::Result DiskFolder::write_summary(std::string_view text) {
  return sys::replace_text_file(kSummaryName, text);
}

}  // namespace renumber
