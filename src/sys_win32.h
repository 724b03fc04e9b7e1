// What the Windows seam's files share: `calls`, the calls that its checks
// under Wine (tests/win/sys_check.cc) replace to fake a refused search, a
// wait, a network drive or a full disk, and the helpers that one file defines and others
// use.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "language.h"
#include "sys_result.h"

namespace renumber {
namespace sys {

class HeldWaits;  // sys_folder.h

namespace win32 {

// Each field is set beside its name, so that two calls of one type cannot
// swap places.
struct Calls {
  HANDLE(WINAPI* find_first)(const wchar_t* name, WIN32_FIND_DATAW* found) = ::FindFirstFileW;
  void(WINAPI* sleep)(DWORD ms) = ::Sleep;
  BOOL(WINAPI* move)(const wchar_t* from, const wchar_t* to, DWORD flags) = ::MoveFileExW;
  BOOL(WINAPI* flush)(HANDLE file) = ::FlushFileBuffers;
  UINT(WINAPI* drive_type)(const wchar_t* root) = ::GetDriveTypeW;
  BOOL(WINAPI* remove)(const wchar_t* name) = ::DeleteFileW;
  BOOL(WINAPI* disk_free)
  (const wchar_t* folder, ULARGE_INTEGER* for_caller, ULARGE_INTEGER* total,
   ULARGE_INTEGER* free) = ::GetDiskFreeSpaceExW;
  // The summary's temporary file: made, written and closed.
  HANDLE(WINAPI* create_file)
  (const wchar_t* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
   DWORD flags, HANDLE model) = ::CreateFileW;
  BOOL(WINAPI* write_file)
  (HANDLE file, const void* data, DWORD size, DWORD* written, OVERLAPPED* overlapped) = ::WriteFile;
  BOOL(WINAPI* close_handle)(HANDLE h) = ::CloseHandle;
};

extern Calls calls;
extern const Calls real_calls;

// A look opens an entry with every sharing allowed, so that it stands in the
// way of no other program.
constexpr DWORD kEveryShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// UTF-8 `s` (a path as the arguments are read, a text for the console)
// as UTF-16; empty where it is empty or not UTF-8 (sys_streams_win32.cc).
std::wstring widen_utf8(std::string_view s);

// The names the program makes and looks for are ASCII, so that widening
// them needs no code page.
inline std::wstring widen_ascii(const char* s) {
  std::wstring w;
  for (; *s; ++s) w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
  return w;
}

// Whether the rename from `from` to `to` finds the target's name free
// (sys_looks_win32.cc).
Result target_free(const std::wstring& from, const std::wstring& to);

// What stands under `name` now, if anything, and whether it may be
// replaced; a file that another program holds is waited for
// (sys_looks_win32.cc).
Result may_replace(const wchar_t* name, HeldWaits& waits, bool& exists, DWORD& attrs);

// Whether `err` says that another program holds the file (sys_folder_win32.cc).
bool held_by_another(DWORD err);

// Waits, if `waits` has time left, before try `attempt` + 1 at a file that
// another program holds; false once that file has had its tries, the run's
// waits are spent, or an interrupt cut the wait short, which it waits for
// on an event while interrupts are caught (sys_folder_win32.cc).
bool wait_for_held(HeldWaits& waits, int attempt);

// The type of `name` (GetFileType), from an open for its attributes alone,
// which returns at once where an open to read would wait on a FIFO; false,
// with GetLastError() saying why, when it cannot be opened
// (sys_looks_win32.cc).
bool file_type(const wchar_t* name, DWORD& type);

// Whether a denied move over `name` comes of another program having it open
// rather than of a true denial: the file may be deleted, so its rights allow
// it, and is not read-only (sys_looks_win32.cc).
bool open_elsewhere(const wchar_t* name);

// Whether the run ends by waiting for Enter, so that the window Windows made
// for it alone stays open to be read: its console counts `console_processes`
// processes, stdin is that console or not, and the program runs under Wine
// or not.
bool keeps_window_open(DWORD console_processes, bool stdin_is_console, bool wine);

// The texts' language: by the locale's variables as on POSIX when LC_ALL,
// LC_MESSAGES or LANG is set and not empty (C there is English
// `at_terminal`, on a console or mintty); else by LANGUAGE's first ko or en
// entry; else Korean where the primary language of `ui_language`
// (GetUserDefaultUILanguage) is Korean and English elsewhere
// (sys_streams_win32.cc).
Language language_for(const Variables& variable, LANGID ui_language, bool at_terminal);

// The kind of failure GetLastError() code `err` is (sys_errors_win32.cc).
Result failure(DWORD err);

// Whether the program runs under Wine, whose consoles and folder rights
// differ from Windows's (sys_streams_win32.cc).
bool under_wine();

// Writes all `size` bytes at `p` to `h`, as they are (sys_streams_win32.cc).
Result write_handle(HANDLE h, const char* p, std::size_t size);

// What the console has given in UTF-16 and the reader has not taken yet, in
// UTF-8; the high half of a surrogate pair whose low half the next read
// brings; whether the typing has ended, and whether the next letter starts
// a line.
struct ConsoleInput {
  std::string pending;
  wchar_t high = 0;
  bool ended = false;
  bool line_start = true;
};

// Adds what one ReadConsoleW gave, `typed`, to `in` (sys_streams_win32.cc).
void take_console_text(ConsoleInput& in, std::wstring_view typed);

// `text` with each '\n' as CR LF, the line end that Windows programs reading
// a file or a pipe expect (sys_streams_win32.cc).
std::string with_crlf(std::string_view text);

}  // namespace win32
}  // namespace sys
}  // namespace renumber
