// POSIX: the standard streams, in the locale's codeset, and descriptors
// written and read to their end, whether they block or not.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "language.h"
#include "sys_posix.h"
#include "sys_streams.h"

namespace renumber {
namespace sys {

using posix::failure;

namespace {

// One for each standard descriptor: stdin, stdout, stderr.
bool closed_at_start[3];
bool utf8_locale;
Language chosen_language = Language::korean;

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

bool would_block(int err) {
#if EWOULDBLOCK != EAGAIN
  if (err == EWOULDBLOCK) return true;
#endif
  return err == EAGAIN;
}

// A standard stream can come non-blocking from whoever opened it (a shell,
// the other end of a pipe): it is waited for, as a blocking one would be.
// Readiness includes an error or a hang-up, which the next call then reports.
Result wait_until_ready(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0)
    if (errno != EINTR) return failure(errno);
  return {};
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
  // A person at a terminal reads what it shows, whichever stream it is.
  const bool at_terminal = is_terminal(0) || is_terminal(1) || is_terminal(2);
  chosen_language = language_by_names(std::getenv, at_terminal);
}

std::vector<std::string> arguments(int argc, char** argv) { return {argv + (argc > 0 ? 1 : 0), argv + argc}; }

bool was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_at_start[fd]; }

Language language() { return chosen_language; }

// Terminals, pipes and files alike: on POSIX the locale's codeset is what
// whatever reads the stream expects, as a console's code page is on Windows.
// CP949 stays for every locale that is not UTF-8, C and POSIX among them.
Encoding stream_encoding(int) { return utf8_locale ? Encoding::utf8 : Encoding::cp949; }

bool is_terminal(int fd) { return !was_closed(fd) && isatty(fd); }

bool shows_on_screen(int fd) { return is_terminal(fd); }

Result posix::write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t k = calls.write(fd, p, left);
    if (k < 0) {
      if (errno == EINTR) continue;
      if (!would_block(errno)) return failure(errno);
      Result r = wait_until_ready(fd, POLLOUT);
      if (!r.ok()) return r;
      continue;
    }
    // Nothing taken and no error (a faulty FUSE server can answer so):
    // trying again would never end.
    if (k == 0) return {Fail::io, EIO};
    p += k;
    left -= static_cast<std::size_t>(k);
  }
  return {};
}

Result write_stream(int fd, std::string_view bytes) {
  if (was_closed(fd)) return {Fail::closed, EBADF};
  return posix::write_all(fd, bytes);
}

bool no_reader(const Result& r) { return r.fail == Fail::other && r.code == EPIPE; }

long read_input(char* buf, std::size_t size, Result& r) {
  if (was_closed(0)) {
    r = {Fail::closed, EBADF};
    return -1;
  }
  for (;;) {
    ssize_t k = ::read(0, buf, size);
    if (k >= 0) return static_cast<long>(k);
    if (errno == EINTR) continue;
    if (would_block(errno)) {
      r = wait_until_ready(0, POLLIN);
      if (r.ok()) continue;
      return -1;
    }
    r = failure(errno);
    return -1;
  }
}

Shell shell() { return Shell::posix; }

// A terminal outlives the programs it runs.
bool window_closes_at_end() { return false; }

void wait_for_enter() {}

}  // namespace sys
}  // namespace renumber
