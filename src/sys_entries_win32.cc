// Windows: what --check asks of an entry beyond the listing.
#include <algorithm>

#include "sys_entries.h"
#include "sys_win32.h"

namespace renumber {
namespace sys {

namespace {

// `name` opened for nothing but its attributes; `flags` says whether a
// symlink is followed.
HANDLE open_entry(const char* name, DWORD flags) {
  // Access 0 is enough to query attributes, and without FILE_FLAG_BACKUP_SEMANTICS a folder could
  // not be opened at all.
  return CreateFileW(win32::widen_ascii(name).c_str(), 0, win32::kEveryShare, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// False when either the open or the query fails; `info` is then not to be read.
bool info_of(const char* name, DWORD flags, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE h = open_entry(name, flags);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace

std::optional<EntryType> followed_type(const char* name) {
  BY_HANDLE_FILE_INFORMATION info;
  // With no reparse flag the open goes through a symlink to its target, so a dangling one fails
  // here.
  if (!info_of(name, 0, info)) return std::nullopt;
  // Whatever is not a directory counts as a file; EntryType::other is not told apart here.
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryType::folder : EntryType::file;
}

bool same_file(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  // Both opens stop at a symlink itself. A file index is unique only within its volume and comes
  // in two 32-bit halves, so all three fields must agree.
  return info_of(a, FILE_FLAG_OPEN_REPARSE_POINT, ia) && info_of(b, FILE_FLAG_OPEN_REPARSE_POINT, ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

Result read_start(const char* name, std::string& text, std::size_t limit) {
  text.clear();
  // Without FILE_FLAG_BACKUP_SEMANTICS, a folder is refused at this open.
  const HANDLE h = CreateFileW(win32::widen_ascii(name).c_str(), GENERIC_READ, win32::kEveryShare, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::failure(GetLastError());
  Result r;
  char buf[4096];
  while (text.size() < limit) {
    DWORD n = 0;
    // Never above 4096, so the cast to DWORD loses nothing, however large `limit` is.
    const DWORD want = static_cast<DWORD>(std::min(sizeof buf, limit - text.size()));
    if (!ReadFile(h, buf, want, &n, nullptr)) {
      // Taken before CloseHandle, which may change the last error; `text` keeps what was read so
      // far.
      r = win32::failure(GetLastError());
      break;
    }
    // A read that succeeds with no bytes is the end of the file.
    if (n == 0) break;
    text.append(buf, n);
  }
  CloseHandle(h);
  return r;
}

const char* remove_command() { return "del"; }

}  // namespace sys
}  // namespace renumber
