// What the POSIX seam's files share: `calls`, the system calls that tests
// replace to drive each path and fault, and the helpers that one file
// defines and others use.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#if defined(RENUMBER_HAVE_LINUX_STATFS)
#include <sys/vfs.h>
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sys_result.h"

namespace renumber {
namespace sys {
namespace posix {

struct Calls {
  // The kernel's own no-replace rename (renameat2 with RENAME_NOREPLACE, or
  // renamex_np with RENAME_EXCL); null where the system has none.
  int (*rename_exclusive)(const char* from, const char* to);
  int (*link)(const char*, const char*);
  int (*unlink)(const char*);
  int (*rename)(const char*, const char*);
  int (*lstat)(const char*, struct stat*);
  struct dirent* (*readdir)(DIR*);
  // What the kernel's hard-link protection goes by when link() says EPERM:
  // fs.protected_hardlinks (0 where the system has no such setting), the
  // user, and whether the user may read and write the source.
  int (*protected_hardlinks)();
  uid_t (*geteuid)();
  int (*faccessat)(int dirfd, const char* name, int mode, int flags);
  // The summary's temporary file and the folder's sync; open stands for the
  // three-argument form of the variadic ::open.
  int (*open)(const char* name, int flags, mode_t mode);
  ssize_t (*write)(int, const void*, size_t);
  int (*fchmod)(int, mode_t);
  int (*fstat)(int, struct stat*);
  int (*fsync)(int);
  int (*close)(int);
  // The folder's lock: flock on the descriptor of ".", tried without
  // blocking every `ms` given to sleep_ms, for up to lock_wait_ms in all.
  int (*flock)(int fd, int operation);
  void (*sleep_ms)(int ms);
  int lock_wait_ms;
  // A file of /proc or /sys, whole; empty where it cannot be read. Root's
  // powers are read through it, so that a test can give them any value.
  std::string (*read_system_file)(const char* path);
  // What the looks read of a name and of its mount, so that a test can show
  // any flags, owner, mount or free space: statx, statvfs and Linux's statfs.
  // Set here, where the system has them.
#if defined(RENUMBER_HAVE_STATX)
  int (*statx)(int dirfd, const char* name, int flags, unsigned int mask, struct statx* sx) = ::statx;
#endif
  int (*statvfs)(const char*, struct statvfs*) = ::statvfs;
#if defined(RENUMBER_HAVE_LINUX_STATFS)
  int (*statfs)(const char*, struct statfs*) = ::statfs;
#endif
};

extern Calls calls;
extern const Calls real_calls;

#if defined(RENUMBER_HAVE_STATX)
// The flags of statx that these headers know, each 0 where they lack it, so
// that older headers lose only the look that needs it.
#if defined(RENUMBER_HAVE_STATX_ATTR_IMMUTABLE)
constexpr std::uint64_t statx_immutable = STATX_ATTR_IMMUTABLE;
#else
constexpr std::uint64_t statx_immutable = 0;
#endif
#if defined(RENUMBER_HAVE_STATX_ATTR_APPEND)
constexpr std::uint64_t statx_append = STATX_ATTR_APPEND;
#else
constexpr std::uint64_t statx_append = 0;
#endif
#if defined(RENUMBER_HAVE_STATX_ATTR_MOUNT_ROOT)
constexpr std::uint64_t statx_mount_root = STATX_ATTR_MOUNT_ROOT;
#else
constexpr std::uint64_t statx_mount_root = 0;
#endif
#endif

// Whether `a` and `b` are one file: the same device and number.
inline bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The kind of failure errno `err` is (sys_errors_posix.cc).
Result failure(int err);

// Writes all of `bytes` to `fd`, waiting where the descriptor is
// non-blocking (sys_streams_posix.cc); the summary is written by it too.
Result write_all(int fd, std::string_view bytes);

// Root's powers, which count only where the process holds them: root with
// capabilities dropped holds fewer, and the root of a user namespace has
// none over the files of users it does not map (shown as the overflow ids).
// Linux tells them in /proc; elsewhere root holds every power.
struct Powers {
  bool fowner = true;
  bool sys_resource = true;
  bool whole_system = true;  // the first user namespace, which maps every id
  uid_t overflow_uid = 65534;
  gid_t overflow_gid = 65534;
};

// What this process holds of them (sys_looks_posix.cc).
Powers powers();

// The facts of the current folder that the link fallback goes by.
struct FolderFacts {
  bool immutable_or_append_only = false;  // chattr +i or +a: no name in it may change
  bool sticky = false;
  uid_t owner = 0;
};

// What a run learns of its folder once and keeps, as the folder's
// filesystem does not change while it runs: each refusal that tells the way
// it renames, and what is read of the system. Tests forget it between their
// cases (learned = {}).
struct Learned {
  bool kernel_rename_refused = false;  // renameat2's flag is not understood: link and unlink
  bool no_links = false;               // no hard links either: a look and a plain rename
  std::optional<int> protected_hardlinks;
  std::optional<uid_t> euid;
  std::optional<Powers> powers;
  std::optional<FolderFacts> folder;
};

extern Learned learned;

// Through `learned`: read at the first asking, then kept.
uid_t my_euid();
const Powers& my_powers();

// The looks that the real run asks too (sys_looks_posix.cc).
namespace looks {

// Whether the kernel's hard-link protection refuses to link `st`, found
// under `from`.
bool link_protected(const char* from, const struct stat& st);

// Whether `name` itself (the folder: ".") is immutable or append-only, as
// statx tells it; a filesystem that reports no flags shows none.
bool immutable_or_append_only(const char* name);

// What would refuse to take the name `from` out of the folder, which the
// link fallback asks before it links: an immutable or append-only folder, or the sticky rule.
// The folder is read once a run; `from` only where the folder is sticky.
Result unlink_refused(const char* from);

// What foresee_rename(from, to) answers with the folder looked at now: the
// dry run looks at it once, and a test changes it between its cases.
Result foresee_rename_afresh(const char* from, const char* to);

}  // namespace looks

// Whether the summary may replace what stands under `name` (found as `st`,
// if `exists`): the replacement's own rule, which the dry run applies too
// (sys_folder_posix.cc).
Result may_replace(const char* name, struct stat& st, bool& exists);

}  // namespace posix
}  // namespace sys
}  // namespace renumber
