// Windows: the listing of the current folder, with each entry's type, and
// how its names compare.
#include <string>

#include "ascii.h"
#include "sys_folder.h"
#include "sys_win32.h"

namespace renumber {
namespace sys {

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
  for (std::size_t i = 0; i < name.size(); ++i)
    if (ascii_lower(listed[i]) != ascii_lower(name[i])) return false;
  return true;
}

}  // namespace sys
}  // namespace renumber
