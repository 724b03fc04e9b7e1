// What --check asks of an entry beyond the listing: where a symlink leads,
// whether two names are one file, and the summary's bytes.
#pragma once

#include <optional>
#include <string>

#include "sys_folder.h"
#include "sys_result.h"

namespace renumber {
namespace sys {

// The type of what `name` leads to, symlinks followed; nothing when it leads
// nowhere (a dangling or looping link).
std::optional<EntryType> followed_type(const char* name);

// Whether `a` and `b` are names of one file: the same device and number.
bool same_file(const char* a, const char* b);

// Up to `limit` bytes of `name` into `text`, never following a symlink and
// never waiting on a FIFO.
Result read_start(const char* name, std::string& text, std::size_t limit);

// The command a user types to remove a file: "rm", or "del" on Windows.
const char* remove_command();

}  // namespace sys
}  // namespace renumber
