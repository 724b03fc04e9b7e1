// The little the program needs from the operating system. sys_posix.cc and
// sys_win32.cc implement it; CMake builds the one that fits the target.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "texts.h"

namespace renumber {
namespace sys {

// What went wrong, as far as the program tells failures apart. Each kind but
// `other` has a Korean reason of its own; `other` shows the OS's words.
enum class Fail {
  none,
  missing,         // no such file
  exists,          // the target name is taken
  denied,          // no permission
  read_only,       // read-only filesystem or write-protected medium
  no_space,        // disk or quota full
  not_regular,     // neither a regular file nor a folder where one was needed
  folder,          // a folder where a file was needed
  name_too_long,   // a name the filesystem cannot hold
  io,              // the device failed
  busy,            // in use by the system
  cross_device,    // not within one filesystem
  too_many_links,  // the file has too many names already
  in_use,          // held open by another program (Windows)
  path_missing,    // a part of the path does not exist (Windows)
  not_ready,       // the device is not ready (Windows)
  not_tried,       // the program gave up before trying
  closed,          // a standard stream that was closed when the program started
  other,           // anything else; the OS's words tell what
};

struct Result {
  Fail fail = Fail::none;
  int code = 0;  // errno, or GetLastError() on Windows
  // The entry the failure was met on, where that is not the one the call
  // was asked about (the temporary file of replace_text_file); it stays
  // valid until the next such call.
  const char* entry = nullptr;

  bool ok() const { return fail == Fail::none; }
};

// Once, before anything else. Broken pipes become write errors instead of a
// signal, and a standard descriptor that was closed at start is opened on the
// null device, so that no file the program opens can take its place.
void init();

// Whether standard descriptor fd (0, 1 or 2) was closed when the program
// started.
bool was_closed(int fd);

// Which form of the texts the stream (1 stdout, 2 stderr) should get.
Encoding stream_encoding(int fd);

// Whether standard descriptor fd (0, 1 or 2) is a terminal that the user
// types on and reads from.
bool is_terminal(int fd);

// Writes all of `bytes`, which are in the form stream_encoding(fd) chose;
// '\n' ends a line, in whatever way the stream's platform ends lines.
Result write_stream(int fd, std::string_view bytes);

// Reads up to `size` bytes of standard input into `buf`: the number read, 0
// at its end, or -1 when it cannot be read, with `r` saying why.
long read_input(char* buf, std::size_t size, Result& r);

// Renames within the current folder; never replaces an existing `to`.
Result rename_noreplace(const char* from, const char* to);

// What rename_noreplace(from, to) would answer, found by looking only and
// changing nothing: the source must be there, the target must not, and the
// folder must take changes.
Result check_rename(const char* from, const char* to);

// What replace_text_file(name, ...) would answer, found by looking only.
Result check_replace(const char* name);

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

// Whether the program has a window of its own that closes as it ends: a
// Windows console made for it alone, as when it is started from Explorer.
// A terminal or a console that started it outlives it.
bool window_closes_at_end();

// Drops what was typed ahead, then waits until Enter is pressed.
void wait_for_enter();

// The OS's own words for an `other` failure, in encoding `e`, without the
// code.
std::string reason(const Result& r, Encoding e);

}  // namespace sys
}  // namespace renumber
