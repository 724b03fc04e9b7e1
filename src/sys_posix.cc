#include "sys_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "sys.h"

namespace renumber {
namespace sys {

namespace posix {

const Calls real_calls = {::renameat2, ::link, ::unlink, ::rename, ::lstat};
Calls calls = real_calls;

}  // namespace posix

namespace {

using posix::calls;

Result failure(int err) {
  switch (err) {
    case ENOENT:
      return {Fail::missing, err};
    case EEXIST:
      return {Fail::exists, err};
    case EACCES:
    case EPERM:
    case EROFS:
      return {Fail::denied, err};
    default:
      return {Fail::other, err};
  }
}

// Filesystems without hard links (FAT answers EPERM) leave only a check
// followed by a plain rename; something could slip in between the two.
Result check_then_rename(const char* from, const char* to) {
  struct stat st;
  if (calls.lstat(from, &st) != 0) return failure(errno);
  if (calls.lstat(to, &st) == 0) return failure(EEXIST);
  if (errno != ENOENT) return failure(errno);
  if (calls.rename(from, to) != 0) return failure(errno);
  return {};
}

// link() refuses an existing target, which makes link + unlink a no-replace
// rename wherever renameat2 flags are not understood (NFS, many FUSE mounts).
Result link_then_unlink(const char* from, const char* to) {
  if (calls.link(from, to) != 0) {
    int err = errno;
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

}  // namespace

void init() { std::setlocale(LC_CTYPE, ""); }

Encoding stream_encoding(int fd) {
  if (!isatty(fd)) return Encoding::cp949;
  const char* cs = nl_langinfo(CODESET);
  if (cs && (strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "utf8") == 0)) return Encoding::utf8;
  return Encoding::cp949;
}

bool write_stream(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t k = ::write(fd, p, left);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += k;
    left -= static_cast<std::size_t>(k);
  }
  return true;
}

Result rename_noreplace(const char* from, const char* to) {
  if (calls.renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return {};
  int err = errno;
  if (err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP)
    return link_then_unlink(from, to);
  return failure(err);
}

bool list_folder(void (*each)(const char* name, void* ctx), void* ctx) {
  DIR* d = opendir(".");
  if (!d) return false;
  bool ok = true;
  for (;;) {
    errno = 0;  // readdir tells its end from a failure only through errno
    struct dirent* e = readdir(d);
    if (!e) {
      ok = errno == 0;
      break;
    }
    each(e->d_name, ctx);
  }
  closedir(d);
  return ok;
}

Result write_text_file(const char* name, std::string_view text) {
  int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return failure(errno);
  bool ok = write_stream(fd, text);
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  return ok ? Result{} : failure(err);
}

std::string reason(const Result& r, Encoding) { return std::strerror(r.code); }

}  // namespace sys
}  // namespace renumber
