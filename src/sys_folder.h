// The current folder: the no-replace rename, the looks that foresee the
// changes, the listing, and the summary replaced whole. Each part has a file
// of its own per platform: sys_rename_, sys_looks_, sys_listing_ and
// sys_summary_.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "sys_result.h"

namespace renumber {
namespace sys {

// Renames within the current folder; never replaces an existing `to`.
Result rename_noreplace(const char* from, const char* to);

// What rename_noreplace(from, to) would answer, found by looking only and
// changing nothing: the source must be there, the target must not, and the
// folder must take changes.
Result check_rename(const char* from, const char* to);

// What replace_text_file(name, ...) would answer, found by looking only.
Result check_replace(const char* name);

// Whether the current folder lies where a server decides each change on its
// own (a network drive, or on POSIX a FUSE or network filesystem), so that
// the looks above cannot foresee every refusal.
bool folder_is_remote();

// What an entry of the folder is, as the listing tells it.
enum class EntryType { file, folder, symlink, other };

struct ListedEntry {
  std::string_view name;
  EntryType type;
  // The file's number within its filesystem (d_ino), 0 where the listing
  // gives none (Windows).
  std::uint64_t id;
};

// Calls each(entry) for every entry of the current folder, with the names
// the OS would also answer to (Windows short names); false when the folder
// could not be listed to its end. The type costs no call of its own where
// the listing gives it.
bool list_folder(const std::function<void(const ListedEntry& entry)>& each);

// Whether `listed`, a name from list_folder, is `name` as the OS opens it:
// byte for byte on POSIX, letter case ignored on Windows.
bool same_name(std::string_view listed, std::string_view name);

// Replaces `name` in the current folder with a regular file holding `text`,
// written beside it to a temporary file of the run's own and renamed into
// place: a failure leaves the old file whole, and a new one is never
// partial. Nothing else that stands in the folder is touched. An existing
// `name` that is not a regular file is left alone and reported. '\n' becomes
// the platform's line end.
Result replace_text_file(const char* name, std::string_view text);

}  // namespace sys
}  // namespace renumber
