// POSIX: what the program does to the current folder: the system calls
// that the tests replace, the no-replace rename with its link fallback, the
// listing, what --check asks of an entry, and the summary replaced whole.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>  // renameat2, renamex_np
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sys_folder.h"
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

// An exclusive lock on the current folder while it lives: a run that looks
// at a file's names and then removes one of them does so while no other run
// does the same, so that two runs cannot each remove the name they take the
// other's to be. Where the folder cannot be locked, the look goes on without.
class FolderLock {
 public:
  FolderLock() : fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

// `to` exists already. If it is `from` under a second name, a rename was cut
// in two between its link and its unlink (or an NFS server answered a link
// it had already made): finishing it means dropping the old name. Another
// run may finish it first, while this one waits for the folder's lock.
Result finish_or_refuse(const char* from, const char* to) {
  struct stat seen, a, b;
  if (calls.lstat(from, &seen) != 0 || calls.lstat(to, &b) != 0 || !same_file(seen, b) ||
      S_ISDIR(seen.st_mode))
    return failure(EEXIST);
  const FolderLock lock;
  const bool from_now = calls.lstat(from, &a) == 0, to_now = calls.lstat(to, &b) == 0;
  if (from_now && to_now && same_file(a, b)) {
    if (calls.unlink(from) != 0) return failure(errno);
    return {};
  }
  if (!from_now && to_now && same_file(seen, b)) return {};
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

// Another name than `to` that `counts` lets count and that is `file` now, by
// lstat: the listing's numbers only narrow the names down, as some
// filesystems give every entry one number, or numbers of their own.
// Nothing when the folder cannot be listed.
std::optional<std::string> other_name_of(const char* to, const struct stat& file, NameFilter counts) {
  std::vector<std::pair<std::string, std::uint64_t>> candidates;
  std::optional<std::uint64_t> own;
  const bool listed = list_folder([&](const ListedEntry& e) {
    if (e.name == to)
      own = e.id;
    else if (!counts || counts(e.name))
      candidates.emplace_back(e.name, e.id);
  });
  if (!listed) return std::nullopt;
  // Where the listing gives this name the file's own number, only names of
  // that number need a look.
  const bool numbered = own && *own == static_cast<std::uint64_t>(file.st_ino);
  for (const auto& [name, id] : candidates) {
    struct stat st;
    if (numbered && id != *own) continue;
    if (calls.lstat(name.c_str(), &st) == 0 && same_file(st, file)) return name;
  }
  return std::string();
}

// The source went while this run held the file under it and `to`: another
// run renamed it too, or something removed that name. A run whose unlink
// went through never removes its name, so a name of the file that another
// run gave it is there for good, and this run's may go; with none, `to` is
// the file's last name and stays. In a folder that cannot be listed no
// other name can be seen: `to` stays, and the run says the old name went.
// The caller holds the folder's lock.
Result settle_gone_source(const char* to, const struct stat& file, NameFilter counts) {
  const std::optional<std::string> other = other_name_of(to, file, counts);
  if (!other) return failure(ENOENT);
  Result r;
  if (!other->empty()) {
    r = {Fail::linked_elsewhere, 0, *other};
    if (calls.unlink(to) != 0) r.both_names = true;
  }
  return r;
}

// link() refuses an existing target, which makes link + unlink a no-replace
// rename wherever the kernel's own is missing or not understood (NFS, many
// FUSE mounts). Only a filesystem without hard links at all leads on to the
// check and the plain rename: a link refused for this file alone (the
// kernel's protection, an immutable or append-only source, too many links)
// is reported, and the file keeps its name.
Result link_then_unlink(const char* from, const char* to, NameFilter counts) {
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
  const FolderLock lock;
  // Another run may have taken the new name for the other half of a rename
  // cut in two, and dropped it: the old name is then the file's last.
  struct stat linked;
  if (calls.lstat(to, &linked) != 0 || !same_file(source, linked)) return failure(ENOENT);
  if (calls.unlink(from) != 0) {
    Result r = failure(errno);
    if (r.fail == Fail::missing) {
      // Something else took the old name away meanwhile; what stands under
      // `to` that is not the file (made there since, perhaps with the freed
      // inode number) is not this run's to remove.
      struct stat now;
      if (calls.lstat(to, &now) != 0 || !same_file(source, now) || now.st_size != source.st_size ||
          now.st_mtime != source.st_mtime)
        return r;
      return settle_gone_source(to, now, counts);
    }
    // The file must not end up under both names.
    if (calls.unlink(to) != 0) r.both_names = true;
    return r;
  }
  return {};
}

}  // namespace

Result rename_noreplace(const char* from, const char* to, HeldWaits&, NameFilter counts) {
  if (!calls.rename_exclusive) return link_then_unlink(from, to, counts);
  if (calls.rename_exclusive(from, to) == 0) return {};
  int err = errno;
  if (err == EEXIST) return finish_or_refuse(from, to);
  if (err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP)
    return link_then_unlink(from, to, counts);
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

std::optional<FileId> file_id(const char* name) {
  struct stat st;
  if (calls.lstat(name, &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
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
bool keeps_no_modes(int e) { return e == ENOSYS || e == ENOTSUP || e == EOPNOTSUPP || e == EPERM; }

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
  if (calls.fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS)
    r = failure(errno);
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
  if (posix::looks::locked(".")) return failure(EPERM);

  TempFile temp(name);
  r = temp.create();
  if (r.ok()) r = temp.write(text, exists ? &old : nullptr);
  if (r.ok()) r = temp.commit();
  if (r.ok()) return sync_folder();
  // A temporary file that cannot be removed (where no look showed why) is
  // named, as it stays behind; one that the failure met and that is gone
  // again is named as such.
  if (!temp.remove())
    r.entry = temp.name();
  else
    r.entry_removed = !r.entry.empty();
  return r;
}

}  // namespace sys
}  // namespace renumber
