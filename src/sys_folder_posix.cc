// POSIX: what the program does to the current folder: the system calls
// that the tests replace, the no-replace rename with its link fallback, the
// listing, what --check asks of an entry, and the summary replaced whole.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2, renamex_np
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sys_folder.h"
#include "sys_interrupt.h"
#include "sys_posix.h"
#include "sys_temp_name.h"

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

int open_file(const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); }

// Ends early where an interrupt comes.
void sleep_for_ms(int ms) { wait_unless_interrupted(static_cast<unsigned>(ms)); }

// How long a run waits for another program to let go of the folder's lock:
// time enough for another run of 100,000 files on a FUSE mount.
constexpr int kLockWaitMs = 30000;

// Each field by name, so that two calls of one type cannot swap places.
constexpr Calls real() {
  Calls c{};
  c.rename_exclusive = kernel_rename_exclusive;
  c.link = ::link;
  c.unlink = ::unlink;
  c.rename = ::rename;
  c.lstat = ::lstat;
  c.readdir = ::readdir;
  c.protected_hardlinks = read_protected_hardlinks;
  c.geteuid = ::geteuid;
  c.faccessat = ::faccessat;
  c.open = open_file;
  c.write = ::write;
  c.fchmod = ::fchmod;
  c.fstat = ::fstat;
  c.fsync = ::fsync;
  c.close = ::close;
  c.read_system_file = read_small_file;
  c.flock = ::flock;
  c.sleep_ms = sleep_for_ms;
  c.lock_wait_ms = kLockWaitMs;
  return c;
}

}  // namespace

constexpr Calls real_calls = real();
Calls calls = real_calls;

}  // namespace posix

using posix::calls;
using posix::failure;
using posix::same_file;

namespace {

// The descriptor of "." that holds the folder's lock; -1 while none is held.
int lock_fd = -1;

bool lock_held() { return lock_fd >= 0; }

// A refusal that says the system or the filesystem lacks the call, or the
// way it was asked.
bool unsupported(int err) { return err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

// The waits between two tries of the lock: short at first, for a run that
// is about to finish, then longer.
constexpr int kFirstLockWaitMs = 10, kLongestLockWaitMs = 200;
// How long another program holds the lock before the run says it waits.
constexpr int kSilentWaitMs = 1000;

}  // namespace

FolderLock lock_folder(const std::function<void()>& waiting) {
  if (lock_held()) return FolderLock::held;
  const int fd = calls.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return FolderLock::cannot_be_had;
  int waited = 0, next_wait = kFirstLockWaitMs;
  bool said = false;
  for (;;) {
    if (calls.flock(fd, LOCK_EX | LOCK_NB) == 0) {
      lock_fd = fd;
      return FolderLock::held;
    }
    // ENOLCK, EBADF (NFS maps flock onto byte-range locks), ENOSYS, ...:
    // no lock is to be had here.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      calls.close(fd);
      return FolderLock::cannot_be_had;
    }
    if (waited >= calls.lock_wait_ms) {
      calls.close(fd);
      return FolderLock::held_by_another;
    }
    if (!said && waited >= kSilentWaitMs) {
      said = true;
      if (waiting) waiting();
    }
    // Between two tries: the place where a wait may be cut short.
    if (interrupt_requested()) {
      calls.close(fd);
      return FolderLock::interrupted;
    }
    calls.sleep_ms(next_wait);
    waited += next_wait;
    next_wait = std::min(next_wait * 2, kLongestLockWaitMs);
  }
}

void unlock_folder() {
  if (!lock_held()) return;
  calls.close(lock_fd);  // which lets go of the lock
  lock_fd = -1;
}

int lock_wait_seconds() { return (calls.lock_wait_ms + 999) / 1000; }

namespace {

// `to` exists already. If it is `from` under a second name, a rename was cut
// in two between its link and its unlink (or an NFS server answered a link
// it had already made): finishing it drops the old name, which only the
// folder's lock makes safe, as another run could be about to drop the new.
Result finish_or_refuse(const char* from, const char* to) {
  struct stat a, b;
  if (calls.lstat(from, &a) != 0) return failure(errno);
  if (calls.lstat(to, &b) != 0 || !same_file(a, b) || S_ISDIR(a.st_mode)) return failure(EEXIST);
  if (!lock_held()) return {Fail::cut_in_two, 0};
  if (calls.unlink(from) != 0) return failure(errno);
  return {};
}

// Where the filesystem has no hard links (FAT and exFAT answer EPERM), or
// refuses this file's link, only a look followed by a plain rename is left:
// under the folder's lock no other run can make `to` in between.
Result look_then_rename(const char* from, const char* to) {
  if (!lock_held()) return {Fail::needs_lock, 0};
  struct stat st;
  if (calls.lstat(to, &st) == 0) return finish_or_refuse(from, to);
  if (errno != ENOENT) return failure(errno);
  if (calls.rename(from, to) != 0) return failure(errno);
  return {};
}

// link() said EPERM: a filesystem without hard links, or a refusal of this
// file's own (the kernel's protection, a folder as the source), or an
// immutable or append-only source, which a rename would not move either.
// Only a regular file that no look explains shows that the filesystem has
// no links, and the run then stops asking.
Result after_link_eperm(const char* from, const char* to) {
  struct stat st;
  if (calls.lstat(from, &st) != 0) return failure(errno);
  if (posix::looks::immutable_or_append_only(from)) return failure(EPERM);
  if (S_ISREG(st.st_mode) && !posix::looks::link_protected(from, st)) posix::learned.no_links = true;
  return look_then_rename(from, to);
}

// link() refuses an existing target, which makes link + unlink a no-replace
// rename wherever the kernel's own is missing or not understood (NFS, many
// FUSE mounts). The old name is dropped right after the link, lock or no
// lock: no run drops the new name of a file that has two without holding
// the lock, and a run that holds it keeps every other run out.
Result link_then_unlink(const char* from, const char* to) {
  // A name that may not leave the folder would leave the file under both.
  Result refused = posix::looks::unlink_refused(from);
  if (!refused.ok()) return refused;
  if (calls.link(from, to) != 0) {
    const int err = errno;
    if (err == EEXIST) return finish_or_refuse(from, to);
    if (err == EPERM) return after_link_eperm(from, to);
    if (!unsupported(err)) return failure(err);
    posix::learned.no_links = true;
    return look_then_rename(from, to);
  }
  if (calls.unlink(from) == 0) return {};
  Result r = failure(errno);
  // Something took the old name away meanwhile: the file stands under
  // `to`, and perhaps under a name that a run without the lock gave it.
  if (r.fail == Fail::missing) return {Fail::source_went, 0};
  // The file must not end up under both names.
  if (calls.unlink(to) != 0) r.both_names = true;
  return r;
}

}  // namespace

Result rename_noreplace(const char* from, const char* to, HeldWaits&) {
  if (posix::learned.no_links) return look_then_rename(from, to);
  if (!calls.rename_exclusive || posix::learned.kernel_rename_refused) return link_then_unlink(from, to);
  if (calls.rename_exclusive(from, to) == 0) return {};
  const int err = errno;
  if (err == EEXIST) return finish_or_refuse(from, to);
  if (err != EINVAL && !unsupported(err)) return failure(err);
  posix::learned.kernel_rename_refused = true;
  return link_then_unlink(from, to);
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

Result enter_folder(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return failure(errno);
  return {};
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> folder_name() {
  std::string path(256, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    path.resize(path.size() * 2);
  }
  path.resize(path.find('\0'));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

std::optional<EntryType> followed_type(const char* name) {
  struct stat st;
  if (::stat(name, &st) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode)) return EntryType::file;
  if (S_ISDIR(st.st_mode)) return EntryType::folder;
  return EntryType::other;
}

namespace {

// How many names the regular file `name` has now. A FUSE mount answers
// lstat from a cache that another process's link or unlink leaves as it was
// for up to a second; statx, forced to ask the server, sees it.
std::uint64_t names_now(const char* name, const struct stat& looked) {
#if defined(RENUMBER_HAVE_STATX)
  struct statx sx;
  if (calls.statx(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_NLINK, &sx) == 0 &&
      (sx.stx_mask & STATX_NLINK) != 0)
    return sx.stx_nlink;
#else
  (void)name;
#endif
  return static_cast<std::uint64_t>(looked.st_nlink);
}

}  // namespace

std::optional<FileId> file_id(const char* name) {
  struct stat st;
  if (calls.lstat(name, &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_nlink) : 1};
}

std::optional<FileId> fresh_file_id(const char* name) {
  struct stat st;
  if (calls.lstat(name, &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                S_ISREG(st.st_mode) ? names_now(name, st) : 1};
}

Result read_start(const char* name, std::string& text, std::size_t limit) {
  text.clear();
  const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failure(errno);
  Result r;
  char buf[4096];
  while (text.size() < limit) {
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) r = failure(errno);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return r;
}

std::string remove_command(std::string_view name) { return "rm " + std::string(name); }

namespace {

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

// Writes the new text of `target` to a file that this run makes afresh
// (O_EXCL), which no other run or user can hold, and renames it over `target`
// on commit(); until then the old file stays whole. A file not committed is
// removed, so only a killed run leaves one behind.
class TempFile {
 public:
  explicit TempFile(const char* target) : target_(target) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { remove(); }

  Result create();
  // Writes `text` and syncs it, with the permissions of `old`, the file it
  // replaces, if there is one.
  Result write(std::string_view text, const struct stat* old);
  Result commit();
  // Returns false where the file stays behind.
  bool remove();

  const std::string& name() const { return name_; }

 private:
  Result named(Result failed) const { return named_if_its_own(std::move(failed), name_); }

  const char* target_;
  std::string name_;
  int fd_ = -1;
  bool made_ = false;  // on disk under name_, neither committed nor removed
};

Result TempFile::create() {
  for (int tries = 1;; ++tries) {
    name_ = temp_name(target_, random_bits());
    fd_ = calls.open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST || tries == kTempNameTries) return named(failure(errno));
  }
  made_ = true;
  return {};
}

// A refusal to change a mode that says the filesystem keeps none (FAT
// through FUSE), or lets none be set (bindfs --chmod-deny), on a file that
// this run has just made.
bool keeps_no_modes(int e) { return unsupported(e) || e == EPERM; }

// The permissions of the file that `fd` replaces, and nothing more: set-ID
// and sticky bits of a file that someone else may have made would be handed
// to this run's user. The filesystem is not asked for a mode the file has
// already; where it keeps no modes the file is taken as it is, unless it
// would let anyone do what the old one did not.
Result copy_mode(int fd, const struct stat& old) {
  const mode_t wanted = old.st_mode & 0777;
  struct stat now;
  if (calls.fstat(fd, &now) == 0 && (now.st_mode & 0777) == wanted) return {};
  if (calls.fchmod(fd, wanted) == 0) return {};
  const int e = errno;
  if (keeps_no_modes(e) && calls.fstat(fd, &now) == 0 && (now.st_mode & 0777 & ~wanted) == 0) return {};
  return failure(e);
}

Result TempFile::write(std::string_view text, const struct stat* old) {
  Result r = posix::write_all(fd_, text);
  if (r.ok() && old) r = copy_mode(fd_, *old);
  // On disk before it takes the old file's place, so that a crash cannot
  // leave an empty summary behind.
  if (r.ok() && calls.fsync(fd_) != 0) r = failure(errno);
  if (calls.close(fd_) != 0 && r.ok()) r = failure(errno);
  fd_ = -1;
  return named(r);
}

Result TempFile::commit() {
  if (calls.rename(name_.c_str(), target_) != 0) return failure(errno);
  made_ = false;
  return {};
}

bool TempFile::remove() {
  if (fd_ >= 0) calls.close(fd_);
  fd_ = -1;
  if (!made_) return true;
  made_ = false;
  return calls.unlink(name_.c_str()) == 0;
}

// A rename is on disk only once the folder that holds the new name is: a
// crash could otherwise bring back the old file. A folder that cannot be
// opened for reading, or a filesystem that cannot sync one, has no way to
// ask for it.
Result sync_folder() {
  int fd = calls.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return {};
  Result r;
  if (calls.fsync(fd) != 0 && errno != EINVAL && !unsupported(errno)) r = failure(errno);
  calls.close(fd);
  return r;
}

}  // namespace

namespace posix {

// What stands under `name` now, if anything, and whether it may be replaced:
// a file the user may not write to is left alone, as opening it to write
// would have been refused.
Result may_replace(const char* name, struct stat& st, bool& exists) {
  exists = calls.lstat(name, &st) == 0;
  if (!exists) return errno == ENOENT ? Result{} : failure(errno);
  if (S_ISDIR(st.st_mode)) return {Fail::folder, EISDIR};
  if (!S_ISREG(st.st_mode)) return {Fail::not_regular, 0};
  if (calls.faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return failure(errno);
  return {};
}

}  // namespace posix

Result replace_text_file(const char* name, std::string_view text, HeldWaits&) {
  struct stat old;
  bool exists;
  Result r = posix::may_replace(name, old, exists);
  if (!r.ok()) return r;
  // An append-only or immutable folder would keep the temporary file under
  // its name for good, as the rename over `name` and the unlink are refused.
  if (posix::looks::immutable_or_append_only(".")) return failure(EPERM);

  TempFile temp(name);
  r = temp.create();
  if (r.ok()) r = temp.write(text, exists ? &old : nullptr);
  if (r.ok()) r = temp.commit();
  if (r.ok()) return sync_folder();
  // A temporary file may stay behind where no look showed why.
  const bool removed = temp.remove();
  return after_removal(std::move(r), removed, temp.name());
}

}  // namespace sys
}  // namespace renumber
