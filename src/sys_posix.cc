// Linux, the BSDs, macOS and any other POSIX system. The no-replace rename is
// the kernel's own where it has one (found by CMake), and otherwise link and
// unlink, then a check and a plain rename where hard links are refused too.
#include "sys_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <stdio.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sys.h"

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

}  // namespace

constexpr Calls real_calls = {kernel_rename_exclusive, ::link, ::unlink, ::rename, ::lstat, ::readdir};
Calls calls = real_calls;

}  // namespace posix

namespace {

using posix::calls;

bool closed_at_start[3];
bool utf8_locale;

Result failure(int err) {
  switch (err) {
    case ENOENT:
      return {Fail::missing, err};
    case EEXIST:
    case ENOTEMPTY:
      return {Fail::exists, err};
    case EACCES:
    case EPERM:
      return {Fail::denied, err};
    case EROFS:
      return {Fail::read_only, err};
    case ENOSPC:
    case EDQUOT:
      return {Fail::no_space, err};
    case EISDIR:
      return {Fail::folder, err};
    case ENAMETOOLONG:
      return {Fail::name_too_long, err};
    case EIO:
      return {Fail::io, err};
    case EBUSY:
    case ETXTBSY:
      return {Fail::busy, err};
    case EXDEV:
      return {Fail::cross_device, err};
    case EMLINK:
      return {Fail::too_many_links, err};
    default:
      return {Fail::other, err};
  }
}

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
// FUSE mounts).
Result link_then_unlink(const char* from, const char* to) {
  if (calls.link(from, to) != 0) {
    int err = errno;
    if (err == EEXIST) return finish_or_refuse(from, to);
    if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK)
      return check_then_rename(from, to);
    return failure(err);
  }
  if (calls.unlink(from) != 0) {
    int err = errno;
    calls.unlink(to);  // the file must not end up under both names
    return failure(err);
  }
  return {};
}

bool utf8_codeset(const char* cs) {
  return cs && (strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "utf8") == 0);
}

// A locale's name, as in ko_KR.UTF-8 or de_DE.utf8@euro.
bool names_utf8(const char* s) {
  if (!s) return false;
  const char* dot = std::strchr(s, '.');
  if (!dot) return false;
  std::string cs = dot + 1;
  cs = cs.substr(0, cs.find('@'));
  return utf8_codeset(cs.c_str());
}

// The locale the environment asks for, when setlocale cannot load it (named
// but never generated): the first of these that is set and not empty.
bool environment_asks_utf8() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return names_utf8(v);
  }
  return false;
}

}  // namespace

void init() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed_at_start[fd] = true;
    // The lowest free descriptor is fd itself, as the ones below it are open.
    int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      ::close(null);
    }
  }
  // A reader that went away must not end the run half way.
  signal(SIGPIPE, SIG_IGN);
  if (std::setlocale(LC_CTYPE, "")) {
    utf8_locale = utf8_codeset(nl_langinfo(CODESET));
  } else {
    utf8_locale = environment_asks_utf8();
  }
}

bool was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_at_start[fd]; }

// Terminals, pipes and files alike: on POSIX the locale's codeset is what
// whatever reads the stream expects, as a console's code page is on Windows.
// CP949 stays for every locale that is not UTF-8, C and POSIX among them.
Encoding stream_encoding(int) { return utf8_locale ? Encoding::utf8 : Encoding::cp949; }

bool is_terminal(int fd) { return !was_closed(fd) && isatty(fd); }

namespace {

Result write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t k = ::write(fd, p, left);
    if (k < 0) {
      if (errno == EINTR) continue;
      return failure(errno);
    }
    p += k;
    left -= static_cast<std::size_t>(k);
  }
  return {};
}

}  // namespace

Result write_stream(int fd, std::string_view bytes) {
  if (was_closed(fd)) return {Fail::closed, EBADF};
  return write_all(fd, bytes);
}

long read_input(char* buf, std::size_t size, Result& r) {
  if (was_closed(0)) {
    r = {Fail::closed, EBADF};
    return -1;
  }
  for (;;) {
    ssize_t k = ::read(0, buf, size);
    if (k >= 0) return static_cast<long>(k);
    if (errno == EINTR) continue;
    r = failure(errno);
    return -1;
  }
}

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
  struct stat a, b;
  if (::lstat(from, &a) != 0) return failure(errno);
  if (::lstat(to, &b) == 0) {
    if (!same_file(a, b) || S_ISDIR(a.st_mode)) return failure(EEXIST);
  } else if (errno != ENOENT) {
    return failure(errno);
  }
  if (::access(".", W_OK) != 0) return failure(errno);
  struct stat folder;
  if (::stat(".", &folder) != 0) return failure(errno);
  // Something mounted on the source cannot be moved.
  if (a.st_dev != folder.st_dev && !S_ISLNK(a.st_mode)) return failure(EBUSY);
  // In a sticky folder only the owner of a file, or of the folder, may
  // rename it.
  const uid_t me = geteuid();
  if ((folder.st_mode & S_ISVTX) && me != 0 && a.st_uid != me && folder.st_uid != me) return failure(EPERM);
  return {};
}

bool list_folder(const std::function<void(std::string_view name)>& each) {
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
    each(e->d_name);
  }
  closedir(d);
  return ok;
}

bool same_name(std::string_view listed, std::string_view name) { return listed == name; }

namespace {

// Where the new text of `name` is written first, beside it, so that the
// rename into place stays within one folder and one filesystem. The name is
// fixed, so that what a run killed there leaves behind is cleared by the
// next one.
std::string temp_beside(const char* name) { return std::string(name) + ".tmp"; }

// What stands under `name` now, if anything, and whether it may be replaced.
Result may_replace(const char* name, struct stat& st, bool& exists) {
  exists = ::lstat(name, &st) == 0;
  if (!exists) return errno == ENOENT ? Result{} : failure(errno);
  if (S_ISDIR(st.st_mode)) return {Fail::folder, EISDIR};
  if (!S_ISREG(st.st_mode)) return {Fail::not_regular, 0};
  return {};
}

}  // namespace

Result check_replace(const char* name) {
  struct stat st;
  bool exists;
  Result r = may_replace(name, st, exists);
  if (r.ok() && ::access(".", W_OK) != 0) r = failure(errno);
  // A folder where the new summary is written first would stop it too.
  const std::string temp = temp_beside(name);
  if (r.ok() && ::lstat(temp.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) r = {Fail::folder, EISDIR};
  return r;
}

Result replace_text_file(const char* name, std::string_view text) {
  struct stat old;
  bool exists;
  Result r = may_replace(name, old, exists);
  if (!r.ok()) return r;

  // Whatever stands under the temporary name is removed, never written
  // through.
  const std::string temp = temp_beside(name);
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return failure(errno);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return failure(errno);

  r = write_all(fd, text);
  if (r.ok() && exists && fchmod(fd, old.st_mode & 07777) != 0) r = failure(errno);
  // On disk before it takes the old file's place, so that a crash cannot
  // leave an empty summary behind.
  if (r.ok() && fsync(fd) != 0) r = failure(errno);
  if (::close(fd) != 0 && r.ok()) r = failure(errno);
  if (r.ok() && ::rename(temp.c_str(), name) != 0) r = failure(errno);
  if (!r.ok()) ::unlink(temp.c_str());
  return r;
}

// A terminal outlives the programs it runs.
bool window_closes_at_end() { return false; }

void wait_for_enter() {}

std::string reason(const Result& r, Encoding) { return std::strerror(r.code); }

}  // namespace sys
}  // namespace renumber
