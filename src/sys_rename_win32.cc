// Windows: the no-replace rename. Names are ASCII and go to the wide (W)
// calls, so that no code page stands between the program and the
// filesystem. The looks that foresee it are in sys_looks_win32.cc.
#include <algorithm>
#include <string>

#include "sys_folder.h"
#include "sys_win32.h"

namespace renumber {
namespace sys {

using win32::calls;
using win32::failure;
using win32::widen_ascii;

namespace {

// Another program holding a file open without FILE_SHARE_DELETE (an
// editor, a virus scanner, the indexer) usually lets go within moments, so
// such a file is tried again for up to about a second before it counts.
// A scanner walking the folder may hold every file in turn, though: the
// waits of the whole run share one budget, and once it is spent each held
// file is tried once.
constexpr int kTries = 10;
constexpr DWORD kFirstWaitMs = 20;  // then 40, 60, ...: 900 ms in all
constexpr DWORD kRunWaitBudgetMs = 2000;
DWORD wait_left_ms = kRunWaitBudgetMs;

}  // namespace

bool win32::held_by_another(DWORD err) {
  return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
}

bool win32::wait_for_held(int attempt) {
  if (attempt >= kTries || wait_left_ms == 0) return false;
  const DWORD wait = std::min(kFirstWaitMs * static_cast<DWORD>(attempt), wait_left_ms);
  wait_left_ms -= wait;
  calls.sleep(wait);
  return true;
}

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses every existing
// target on Windows. Wine checks the target by following symlinks, and so
// replaces one that dangles or loops; the look before it keeps those, at
// the cost of one search per file. A source that is no file, folder or link
// (a FIFO under Wine) cannot be moved, and MoveFileExW calls that an invalid
// parameter.
Result rename_noreplace(const char* from, const char* to) {
  const std::wstring wfrom = widen_ascii(from), wto = widen_ascii(to);
  Result free = win32::target_free(wfrom, wto);
  if (!free.ok()) return free;
  for (int attempt = 1;; ++attempt) {
    if (calls.move(wfrom.c_str(), wto.c_str(), 0)) return {};
    const DWORD err = GetLastError();
    if (err == ERROR_INVALID_PARAMETER) return {Fail::not_regular, static_cast<int>(err)};
    if (!win32::held_by_another(err) || !win32::wait_for_held(attempt)) return failure(err);
  }
}

}  // namespace sys
}  // namespace renumber
