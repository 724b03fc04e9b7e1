// The Windows seam's internals shared between its files: the calls that its
// checks (tests/win/sys_check.cc) replace, a search that the folder's rights
// refuse and a wait that costs no time, and the helpers that the folder and
// the streams both use.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "sys_result.h"

namespace renumber {
namespace sys {
namespace win32 {

struct Calls {
  HANDLE(WINAPI* find_first)(const wchar_t* name, WIN32_FIND_DATAW* found);
  void(WINAPI* sleep)(DWORD ms);
};

extern Calls calls;
extern const Calls real_calls;

// Whether the run ends by waiting for Enter, so that the window Windows made
// for it alone stays open to be read: its console counts `console_processes`
// processes, stdin is that console or not, and the program runs under Wine
// or not.
bool keeps_window_open(DWORD console_processes, bool stdin_is_console, bool wine);

// The kind of failure GetLastError() code `err` is (sys_words_win32.cc).
Result failure(DWORD err);

// Whether the program runs under Wine, whose consoles and folder rights
// differ from Windows's (sys_streams_win32.cc).
bool under_wine();

// Writes all `size` bytes at `p` to `h`, as they are (sys_streams_win32.cc).
Result write_handle(HANDLE h, const char* p, std::size_t size);

// `text` with each '\n' as CR LF, the line end that Windows programs reading
// a file or a pipe expect (sys_streams_win32.cc).
std::string with_crlf(std::string_view text);

}  // namespace win32
}  // namespace sys
}  // namespace renumber
