// POSIX: errno as the kind of failure the program tells apart, and the
// system's own words for the rest.
#include <cerrno>
#include <cstring>
#include <string>

#include "sys_errors.h"
#include "sys_posix.h"

namespace renumber {
namespace sys {

namespace posix {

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
    case ENOTDIR:
      return {Fail::not_folder, err};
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

}  // namespace posix

// The C library's words stay in the C locale's English, as the program sets
// no LC_MESSAGES: ASCII in either language.
std::string os_message(const Result& r, TextForm) { return std::strerror(r.code); }

}  // namespace sys
}  // namespace renumber
