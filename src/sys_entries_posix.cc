// POSIX: what --check asks of an entry beyond the listing.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "sys_entries.h"
#include "sys_posix.h"

namespace renumber {
namespace sys {

std::optional<EntryType> followed_type(const char* name) {
  struct stat st;
  // Any failure of stat gives nothing, so a target that may not be reached looks the same as a
  // dangling link.
  if (::stat(name, &st) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode)) return EntryType::file;
  if (S_ISDIR(st.st_mode)) return EntryType::folder;
  return EntryType::other;
}

bool same_file(const char* a, const char* b) {
  struct stat sa, sb;
  // lstat looks at the names themselves: two hard links match, a symlink and its target do not,
  // and a name that cannot be asked about gives false.
  return posix::calls.lstat(a, &sa) == 0 && posix::calls.lstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

Result read_start(const char* name, std::string& text, std::size_t limit) {
  text.clear();
  // O_NONBLOCK lets the open of a FIFO without a writer return at once; O_NOFOLLOW makes a symlink
  // fail here.
  const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return posix::failure(errno);
  Result r;
  char buf[4096];
  while (text.size() < limit) {
    // With a limit of 5000, the reads ask for at most 4096 and then 904 bytes.
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) r = posix::failure(errno);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return r;
}

const char* remove_command() { return "rm"; }

}  // namespace sys
}  // namespace renumber
