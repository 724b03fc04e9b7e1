// POSIX: the looks, which foresee each rename and the summary for the dry
// run by asking, without changing anything, what the kernel would refuse.
// Where two refusals apply either may be told, and what no look can see (a
// disk that fills meanwhile, quotas, a server's own rules) is left to the
// real run.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(RENUMBER_HAVE_LINUX_STATFS)
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sys_folder.h"
#include "sys_posix.h"

namespace renumber {
namespace sys {

using posix::calls;
using posix::failure;
using posix::same_file;

namespace {

// Whether user `me` may act on `st` as its owner could, as root may.
bool overrides_owner(uid_t me, const struct stat& st) {
  if (me != 0) return false;
  const posix::Powers& p = posix::my_powers();
  return p.fowner && (p.whole_system || (st.st_uid != p.overflow_uid && st.st_gid != p.overflow_gid));
}

// The flags of `name` itself, from statx with the symlink not followed:
// opening it instead would block on a FIFO, or fail on a file (or a folder)
// that the user may change but not read. A filesystem that reports no flags
// (bindfs) shows none.
struct Attributes {
  bool immutable_or_append_only = false;  // chattr +i or +a: no name in it, or of it, may change
  bool mount_known = false;               // whether the system says if it is a mount root
  bool mount_root = false;
};

Attributes attributes(const char* name) {
  Attributes a;
#if defined(RENUMBER_HAVE_STATX)
  struct statx sx;
  if (calls.statx(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0) return a;
  a.immutable_or_append_only =
      (sx.stx_attributes & sx.stx_attributes_mask & (posix::statx_immutable | posix::statx_append)) != 0;
  a.mount_known = (sx.stx_attributes_mask & posix::statx_mount_root) != 0;
  a.mount_root = a.mount_known && (sx.stx_attributes & posix::statx_mount_root) != 0;
#else
  (void)name;
#endif
  return a;
}

// The sticky rule: in a sticky folder (`dir`) only the owner of an entry, or
// of the folder, or root, may take the entry's name away.
bool sticky_refuses(const struct stat& dir, const struct stat& entry) {
  if (!(dir.st_mode & S_ISVTX)) return false;
  const uid_t me = posix::my_euid();
  return entry.st_uid != me && dir.st_uid != me && !overrides_owner(me, entry);
}

// The current folder, as the dry run sees it once.
struct FolderSeen {
  struct stat st {};
  Result writable;                        // whether the user may write it (faccessat)
  bool read_only = false;                 // the mount (statvfs)
  bool immutable_or_append_only = false;  // chattr +i or +a, as statx tells it
  // No free space: no free inodes, or no free blocks for this user. Root
  // finding only the blocks kept for it is not told: whether ext4 lets it
  // have them is not to be seen.
  bool full = false;
  bool no_inodes = false;
  // tmpfs counts every name of a file against its inodes, so that a link
  // needs a free one.
  bool names_take_inodes = false;
  // Whether the run can take the folder's lock, which needs the folder
  // opened for reading.
  bool lockable = true;
};

// Whether the folder's filesystem keeps blocks and inodes back for root, as
// ext2, ext3 and ext4 do: only there may root go past what users have.
// btrfs and xfs keep none, and a full one is full for root too.
bool keeps_root_reserve() {
#if defined(RENUMBER_HAVE_LINUX_STATFS)
  struct statfs fs;
  return calls.statfs(".", &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC;
#else
  return false;
#endif
}

FolderSeen see_folder() {
  FolderSeen f;
  if (calls.lstat(".", &f.st) != 0) f.writable = failure(errno);
  // A folder removed while a shell stands in it has no name left, and
  // nothing can be made in it.
  if (f.writable.ok() && f.st.st_nlink == 0) f.writable = failure(ENOENT);
  if (f.writable.ok() && calls.faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0)
    f.writable = failure(errno);
  f.immutable_or_append_only = attributes(".").immutable_or_append_only;
  f.lockable = calls.faccessat(AT_FDCWD, ".", R_OK, AT_EACCESS) == 0;
  struct statvfs vfs;
  if (calls.statvfs(".", &vfs) == 0) {
    f.read_only = (vfs.f_flag & ST_RDONLY) != 0;
    // A filesystem that counts none at all (f_blocks or f_files 0) sets no
    // limit here. What ext2/3/4 keep back from users is root's, and that of
    // a holder of CAP_SYS_RESOURCE; /proc is read only where that matters.
    bool reserve = false;
    if (((vfs.f_blocks != 0 && vfs.f_bavail == 0) || (vfs.f_files != 0 && vfs.f_favail == 0)) &&
        keeps_root_reserve()) {
      const posix::Powers& p = posix::my_powers();
      reserve = p.whole_system && (posix::my_euid() == 0 || p.sys_resource);
    }
    f.no_inodes = vfs.f_files != 0 && (reserve ? vfs.f_ffree : vfs.f_favail) == 0;
    f.full = f.no_inodes || (vfs.f_blocks != 0 && (vfs.f_bfree == 0 || (!reserve && vfs.f_bavail == 0)));
  }
#if defined(RENUMBER_HAVE_LINUX_STATFS)
  struct statfs fs;
  f.names_take_inodes = calls.statfs(".", &fs) == 0 && fs.f_type == TMPFS_MAGIC;
#endif
  return f;
}

// Something mounted on the entry `name`: statx says so where it can;
// elsewhere a device other than the folder's is the sign (blind to a bind
// mount from the same filesystem).
bool mounted_on(const FolderSeen& f, const struct stat& entry, const Attributes& a) {
  if (a.mount_known) return a.mount_root;
  return entry.st_dev != f.st.st_dev && !S_ISLNK(entry.st_mode);
}

// Whether renames go down the link fallback: where the kernel has a
// no-replace rename, the dry run takes it that the mount understands it.
bool uses_link_fallback() { return calls.rename_exclusive == nullptr; }

Result rename_refusal(const FolderSeen& f, const char* from, const char* to) {
  // The source and the target; a target that is the source under a second
  // name is a rename cut in two, which the real run finishes.
  struct stat a, b;
  if (calls.lstat(from, &a) != 0) return failure(errno);
  bool half_done = false;
  if (calls.lstat(to, &b) == 0) {
    half_done = same_file(a, b) && !S_ISDIR(a.st_mode);
    if (!half_done) return failure(EEXIST);
  } else if (errno != ENOENT) {
    return failure(errno);
  }
  if (f.read_only) return failure(EROFS);
  if (!f.writable.ok()) return f.writable;
  if (sticky_refuses(f.st, a)) return failure(EPERM);
  const Attributes at = attributes(from);
  if (at.immutable_or_append_only || f.immutable_or_append_only) return failure(EPERM);
  // Only the lock's holder drops a name of a file that has two.
  if (half_done && !f.lockable) return {Fail::cut_in_two, 0};
  // The link fallback's own refusals: link() cannot reach across mounts,
  // and on tmpfs a link needs a free inode. A link that the kernel's
  // protection refuses, and any link to a folder, leaves a look and a plain
  // rename, which only the lock's holder does.
  if (uses_link_fallback() && !half_done) {
    if (mounted_on(f, a, at)) return failure(EXDEV);
    if ((S_ISDIR(a.st_mode) || posix::looks::link_protected(from, a)) && !f.lockable)
      return {Fail::needs_lock, 0};
    if (f.no_inodes && f.names_take_inodes) return failure(ENOSPC);
  }
  if (mounted_on(f, a, at)) return failure(EBUSY);
  return {};
}

// What would refuse the summary's replacement (a new file made in the
// folder, then renamed over `name`, found as `old` if it exists), found by
// looking only.
Result replace_refusal(const FolderSeen& f, const char* name, const struct stat* old) {
  if (f.read_only) return failure(EROFS);
  if (!f.writable.ok()) return f.writable;
  if (f.full) return failure(ENOSPC);
  if (f.immutable_or_append_only) return failure(EPERM);
  if (old) {
    const Attributes a = attributes(name);
    if (a.immutable_or_append_only || sticky_refuses(f.st, *old)) return failure(EPERM);
    if (mounted_on(f, *old, a)) return failure(EBUSY);
  }
  return {};
}

}  // namespace

namespace posix {
namespace looks {

// The kernel's hard-link protection (fs.protected_hardlinks) refuses a user
// who is not root and does not own the source, unless the source is a
// regular file without set-ID bits that the user may read and write.
bool link_protected(const char* from, const struct stat& st) {
  if (!posix::learned.protected_hardlinks) posix::learned.protected_hardlinks = calls.protected_hardlinks();
  if (*posix::learned.protected_hardlinks != 1) return false;
  const uid_t me = my_euid();
  if (st.st_uid == me || overrides_owner(me, st)) return false;
  const bool set_id = (st.st_mode & S_ISUID) || (st.st_mode & (S_ISGID | S_IXGRP)) == (S_ISGID | S_IXGRP);
  const bool safe =
      S_ISREG(st.st_mode) && !set_id && calls.faccessat(AT_FDCWD, from, R_OK | W_OK, AT_EACCESS) == 0;
  return !safe;
}

bool immutable_or_append_only(const char* name) { return attributes(name).immutable_or_append_only; }

Result foresee_rename_afresh(const char* from, const char* to) {
  return rename_refusal(see_folder(), from, to);
}

namespace {

FolderFacts read_folder_facts() {
  FolderFacts f;
#if defined(RENUMBER_HAVE_STATX)
  // The folder's owner, mode and flags in one call.
  struct statx sx;
  if (calls.statx(AT_FDCWD, ".", AT_SYMLINK_NOFOLLOW, STATX_MODE | STATX_UID, &sx) != 0) return f;
  f.immutable_or_append_only =
      (sx.stx_attributes & sx.stx_attributes_mask & (posix::statx_immutable | posix::statx_append)) != 0;
  f.sticky = (sx.stx_mode & S_ISVTX) != 0;
  f.owner = sx.stx_uid;
#else
  struct stat dir;
  if (calls.lstat(".", &dir) != 0) return f;
  f.sticky = (dir.st_mode & S_ISVTX) != 0;
  f.owner = dir.st_uid;
#endif
  return f;
}

}  // namespace

Result unlink_refused(const char* from) {
  if (!learned.folder) learned.folder = read_folder_facts();
  const FolderFacts& f = *learned.folder;
  if (f.immutable_or_append_only) return failure(EPERM);
  if (!f.sticky) return {};
  struct stat dir {
  }, source;
  dir.st_mode = S_ISVTX;
  dir.st_uid = f.owner;
  if (calls.lstat(from, &source) != 0) return failure(errno);
  if (sticky_refuses(dir, source)) return failure(EPERM);
  return {};
}

}  // namespace looks
}  // namespace posix

// A dry run changes nothing, so the folder stays as it was first seen: it is
// looked at once, not again for every file.
Result foresee_rename(const char* from, const char* to, HeldWaits&) {
  static const FolderSeen f = see_folder();
  return rename_refusal(f, from, to);
}

Result foresee_replace(const char* name, HeldWaits&) {
  struct stat st;
  bool exists;
  Result r = posix::may_replace(name, st, exists);
  if (r.ok()) r = replace_refusal(see_folder(), name, exists ? &st : nullptr);
  return r;
}

Result folder_open_to_changes(HeldWaits&) { return {}; }

// A folder on a filesystem whose server decides for itself (FUSE, NFS, SMB,
// 9p) may refuse what every look allows.
bool folder_is_remote() {
#if defined(RENUMBER_HAVE_LINUX_STATFS)
  struct statfs fs;
  if (calls.statfs(".", &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL) {
    case 0x65735546UL:  // FUSE, fuseblk too
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x01021997UL:  // 9p
      return true;
    default:
      return false;
  }
#else
  return false;
#endif
}

namespace posix {

namespace {

// The capabilities' bits in CapEff, as Linux numbers them.
constexpr int CAP_FOWNER = 3;         // other users' files, the sticky rule
constexpr int CAP_SYS_RESOURCE = 24;  // the blocks kept back for root

}  // namespace

Learned learned;

uid_t my_euid() {
  if (!learned.euid) learned.euid = calls.geteuid();
  return *learned.euid;
}

const Powers& my_powers() {
  if (!learned.powers) learned.powers = powers();
  return *learned.powers;
}

Powers powers() {
  Powers p;
  const std::string status = calls.read_system_file("/proc/self/status");
  const std::size_t at = status.find("\nCapEff:");
  if (at == std::string::npos) return p;
  const unsigned long long caps = std::strtoull(status.c_str() + at + 8, nullptr, 16);
  p.fowner = (caps >> CAP_FOWNER) & 1;
  p.sys_resource = (caps >> CAP_SYS_RESOURCE) & 1;
  // The first namespace maps all 2^32 ids onto themselves in one line.
  unsigned long long inside = 1, outside = 1, count = 0;
  std::sscanf(calls.read_system_file("/proc/self/uid_map").c_str(), "%llu %llu %llu", &inside, &outside,
              &count);
  p.whole_system = inside == 0 && outside == 0 && count == 4294967295ULL;
  p.overflow_uid =
      static_cast<uid_t>(std::atoi(calls.read_system_file("/proc/sys/kernel/overflowuid").c_str()));
  p.overflow_gid =
      static_cast<gid_t>(std::atoi(calls.read_system_file("/proc/sys/kernel/overflowgid").c_str()));
  return p;
}

}  // namespace posix

}  // namespace sys
}  // namespace renumber
