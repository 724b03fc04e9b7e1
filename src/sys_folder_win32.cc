// Windows, built with MinGW-w64 and tested under Wine: the current folder.
// Names are ASCII and go to the wide (W) calls, so that no code page stands
// between the program and the filesystem: the no-replace rename, the
// listing and the summary's replacement. The looks that foresee them are in
// sys_looks_win32.cc.
#include <algorithm>
#include <string>

#include "sys_folder.h"
#include "sys_win32.h"

namespace renumber {
namespace sys {

namespace win32 {

const Calls real_calls = {::FindFirstFileW, ::Sleep, ::MoveFileExW, ::FlushFileBuffers, ::GetDriveTypeW};
Calls calls = real_calls;

}  // namespace win32

using win32::calls;
using win32::failure;
using win32::widen_ascii;

namespace {

// False for a name with anything but ASCII in it: no name of the run can be
// such a name, and narrowing it through a code page could make one up.
bool narrow_ascii(const wchar_t* w, std::string& s) {
  s.clear();
  for (; *w; ++w) {
    if (*w >= 0x80) return false;
    s += static_cast<char>(*w);
  }
  return true;
}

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
  const Result free = win32::target_free(wfrom, wto);
  if (!free.ok()) return free;
  for (int attempt = 1;; ++attempt) {
    if (calls.move(wfrom.c_str(), wto.c_str(), 0)) return {};
    const DWORD err = GetLastError();
    if (err == ERROR_INVALID_PARAMETER) return {Fail::not_regular, static_cast<int>(err)};
    if (!win32::held_by_another(err) || !win32::wait_for_held(attempt)) return failure(err);
  }
}

namespace {

// A reparse point that is no symlink (a junction, say) is taken for what
// its attributes say otherwise.
EntryType type_of(const WIN32_FIND_DATAW& fd) {
  if ((fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && fd.dwReserved0 == IO_REPARSE_TAG_SYMLINK)
    return EntryType::symlink;
  if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EntryType::folder;
  if (fd.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return EntryType::other;
  return EntryType::file;
}

}  // namespace

bool list_folder(const std::function<void(const ListedEntry& entry)>& each) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(L"*", &fd);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  std::string name;
  bool ok;
  for (;;) {
    const EntryType type = type_of(fd);
    if (narrow_ascii(fd.cFileName, name)) each({name, type, 0});
    if (fd.cAlternateFileName[0] != L'\0' && narrow_ascii(fd.cAlternateFileName, name)) each({name, type, 0});
    if (!FindNextFileW(h, &fd)) {
      ok = GetLastError() == ERROR_NO_MORE_FILES;
      break;
    }
  }
  FindClose(h);
  return ok;
}

// The listing passes on ASCII names only, so ASCII letters are all the case
// there is to ignore.
bool same_name(std::string_view listed, std::string_view name) {
  if (listed.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char a = listed[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

namespace {

// The attributes a new summary takes over from the old one: a hidden or
// system .info (as Samba shows dot files) stays so.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Fresh names tried for the temporary file before its failure counts.
constexpr int kTempNameTries = 100;

// Where the new text of `name` is written first, beside it: a name of this
// run's own, `name` + "." + 8 hex digits + ".tmp", made with CREATE_NEW so
// that nothing that is there is ever opened, let alone replaced. A run
// killed while writing leaves at most this one file, which may be removed.
// `temp` is the last name tried.
HANDLE create_temp_beside(const std::wstring& name, DWORD attrs, std::wstring& temp, DWORD& err) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  unsigned long long x = static_cast<unsigned long long>(now.QuadPart) ^
                         (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount();
  for (int attempt = 0; attempt < kTempNameTries; ++attempt) {
    // splitmix64: neighbouring seeds give unrelated names.
    x += 0x9E3779B97F4A7C15ull;
    unsigned long long z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    temp = name + L".";
    for (int shift = 28; shift >= 0; shift -= 4) temp += L"0123456789abcdef"[(z >> shift) & 0xF];
    temp += L".tmp";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           attrs ? attrs : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// The temporary file's name as a failure names it (Result::entry).
std::string temp_entry;

// A refusal by the folder or its filesystem (denied, read-only, full) is the
// summary's, as the dry run says it too; a failure of the temporary file
// itself (the device, a limit) names that file, as on POSIX.
Result on_temp(Result failed, const std::wstring& temp) {
  if (failed.fail != Fail::io && failed.fail != Fail::other) return failed;
  temp_entry.assign(temp.begin(), temp.end());
  failed.entry = temp_entry.c_str();
  return failed;
}

}  // namespace

// CreateFileW with CREATE_ALWAYS refuses (ERROR_ACCESS_DENIED) to overwrite
// a hidden or system file unless given the same attributes, and would leave
// a half-written file on a failed write; so the summary is written beside
// the old one and moved over it.
Result replace_text_file(const char* name, std::string_view text) {
  const std::wstring wname = widen_ascii(name);
  bool exists;
  DWORD old_attrs;
  Result r = win32::may_replace(wname.c_str(), exists, old_attrs);
  if (!r.ok()) return r;

  std::wstring temp;
  DWORD err = 0;
  HANDLE h = create_temp_beside(wname, exists ? (old_attrs & kKeptAttributes) : 0, temp, err);
  if (h == INVALID_HANDLE_VALUE) return on_temp(failure(err), temp);

  const std::string crlf = win32::with_crlf(text);
  r = win32::write_handle(h, crlf.data(), crlf.size());
  // On disk before it takes the old file's place, so that a crash cannot
  // leave an empty summary behind.
  if (r.ok() && !calls.flush(h)) r = failure(GetLastError());
  if (!CloseHandle(h) && r.ok()) r = failure(GetLastError());
  if (!r.ok()) {
    DeleteFileW(temp.c_str());
    return on_temp(r, temp);
  }
  // Written through, so that the new name is on disk when the run says it
  // is done, as the folder's sync makes it on POSIX.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (exists ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!calls.move(temp.c_str(), wname.c_str(), flags)) {
    r = failure(GetLastError());
    DeleteFileW(temp.c_str());
  }
  return r;
}

}  // namespace sys
}  // namespace renumber
