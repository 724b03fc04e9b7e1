// The little the program needs from the operating system. sys_posix.cc and
// sys_win32.cc implement it; CMake builds the one that fits the target.
#pragma once

#include <string>
#include <string_view>

#include "texts.h"

namespace renumber {
namespace sys {

enum class Fail { none, missing, exists, denied, other };

struct Result {
  Fail fail = Fail::none;
  int code = 0;  // errno, or GetLastError() on Windows

  bool ok() const { return fail == Fail::none; }
};

// Once, before anything else.
void init();

// Which form of the texts the stream (1 stdout, 2 stderr) should get.
Encoding stream_encoding(int fd);

// Writes all of `bytes`, which are in the form stream_encoding(fd) chose.
bool write_stream(int fd, std::string_view bytes);

// Renames within the current folder; never replaces an existing `to`.
Result rename_noreplace(const char* from, const char* to);

// Calls each(name, ctx) for every entry of the current folder. Names the OS
// would also answer to (Windows short names) are passed too.
bool list_folder(void (*each)(const char* name, void* ctx), void* ctx);

// Creates or empties `name` and writes `text` to it; '\n' becomes the
// platform's line end.
Result write_text_file(const char* name, std::string_view text);

// The OS's own words for a failure, in encoding `e`.
std::string reason(const Result& r, Encoding e);

}  // namespace sys
}  // namespace renumber
