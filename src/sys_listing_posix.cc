// POSIX: the listing of the current folder, with each entry's type, and how
// its names compare.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "sys_folder.h"
#include "sys_posix.h"

namespace renumber {
namespace sys {

using posix::calls;

namespace {

EntryType type_of_mode(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::file;
  if (S_ISDIR(mode)) return EntryType::folder;
  if (S_ISLNK(mode)) return EntryType::symlink;
  return EntryType::other;
}

// The listing's type, or where it gives none, the entry's own by one lstat;
// an entry gone since it was listed is taken as a file, as a rename would.
EntryType type_of(const struct dirent& e) {
  switch (e.d_type) {
    case DT_REG:
      return EntryType::file;
    case DT_DIR:
      return EntryType::folder;
    case DT_LNK:
      return EntryType::symlink;
    case DT_UNKNOWN: {
      struct stat st;
      return calls.lstat(e.d_name, &st) == 0 ? type_of_mode(st.st_mode) : EntryType::file;
    }
    default:
      return EntryType::other;
  }
}

}  // namespace

bool list_folder(const std::function<void(const ListedEntry& entry)>& each) {
  DIR* d = opendir(".");
  if (!d) return false;
  bool ok = true;
  for (;;) {
    errno = 0;  // readdir tells its end from a failure only through errno
    struct dirent* e = calls.readdir(d);
    if (!e) {
      ok = errno == 0;
      break;
    }
    each({e->d_name, type_of(*e), static_cast<std::uint64_t>(e->d_ino)});
  }
  closedir(d);
  return ok;
}

bool same_name(std::string_view listed, std::string_view name) { return listed == name; }

}  // namespace sys
}  // namespace renumber
