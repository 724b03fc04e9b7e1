// Windows: whether a standard handle is a console the user types on. Kept
// beside sys_win32.cc, which chooses the streams' encodings, so that this
// one question has a file of its own.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "sys.h"

namespace renumber {
namespace sys {

bool is_terminal(int fd) {
  if (fd < 0 || fd > 2 || was_closed(fd)) return false;
  HANDLE h = GetStdHandle(fd == 0 ? STD_INPUT_HANDLE : fd == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

}  // namespace sys
}  // namespace renumber
