// The folders a run works in: the real one, done by the OS seam, and the
// dry run's, whose changes are looked at and written into the plan.
#include "folder.h"

#include "names.h"
#include "sys_folder.h"

namespace renumber {

bool DiskReader::list(const std::function<void(const sys::ListedEntry& entry)>& each) {
  return sys::list_folder(each);
}

std::optional<sys::FileId> DiskReader::file_id(const char* name) { return sys::file_id(name); }
std::optional<sys::FileId> DiskReader::fresh_file_id(const char* name) { return sys::fresh_file_id(name); }

std::optional<sys::EntryType> DiskReader::followed_type(const char* name) { return sys::followed_type(name); }

sys::Result DiskReader::read_start(const char* name, std::string& text, std::size_t limit) {
  return sys::read_start(name, text, limit);
}

sys::Result DiskReader::open_to_changes() { return sys::folder_open_to_changes(held_waits_); }

sys::Result DiskFolder::rename(const char* from, const char* to) {
  return sys::rename_noreplace(from, to, held_waits_);
}

sys::FolderLock DiskFolder::lock(const std::function<void()>& waiting) { return sys::lock_folder(waiting); }

void DiskFolder::unlock() { sys::unlock_folder(); }

sys::Result DiskFolder::write_summary(std::string_view text) {
  return sys::replace_text_file(kSummaryName, text, held_waits_);
}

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
