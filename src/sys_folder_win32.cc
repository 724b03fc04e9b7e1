// Windows, built with MinGW-w64 and tested under Wine: the current folder.
// Names are ASCII and go to the wide (W) calls, so that no code page stands
// between the program and the filesystem. Beside the no-replace rename, the
// looks that foresee each change, the listing and the summary's replacement.
#include <algorithm>
#include <string>

#include "sys_folder.h"
#include "sys_win32.h"

namespace renumber {
namespace sys {

namespace win32 {

const Calls real_calls = {::FindFirstFileW, ::Sleep};
Calls calls = real_calls;

}  // namespace win32

using win32::calls;
using win32::failure;

namespace {

// The names the program makes and looks for are ASCII, so that widening
// them needs no code page.
std::wstring widen_ascii(const char* s) {
  std::wstring w;
  for (; *s; ++s) w += static_cast<wchar_t>(static_cast<unsigned char>(*s));
  return w;
}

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

// What stands under `name`, found without opening it.
enum class Entry { absent, present, unreadable, failed };

// FindFirstFileW sees what GetFileAttributesW cannot: under Wine, a symlink
// that dangles or loops is reported as missing by every call that follows
// it, while a search for its name still finds an entry it cannot describe
// (ERROR_NO_MORE_FILES). On Windows such a link is a reparse point, which
// is found like any file.
Entry look(const wchar_t* name, DWORD& attrs, DWORD& err) {
  WIN32_FIND_DATAW fd;
  HANDLE h = calls.find_first(name, &fd);
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
    attrs = fd.dwFileAttributes;
    return Entry::present;
  }
  err = GetLastError();
  if (err == ERROR_FILE_NOT_FOUND) return Entry::absent;
  if (err == ERROR_NO_MORE_FILES || err == ERROR_CANT_RESOLVE_FILENAME) return Entry::unreadable;
  return Entry::failed;
}

// Another program holding a file open without FILE_SHARE_DELETE (an
// editor, a virus scanner, the indexer) usually lets go within moments, so
// such a rename is tried again for up to about a second before it counts.
// A scanner walking the folder may hold every file in turn, though: the
// waits of the whole run share one budget, and once it is spent each held
// file is tried once.
constexpr int kTries = 10;
constexpr DWORD kFirstWaitMs = 20;  // then 40, 60, ...: 900 ms in all
constexpr DWORD kRunWaitBudgetMs = 2000;
DWORD wait_left_ms = kRunWaitBudgetMs;

bool held_by_another(DWORD err) { return err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION; }

// Whether the current folder takes new names, found by looking only. Windows
// checks the folder's rights, and a write-protected medium, when the folder
// is opened for adding a file. Wine grants that open to anyone and leaves
// the rights to the Unix mode, which it shows as the read-only attribute
// when nobody may write; on Windows that attribute means nothing for a
// folder. What neither shows (a read-only mount under Wine) only the change
// itself can tell.
Result folder_takes_changes() {
  static const Result answer = [] {
    HANDLE h = CreateFileW(L".", FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure(GetLastError());
    CloseHandle(h);
    const DWORD attrs = GetFileAttributesW(L".");
    if (win32::under_wine() && attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
      return failure(ERROR_ACCESS_DENIED);
    return Result{};
  }();
  return answer;
}

// Whether the target's name is free, as look() finds it; a taken name
// refuses the rename, unless the source is missing, which is the better
// reason, as the POSIX build gives it. A search needs the right to list the
// folder: where that is withheld, or the search fails otherwise, it decides
// nothing, and MoveFileExW, which never replaces, does. The name's
// attributes, which need no list rights, then tell the dry run what
// MoveFileExW will find.
Result target_free(const std::wstring& wfrom, const std::wstring& wto) {
  DWORD attrs = 0, err = 0;
  switch (look(wto.c_str(), attrs, err)) {
    case Entry::present:
    case Entry::unreadable:
      if (look(wfrom.c_str(), attrs, err) == Entry::absent) return failure(ERROR_FILE_NOT_FOUND);
      return failure(ERROR_ALREADY_EXISTS);
    case Entry::failed:
      if (GetFileAttributesW(wto.c_str()) != INVALID_FILE_ATTRIBUTES) return failure(ERROR_ALREADY_EXISTS);
      break;
    case Entry::absent:
      break;
  }
  return {};
}

}  // namespace

// MoveFileExW without MOVEFILE_REPLACE_EXISTING refuses every existing
// target on Windows. Wine checks the target by following symlinks, and so
// replaces one that dangles or loops; the look before it keeps those, at
// the cost of one search per file. A source that is no file, folder or link
// (a FIFO under Wine) cannot be moved, and MoveFileExW calls that an invalid
// parameter.
Result rename_noreplace(const char* from, const char* to) {
  const std::wstring wfrom = widen_ascii(from), wto = widen_ascii(to);
  const Result free = target_free(wfrom, wto);
  if (!free.ok()) return free;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(wfrom.c_str(), wto.c_str(), 0)) return {};
    const DWORD err = GetLastError();
    if (err == ERROR_INVALID_PARAMETER) return {Fail::not_regular, static_cast<int>(err)};
    if (!held_by_another(err) || attempt == kTries || wait_left_ms == 0) return failure(err);
    const DWORD wait = std::min(kFirstWaitMs * static_cast<DWORD>(attempt), wait_left_ms);
    wait_left_ms -= wait;
    calls.sleep(wait);
  }
}

Result check_rename(const char* from, const char* to) {
  const std::wstring wfrom = widen_ascii(from), wto = widen_ascii(to);
  // The target first, as the rename itself looks at it first.
  const Result free = target_free(wfrom, wto);
  if (!free.ok()) return free;
  // Opened for nothing but DELETE, with every sharing allowed, the source
  // tells whether it is there and whether another program holds it so that
  // it cannot be renamed.
  HANDLE h =
      CreateFileW(wfrom.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure(GetLastError());
  // Files, folders and links are on a disk; anything else cannot be moved.
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type != FILE_TYPE_DISK) return {Fail::not_regular, static_cast<int>(ERROR_INVALID_PARAMETER)};
  return folder_takes_changes();
}

bool list_folder(const std::function<void(std::string_view name)>& each) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(L"*", &fd);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  std::string name;
  bool ok;
  for (;;) {
    if (narrow_ascii(fd.cFileName, name)) each(name);
    if (fd.cAlternateFileName[0] != L'\0' && narrow_ascii(fd.cAlternateFileName, name)) each(name);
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
  temp.clear();
  return INVALID_HANDLE_VALUE;
}

// What stands under `name` now, if anything, and whether it may be replaced.
Result may_replace(const wchar_t* name, bool& exists, DWORD& attrs) {
  DWORD err = 0;
  attrs = 0;
  exists = false;
  switch (look(name, attrs, err)) {
    case Entry::absent:
      return {};
    case Entry::unreadable:
      return {Fail::not_regular, static_cast<int>(err)};
    case Entry::failed:
      return failure(err);
    case Entry::present:
      break;
  }
  exists = true;
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return {Fail::not_regular, 0};
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return {Fail::folder, 0};
  if (attrs & FILE_ATTRIBUTE_DEVICE) return {Fail::not_regular, 0};
  // Opening a read-only file to write it is refused; replacing it would
  // drop the user's protection (as Wine does), so it is refused as well.
  if (attrs & FILE_ATTRIBUTE_READONLY) return failure(ERROR_ACCESS_DENIED);
  return {};
}

}  // namespace

Result check_replace(const char* name) {
  bool exists;
  DWORD attrs;
  const std::wstring wname = widen_ascii(name);
  const Result r = may_replace(wname.c_str(), exists, attrs);
  if (!r.ok()) return r;
  return folder_takes_changes();
}

// Until a network drive is told apart, no folder is taken for one.
bool folder_is_remote() { return false; }

// CreateFileW with CREATE_ALWAYS refuses (ERROR_ACCESS_DENIED) to overwrite
// a hidden or system file unless given the same attributes, and would leave
// a half-written file on a failed write; so the summary is written beside
// the old one and moved over it.
Result replace_text_file(const char* name, std::string_view text) {
  const std::wstring wname = widen_ascii(name);
  bool exists;
  DWORD old_attrs;
  Result r = may_replace(wname.c_str(), exists, old_attrs);
  if (!r.ok()) return r;

  std::wstring temp;
  DWORD err = 0;
  HANDLE h = create_temp_beside(wname, exists ? (old_attrs & kKeptAttributes) : 0, temp, err);
  if (h == INVALID_HANDLE_VALUE) return failure(err);

  const std::string crlf = win32::with_crlf(text);
  r = win32::write_handle(h, crlf.data(), crlf.size());
  // On disk before it takes the old file's place, so that a crash cannot
  // leave an empty summary behind.
  if (r.ok() && !FlushFileBuffers(h)) r = failure(GetLastError());
  if (!CloseHandle(h) && r.ok()) r = failure(GetLastError());
  if (r.ok() && !MoveFileExW(temp.c_str(), wname.c_str(), exists ? MOVEFILE_REPLACE_EXISTING : 0))
    r = failure(GetLastError());
  if (!r.ok()) DeleteFileW(temp.c_str());
  return r;
}

}  // namespace sys
}  // namespace renumber
