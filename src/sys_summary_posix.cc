// POSIX: the summary, replaced whole. Its new text goes to a temporary file
// beside it, which is renamed into place or removed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <random>
#include <string>
#include <utility>

#include "sys_folder.h"
#include "sys_posix.h"
#include "sys_temp_name.h"

namespace renumber {
namespace sys {

using posix::calls;
using posix::failure;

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
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST || tries == kTempNameTries) return named(failure(errno));
  }
  made_ = true;
  return {};
}

Result TempFile::write(std::string_view text, const struct stat* old) {
  Result r = posix::write_all(fd_, text);
  // The permissions, and nothing more: set-ID and sticky bits of a file
  // that someone else may have made would be handed to this run's user.
  if (r.ok() && old && fchmod(fd_, old->st_mode & 0777) != 0) r = failure(errno);
  // On disk before it takes the old file's place, so that a crash cannot
  // leave an empty summary behind.
  if (r.ok() && calls.fsync(fd_) != 0) r = failure(errno);
  if (::close(fd_) != 0 && r.ok()) r = failure(errno);
  fd_ = -1;
  return named(r);
}

Result TempFile::commit() {
  if (::rename(name_.c_str(), target_) != 0) return failure(errno);
  made_ = false;
  return {};
}

bool TempFile::remove() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!made_) return true;
  made_ = false;
  return ::unlink(name_.c_str()) == 0;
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
  exists = calls.lstat(name, &st) == 0;
  if (!exists) return errno == ENOENT ? Result{} : failure(errno);
  if (S_ISDIR(st.st_mode)) return {Fail::folder, EISDIR};
  if (!S_ISREG(st.st_mode)) return {Fail::not_regular, 0};
  if (calls.faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) return failure(errno);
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

  TempFile temp(name);
  r = temp.create();
  if (r.ok()) r = temp.write(text, exists ? &old : nullptr);
  if (r.ok()) r = temp.commit();
  if (r.ok()) return sync_folder();
  // A temporary file that cannot be removed (where no look showed why) is
  // named, as it stays behind.
  if (!temp.remove()) r.entry = temp.name();
  return r;
}

}  // namespace sys
}  // namespace renumber
