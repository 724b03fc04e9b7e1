// POSIX: the current folder. The no-replace rename is the kernel's own where
// it has one (found by CMake), and otherwise link and unlink, then a check
// and a plain rename where hard links are refused too; beside it the looks
// that foresee each change, the listing and the summary's replacement.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2, renamex_np
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(RENUMBER_HAVE_FS_IOC_GETFLAGS)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#if defined(RENUMBER_HAVE_LINUX_STATFS)
#include <linux/magic.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#endif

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

constexpr Calls real_calls = {kernel_rename_exclusive,  ::link,    ::unlink,    ::rename, ::lstat, ::readdir,
                              read_protected_hardlinks, ::geteuid, ::faccessat, ::write,  ::fsync};
Calls calls = real_calls;

}  // namespace posix

using posix::calls;
using posix::failure;
using posix::read_small_file;

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the kernel answers, found by looking and changing nothing: the one
// place that knows the kernel's rules, for the dry run and for the link
// fallback's reading of EPERM. Each check comes in the order the kernel makes
// it, so that where several would fail, the first one the kernel meets is
// the one told.
namespace kernel {

// Root's powers as the kernel weighs them. They count only where the process
// holds them: root with capabilities dropped, or the root of a user
// namespace (a rootless container), holds fewer; and a namespace's root has
// none over the files of users it does not map, which show as the overflow
// ids. Linux tells all of this in /proc; elsewhere root is taken to hold
// every power.
struct Powers {
  bool fowner = true;        // CAP_FOWNER: other users' files, the sticky rule
  bool sys_resource = true;  // CAP_SYS_RESOURCE: the blocks kept for root
  bool whole_system = true;  // the first user namespace, which maps every id
  uid_t overflow_uid = 65534;
  gid_t overflow_gid = 65534;
};

Powers read_powers() {
  Powers p;
  const std::string status = read_small_file("/proc/self/status");
  const std::size_t at = status.find("\nCapEff:");
  if (at == std::string::npos) return p;
  const unsigned long long caps = std::strtoull(status.c_str() + at + 8, nullptr, 16);
  p.fowner = (caps >> 3) & 1;         // CAP_FOWNER
  p.sys_resource = (caps >> 24) & 1;  // CAP_SYS_RESOURCE
  // The first namespace maps all 2^32 ids onto themselves in one line.
  unsigned long long inside = 1, outside = 1, count = 0;
  const std::string map = read_small_file("/proc/self/uid_map");
  std::sscanf(map.c_str(), "%llu %llu %llu", &inside, &outside, &count);
  p.whole_system = inside == 0 && outside == 0 && count == 4294967295ULL;
  p.overflow_uid = static_cast<uid_t>(std::atoi(read_small_file("/proc/sys/kernel/overflowuid").c_str()));
  p.overflow_gid = static_cast<gid_t>(std::atoi(read_small_file("/proc/sys/kernel/overflowgid").c_str()));
  return p;
}

const Powers& powers() {
  static const Powers p = read_powers();
  return p;
}

// Whether user `me` may act on `st` as its owner could, as root may.
bool overrides_owner(uid_t me, const struct stat& st) {
  if (me != 0) return false;
  const Powers& p = powers();
  if (!p.fowner) return false;
  return p.whole_system || (st.st_uid != p.overflow_uid && st.st_gid != p.overflow_gid);
}

// Whether the kernel's hard-link protection (fs.protected_hardlinks) is what
// refuses to link `from`: on, for a user who is not root and does not own
// the source, unless the source is a regular file without set-ID bits that
// the user may both read and write. A refusal it does not explain means a
// filesystem without hard links (FAT). A probe file would leave a stray name
// if the run were killed, and statfs calls every FUSE mount the same, so
// neither can tell the two apart.
bool link_protected(const char* from) {
  if (calls.protected_hardlinks() != 1) return false;
  const uid_t me = calls.geteuid();
  struct stat st;
  if (calls.lstat(from, &st) != 0 || st.st_uid == me || overrides_owner(me, st)) return false;
  const bool set_id = (st.st_mode & S_ISUID) || (st.st_mode & (S_ISGID | S_IXGRP)) == (S_ISGID | S_IXGRP);
  const bool safe =
      S_ISREG(st.st_mode) && !set_id && calls.faccessat(AT_FDCWD, from, R_OK | W_OK, AT_EACCESS) == 0;
  return !safe;
}

// What statx tells of `name` itself, a symlink not followed. Opening the file
// for its flags instead would block on a FIFO, follow a symlink, or fail on a
// file that can be renamed but not read.
struct Attributes {
  bool locked = false;       // immutable or append-only
  bool mount_known = false;  // whether the system says if it is a mount root
  bool mount_root = false;
};

Attributes attributes(const char* name) {
  Attributes a;
#if defined(RENUMBER_HAVE_STATX)
  struct statx sx;
  if (::statx(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0) return a;
  a.locked = (sx.stx_attributes & sx.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0;
  a.mount_known = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
  a.mount_root = a.mount_known && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  (void)name;
#endif
  return a;
}

// The current folder as every change to it meets it.
struct Folder {
  bool read_only = false;
  bool no_blocks = false;  // no free blocks for this user
  bool no_inodes = false;  // no free inodes for this user
  // tmpfs counts every name of a file against its inodes, so that a link
  // needs a free one.
  bool names_take_inodes = false;
  bool locked = false;  // immutable or append-only: no name may leave it
  struct stat st {};
  Result reach;  // whether the user may change its entries at all
};

// The free blocks root may use. ext4 keeps some back even from root, for
// its own metadata, and counts them as free all the same; it says how many
// under /sys/fs/ext4/<device>.
fsblkcnt_t root_free_blocks(const struct statvfs& vfs, bool ext4) {
#if defined(RENUMBER_HAVE_LINUX_STATFS)
  struct stat st;
  if (!ext4 || ::stat(".", &st) != 0) return vfs.f_bfree;
  const std::string dev =
      "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  std::string target(PATH_MAX - 1, '\0');  // a path under /sys/devices
  const ssize_t k = ::readlink(dev.c_str(), &target[0], target.size());
  if (k <= 0) return vfs.f_bfree;
  target.resize(static_cast<std::size_t>(k));
  const std::string name = target.substr(target.rfind('/') + 1);
  const std::string kept = read_small_file(("/sys/fs/ext4/" + name + "/reserved_clusters").c_str());
  const unsigned long long reserved = kept.empty() ? 0 : std::strtoull(kept.c_str(), nullptr, 10);
  return vfs.f_bfree > reserved ? vfs.f_bfree - reserved : 0;
#else
  (void)ext4;
  return vfs.f_bfree;
#endif
}

Folder folder() {
  Folder f;
  bool ext4 = false;
#if defined(RENUMBER_HAVE_LINUX_STATFS)
  struct statfs fs;
  if (::statfs(".", &fs) == 0) {
    f.names_take_inodes = fs.f_type == TMPFS_MAGIC;
    ext4 = fs.f_type == EXT4_SUPER_MAGIC;
  }
#endif
  struct statvfs vfs;
  if (::statvfs(".", &vfs) == 0) {
    f.read_only = (vfs.f_flag & ST_RDONLY) != 0;
    // Root may use the blocks and inodes kept in reserve. A filesystem that
    // counts none at all (f_blocks or f_files 0) sets no limit here.
    const bool root = ::geteuid() == 0 && powers().sys_resource && powers().whole_system;
    const auto blocks = root ? root_free_blocks(vfs, ext4) : vfs.f_bavail;
    const auto inodes = root ? vfs.f_ffree : vfs.f_favail;
    f.no_blocks = vfs.f_blocks != 0 && blocks == 0;
    f.no_inodes = vfs.f_files != 0 && inodes == 0;
  }
  if (::stat(".", &f.st) != 0) f.reach = failure(errno);
  if (f.reach.ok() && ::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0) f.reach = failure(errno);
#if defined(RENUMBER_HAVE_FS_IOC_GETFLAGS)
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    int flags = 0;
    f.locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    ::close(fd);
  }
#endif
  return f;
}

// In a sticky folder only the owner of an entry, or of the folder, or root,
// may rename or replace it.
bool sticky_refuses(const Folder& f, const struct stat& entry) {
  const uid_t me = ::geteuid();
  return (f.st.st_mode & S_ISVTX) && entry.st_uid != me && f.st.st_uid != me && !overrides_owner(me, entry);
}

// Something mounted on `name`: statx says so where it can; elsewhere a
// device other than the folder's is the sign (blind to a bind mount from
// the same filesystem).
bool mounted_on(const Folder& f, const struct stat& entry, const Attributes& a) {
  if (a.mount_known) return a.mount_root;
  return entry.st_dev != f.st.st_dev && !S_ISLNK(entry.st_mode);
}

// Whether the rename goes down the link fallback. Where the kernel has a
// no-replace rename, the dry run takes it that the mount understands it: on
// one that does not (FUSE, NFS), only trying would tell, and the real run
// then links instead.
bool links() { return calls.rename_exclusive == nullptr; }

Result rename(const Folder& f, const char* from, const char* to) {
  // The kernel's rename asks for a writable mount first; link() looks up
  // both names before it does.
  if (f.read_only && !links()) return failure(EROFS);
  struct stat a, b;
  if (::lstat(from, &a) != 0) return failure(errno);
  bool half_done = false;  // `to` is `from` under a second name
  if (::lstat(to, &b) == 0) {
    half_done = same_file(a, b) && !S_ISDIR(a.st_mode);
    if (!half_done) return failure(EEXIST);
  } else if (errno != ENOENT) {
    return failure(errno);
  }
  if (f.read_only) return failure(EROFS);
  const Attributes at = attributes(from);
  // link() cannot reach across mounts, and rename() cannot move one.
  if (links() && !half_done && mounted_on(f, a, at)) return failure(EXDEV);
  if (links() && !half_done && link_protected(from)) return failure(EPERM);
  if (!f.reach.ok()) return f.reach;
  // link() refuses an immutable or append-only source, and on tmpfs needs
  // room for one more name; the unlink after it has the rename's rules.
  if (links() && !half_done && at.locked) return failure(EPERM);
  if (links() && !half_done && f.no_inodes && f.names_take_inodes) return failure(ENOSPC);
  if (sticky_refuses(f, a)) return failure(EPERM);
  if (at.locked || f.locked) return failure(EPERM);
  if (mounted_on(f, a, at)) return failure(EBUSY);
  return {};
}

// The steps of replace_text_file after may_replace: a new file made in the
// folder and written, then renamed over `name` (`old`, if it exists).
Result replace(const char* name, const struct stat* old) {
  const Folder f = folder();
  if (f.read_only) return failure(EROFS);
  if (!f.reach.ok()) return f.reach;
  if (f.no_blocks || f.no_inodes) return failure(ENOSPC);
  if (old && sticky_refuses(f, *old)) return failure(EPERM);
  // The new file could be made, but could not leave its name for `name`.
  if (f.locked) return failure(EPERM);
  if (old && mounted_on(f, *old, attributes(name))) return failure(EBUSY);
  return {};
}

}  // namespace kernel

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
// kernel's protection, or too many links) is reported, and both names stay.
Result link_then_unlink(const char* from, const char* to) {
  struct stat linked;
  const bool known = calls.lstat(from, &linked) == 0;
  if (calls.link(from, to) != 0) {
    int err = errno;
    if (err == EEXIST) return finish_or_refuse(from, to);
    if (err == EPERM && !kernel::link_protected(from)) return check_then_rename(from, to);
    if (err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS) return check_then_rename(from, to);
    return failure(err);
  }
  if (calls.unlink(from) != 0) {
    int err = errno;
    if (err == ENOENT) {
      // Another run met the link, found one file under both names and
      // finished this rename. Done, if the new name is still that file;
      // whatever else stands there now is not this run's to remove.
      // A file made there since could have been given the freed inode
      // number: its size and time tell it apart as well.
      struct stat now;
      if (known && calls.lstat(to, &now) == 0 && same_file(linked, now) && now.st_size == linked.st_size &&
          now.st_mtime == linked.st_mtime)
        return {};
      return failure(err);
    }
    calls.unlink(to);  // the file must not end up under both names
    return failure(err);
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

Result check_rename(const char* from, const char* to) {
  // A dry run changes nothing, so the folder stays as it was first seen: it
  // is looked at once, not again for every file.
  static const kernel::Folder folder = kernel::folder();
  return kernel::rename(folder, from, to);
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

// What stands under `name` now, if anything, and whether it may be replaced:
// a file the user may not write to (read-only to them, or immutable or
// append-only) is left alone, as opening it to write would have been
// refused.
Result may_replace(const char* name, struct stat& st, bool& exists) {
  exists = ::lstat(name, &st) == 0;
  if (!exists) return errno == ENOENT ? Result{} : failure(errno);
  if (S_ISDIR(st.st_mode)) return {Fail::folder, EISDIR};
  if (!S_ISREG(st.st_mode)) return {Fail::not_regular, 0};
  if (::faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return failure(errno);
  if (kernel::attributes(name).locked) return failure(EPERM);
  return {};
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

Result check_replace(const char* name) {
  struct stat st;
  bool exists;
  Result r = may_replace(name, st, exists);
  if (r.ok()) r = kernel::replace(name, exists ? &st : nullptr);
  return r;
}

Result replace_text_file(const char* name, std::string_view text) {
  struct stat old;
  bool exists;
  Result r = may_replace(name, old, exists);
  if (!r.ok()) return r;
  // An append-only or immutable folder would keep the temporary file under
  // its name for good, as the rename over `name` and the unlink are refused;
  // what it is refused for is then said as the dry run says it.
  if (kernel::folder().locked) return kernel::replace(name, exists ? &old : nullptr);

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
  if (!r.ok()) {
    ::unlink(temp_name.c_str());
    return on_temp(r);
  }
  if (::rename(temp_name.c_str(), name) != 0) {
    r = failure(errno);
    ::unlink(temp_name.c_str());
    return r;
  }
  return sync_folder();
}

// Until the POSIX looks read the folder's filesystem.
bool folder_is_remote() { return false; }

}  // namespace sys
}  // namespace renumber
