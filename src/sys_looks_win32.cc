// Windows: what a look at the current folder sees, changing nothing. The dry
// run foresees each change with these looks alone, and the real run makes
// them first where a change itself would not tell.
#include <string>

#include "sys_folder.h"
#include "sys_win32.h"

namespace renumber {
namespace sys {

using win32::calls;
using win32::failure;

namespace {

enum class Entry { absent, present, unreadable, failed };

// What stands under a name, found without opening it. FindFirstFileW sees
// what GetFileAttributesW cannot: under Wine, a symlink that dangles or
// loops is reported as missing by every call that follows it, while a
// search for its name still finds an entry it cannot describe
// (ERROR_NO_MORE_FILES). On Windows such a link is a reparse point, which is
// found like any file.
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

// Whether the folder takes new names. Windows checks the folder's rights,
// and a write-protected medium, when the folder is opened for adding a file.
// Wine grants that open to anyone and leaves the rights to the Unix mode,
// which it shows as the read-only attribute when nobody may write; on
// Windows that attribute means nothing for a folder. What neither shows (a
// read-only mount under Wine) only the change itself can tell.
Result folder_takes_changes() {
  static const Result answer = [] {
    HANDLE h = CreateFileW(L".", FILE_ADD_FILE, win32::kEveryShare, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failure(GetLastError());
    CloseHandle(h);
    const DWORD attrs = GetFileAttributesW(L".");
    if (win32::under_wine() && attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
      return failure(ERROR_ACCESS_DENIED);
    return Result{};
  }();
  return answer;
}

// Whether the folder's volume has space left for the summary: none when it
// gives this user no free bytes (a quota or a full disk alike). A volume
// that counts no size at all, or that cannot be asked, sets no limit here.
Result space_left() {
  ULARGE_INTEGER for_caller{}, total{}, free{};
  if (!calls.disk_free(L".", &for_caller, &total, &free)) return {};
  if (total.QuadPart != 0 && for_caller.QuadPart == 0) return failure(ERROR_DISK_FULL);
  return {};
}

}  // namespace

// Windows' rename opens the target's folder to add a name to it before it
// renames anything, so a program that holds the folder open without
// sharing writing refuses every rename and the summary's move alike; the
// look opens it so too, for adding a file, and stands in the way of no one
// else. Such a holder is waited for as a held file is, from the run's
// budget. What else the open meets, the folder's rights, each change's
// look tells.
Result folder_open_to_changes(HeldWaits& waits) {
  for (int attempt = 1;; ++attempt) {
    const HANDLE h = CreateFileW(L".", FILE_ADD_FILE, win32::kEveryShare, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return {};
    }
    const DWORD err = GetLastError();
    if (err != ERROR_SHARING_VIOLATION) return {};
    if (!win32::wait_for_held(waits, attempt)) return failure(err);
  }
}

// Whether the target's name is free; a taken name refuses the rename, unless
// the source is missing, which is the better reason, as the POSIX build
// gives it. A search needs the right to list the folder: where that is
// withheld, or the search fails otherwise, it decides nothing, and
// MoveFileExW, which never replaces, does. The name's attributes, which need
// no list rights, then tell the dry run what MoveFileExW will find.
Result win32::target_free(const std::wstring& wfrom, const std::wstring& wto) {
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

// The source of a rename: opened for nothing but DELETE, with every sharing
// allowed, it tells whether it is there and whether another program holds
// it so that it cannot be renamed, which is waited for as the rename waits;
// files, folders and links are on a disk, and anything else cannot be
// moved. The target first, as the rename itself looks at it first.
Result foresee_rename(const char* from, const char* to, HeldWaits& waits) {
  const std::wstring wfrom = win32::widen_ascii(from), wto = win32::widen_ascii(to);
  Result free = win32::target_free(wfrom, wto);
  if (!free.ok()) return free;
  HANDLE h;
  for (int attempt = 1;; ++attempt) {
    h = CreateFileW(wfrom.c_str(), DELETE, win32::kEveryShare, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) break;
    const DWORD err = GetLastError();
    if (!win32::held_by_another(err) || !win32::wait_for_held(waits, attempt)) return failure(err);
  }
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  if (type != FILE_TYPE_DISK) return {Fail::not_regular, static_cast<int>(ERROR_INVALID_PARAMETER)};
  return folder_takes_changes();
}

namespace {

// Whether `name` is a file on a disk: under Wine a FIFO is found and opened
// like a file, and only its type tells.
bool on_disk(const wchar_t* name) {
  DWORD type;
  // Where it cannot be opened, what it is, the opens after this tell.
  return !win32::file_type(name, type) || type == FILE_TYPE_DISK;
}

// Whether another program holds `name` open, so that nothing can be moved
// over it: with data access it refuses an open for DELETE that shares
// neither reading nor writing (ERROR_SHARING_VIOLATION), whatever sharing
// it allows itself, which a read-only file or an access list never gives.
// Such a holder usually lets go soon, so the look waits for it as a rename
// waits for a held source, from the same budget. The look shares deleting,
// all it can share and still see a reader or a writer: for the instant it
// is open, another program may still open the file to rename or delete it,
// as another run's look does. One that holds no data access stands in the
// way of no look, and only the move meets it.
Result not_held(const wchar_t* name, HeldWaits& waits) {
  for (int attempt = 1;; ++attempt) {
    HANDLE h = CreateFileW(name, DELETE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return {};
    }
    const DWORD err = GetLastError();
    if (!win32::held_by_another(err) || !win32::wait_for_held(waits, attempt)) return failure(err);
  }
}

}  // namespace

bool win32::file_type(const wchar_t* name, DWORD& type) {
  const HANDLE h = CreateFileW(name, FILE_READ_ATTRIBUTES, win32::kEveryShare, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  type = GetFileType(h);
  CloseHandle(h);
  return true;
}

bool win32::open_elsewhere(const wchar_t* name) {
  const DWORD attrs = GetFileAttributesW(name);
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_READONLY)) return false;
  HANDLE h = CreateFileW(name, DELETE, win32::kEveryShare, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

// What stands under the summary's name, and whether it may be replaced: a
// link, a folder or a device (a FIFO, under Wine) is not a file to replace;
// a read-only file is refused, as opening it to write would be, and
// replacing it would drop the user's protection (as Wine does); a held one
// is waited for.
Result win32::may_replace(const wchar_t* name, HeldWaits& waits, bool& exists, DWORD& attrs) {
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
  if ((attrs & FILE_ATTRIBUTE_DEVICE) || !on_disk(name)) return {Fail::not_regular, 0};
  if (attrs & FILE_ATTRIBUTE_READONLY) return failure(ERROR_ACCESS_DENIED);
  return not_held(name, waits);
}

// Looks at the summary as replace_text_file would meet it, at the folder
// that takes its temporary file, and at the space that file's text needs.
Result foresee_replace(const char* name, HeldWaits& waits) {
  bool exists;
  DWORD attrs;
  const std::wstring wname = win32::widen_ascii(name);
  Result r = win32::may_replace(wname.c_str(), waits, exists, attrs);
  if (!r.ok()) return r;
  r = folder_takes_changes();
  if (!r.ok()) return r;
  return space_left();
}

// Whether the folder is on a network drive, whose server decides each change
// on its own, past anything these looks can see.
bool folder_is_remote() {
  wchar_t root[MAX_PATH + 1];
  // Without the volume's path, the root of the current folder's drive.
  const bool found = GetVolumePathNameW(L".", root, MAX_PATH + 1);
  return calls.drive_type(found ? root : nullptr) == DRIVE_REMOTE;
}

}  // namespace sys
}  // namespace renumber
