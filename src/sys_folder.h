// The current folder: the no-replace rename, the looks that foresee it, listing, replacing the summary.
#pragma once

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

// Whether the current folder lies on a filesystem whose server decides on
// its own (FUSE, NFS, SMB, 9p; a network drive), so that the real run may
// meet refusals that no look foresees.
bool folder_is_remote();

// Calls each(name) for every entry of the current folder, with the names the
// OS would also answer to (Windows short names); false when the folder could
// not be listed to its end.
bool list_folder(const std::function<void(std::string_view name)>& each);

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
