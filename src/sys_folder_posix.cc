// POSIX: the current folder. The no-replace rename is the kernel's own where
// it has one (found by CMake), and otherwise link and unlink, then a check
// and a plain rename where hard links are refused too; beside it the listing
// and the summary's replacement. The looks are in sys_looks_posix.cc.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2, renamex_np
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <string>

#include "sys_folder.h"
#include "sys_posix.h"

namespace renumber {
namespace sys {

namespace posix {

namespace {

#if defined(RENUMBER_HAVE_RENAMEAT2)
int kernel_rename_exclusive(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
#elif defined(RENUMBER_HAVE_RENAMEX_NP)
int kernel_rename_exclusive(const char* from, const char* to) { return ::renamex_np(from, to, RENAME_EXCL); }
#else
constexpr int (*kernel_rename_exclusive)(const char*, const char*) = nullptr;
#endif

// A file of /proc or /sys, whole; empty where it cannot be read.
std::string read_small_file(const char* path) {
  std::string text;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  // Read to its end, so that any size of chunk does; one of a page takes
  // the files read here in a read or two.
  char chunk[4096];
  for (ssize_t k; (k = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(k));
  ::close(fd);
  return text;
}

// fs.protected_hardlinks of Linux; other systems have no such protection.
int read_protected_hardlinks() {
  return std::atoi(read_small_file("/proc/sys/fs/protected_hardlinks").c_str());
}

}  // namespace

constexpr Calls real_calls = {
    kernel_rename_exclusive,  ::link,    ::unlink,    ::rename, ::lstat, ::readdir,
    read_protected_hardlinks, ::geteuid, ::faccessat, ::write,  ::fsync, read_small_file};
Calls calls = real_calls;

}  // namespace posix

using posix::calls;
using posix::failure;

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// `to` exists already. If it is `from` under a second name, a rename was cut
// in two between its link and its unlink (or an NFS server answered a link
// it had already made): finishing it means dropping the old name.
Result finish_or_refuse(const char* from, const char* to) {
  struct stat a, b;
  if (calls.lstat(from, &a) == 0 && calls.lstat(to, &b) == 0 && same_file(a, b) && !S_ISDIR(a.st_mode)) {
    if (calls.unlink(from) != 0) return failure(errno);
    return {};
  }
  return failure(EEXIST);
}

// Filesystems without hard links (FAT answers EPERM) leave only a check
// followed by a plain rename; something could slip in between the two.
Result check_then_rename(const char* from, const char* to) {
  struct stat st;
  if (calls.lstat(from, &st) != 0) return failure(errno);
  if (calls.lstat(to, &st) == 0) return finish_or_refuse(from, to);
  if (errno != ENOENT) return failure(errno);
  if (calls.rename(from, to) != 0) return failure(errno);
  return {};
}

// link() refuses an existing target, which makes link + unlink a no-replace
// rename wherever the kernel's own is missing or not understood (NFS, many
// FUSE mounts). Only a filesystem without hard links at all leads on to the
// check and the plain rename: a link refused for this file alone (the
// kernel's protection, an immutable or append-only source, too many links)
// is reported, and the file keeps its name.
Result link_then_unlink(const char* from, const char* to) {
  struct stat source;
  if (calls.lstat(from, &source) != 0) return failure(errno);
  // A name that may not leave the folder would leave the file under both.
  Result refused = posix::looks::unlink_refused(source);
  if (!refused.ok()) return refused;
  if (calls.link(from, to) != 0) {
    int err = errno;
    if (err == EEXIST) return finish_or_refuse(from, to);
    if (err == EPERM && (posix::looks::link_protected(from) || posix::looks::locked(from)))
      return failure(err);
    if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS)
      return check_then_rename(from, to);
    return failure(err);
  }
  if (calls.unlink(from) != 0) {
    Result r = failure(errno);
    if (r.fail == Fail::missing) {
      // Another run met the link and dropped the old name: it finished this
      // rename if the file lost just that name, and so has the names it had
      // before the link. Otherwise the other run gave it a name of its own,
      // which it keeps; and what stands under `to` that is not the file
      // (made there since, perhaps with the freed inode number) is not this
      // run's to remove.
      struct stat now;
      if (calls.lstat(to, &now) != 0 || !same_file(source, now) || now.st_size != source.st_size ||
          now.st_mtime != source.st_mtime)
        return r;
      if (now.st_nlink == source.st_nlink) return {};
    }
    // The file must not end up under both names.
    if (calls.unlink(to) != 0) r.both_names = true;
    return r;
  }
  return {};
}

}  // namespace

Result rename_noreplace(const char* from, const char* to) {
  if (!calls.rename_exclusive) return link_then_unlink(from, to);
  if (calls.rename_exclusive(from, to) == 0) return {};
  int err = errno;
  if (err == EEXIST) return finish_or_refuse(from, to);
  if (err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP)
    return link_then_unlink(from, to);
  return failure(err);
}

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

namespace {

// Where the new text of `name` is written first, beside it, so that the
// rename into place stays within one folder and one filesystem: `name`, a
// dot, 8 hex digits and ".tmp", made afresh by this run (O_EXCL) so that no
// other run or user holds it. A run killed before the rename leaves it
// behind, and nothing but this run ever removes it.
std::string temp_name;

constexpr int kTempNameTries = 100;

std::uint32_t random_bits() {
  try {
    static std::random_device device;
    return device();
  } catch (const std::exception&) {
    // No source of randomness: a clash is then found by O_EXCL and retried.
    static std::uint32_t count;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<std::uint32_t>(now) ^ (static_cast<std::uint32_t>(getpid()) << 16) ^ ++count;
  }
}

std::string temp_beside(const char* name) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  const std::uint32_t bits = random_bits();
  std::string hex;
  for (int shift = 28; shift >= 0; shift -= 4) hex += kHexDigits[(bits >> shift) & 0xF];
  return std::string(name) + "." + hex + ".tmp";
}

// A rename is on disk only once the folder that holds the new name is: a
// crash could otherwise bring back the old file. A folder that cannot be
// opened for reading, or a filesystem that cannot sync one, has no way to
// ask for it.
Result sync_folder() {
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  Result r;
  if (calls.fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS)
    r = failure(errno);
  ::close(fd);
  return r;
}

}  // namespace

namespace posix {

// What stands under `name` now, if anything, and whether it may be replaced:
// a file the user may not write to is left alone, as opening it to write
// would have been refused.
Result may_replace(const char* name, struct stat& st, bool& exists) {
  exists = ::lstat(name, &st) == 0;
  if (!exists) return errno == ENOENT ? Result{} : failure(errno);
  if (S_ISDIR(st.st_mode)) return {Fail::folder, EISDIR};
  if (!S_ISREG(st.st_mode)) return {Fail::not_regular, 0};
  if (::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return failure(errno);
  return {};
}

}  // namespace posix

Result replace_text_file(const char* name, std::string_view text) {
  struct stat old;
  bool exists;
  Result r = posix::may_replace(name, old, exists);
  if (!r.ok()) return r;
  // An append-only or immutable folder would keep the temporary file under
  // its name for good, as the rename over `name` and the unlink are refused.
  if (posix::looks::locked(".")) return failure(EPERM);

  // A refusal by the folder or its filesystem (denied, read-only, full) is
  // the summary's, as the dry run says it too; a failure of the temporary
  // file itself (the device, a limit) names that file.
  auto on_temp = [](Result failed) {
    if (failed.fail == Fail::io || failed.fail == Fail::other) failed.entry = temp_name.c_str();
    return failed;
  };
  int fd = -1;
  for (int tries = 1; fd < 0; ++tries) {
    temp_name = temp_beside(name);
    fd = ::open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || tries == kTempNameTries)) return on_temp(failure(errno));
  }

  r = posix::write_all(fd, text);
  // The permissions, and nothing more: set-ID and sticky bits of a file
  // that someone else may have made would be handed to this run's user.
  if (r.ok() && exists && fchmod(fd, old.st_mode & 0777) != 0) r = failure(errno);
  // On disk before it takes the old file's place, so that a crash cannot
  // leave an empty summary behind.
  if (r.ok() && calls.fsync(fd) != 0) r = failure(errno);
  if (::close(fd) != 0 && r.ok()) r = failure(errno);
  // A temporary file that cannot be removed (where no look showed why) is
  // named, as it stays behind.
  if (!r.ok()) {
    r = on_temp(r);
    if (::unlink(temp_name.c_str()) != 0) r.entry = temp_name.c_str();
    return r;
  }
  if (::rename(temp_name.c_str(), name) != 0) {
    r = failure(errno);
    if (::unlink(temp_name.c_str()) != 0) r.entry = temp_name.c_str();
    return r;
  }
  return sync_folder();
}

}  // namespace sys
}  // namespace renumber
