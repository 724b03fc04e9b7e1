// The calls behind the Windows seam that its checks (tests/win/sys_check.cc)
// replace: a search that the folder's rights refuse, a wait that costs no
// time.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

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

}  // namespace win32
}  // namespace sys
}  // namespace renumber
