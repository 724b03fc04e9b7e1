// errno as the kinds of failure the program tells apart, each told in
// Korean, and the system's own words for the rest.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sys_posix.h"
#include "text_io.h"

namespace {

std::string told(int err) {
  return renumber::describe(renumber::sys::posix::failure(err),
                            renumber::TextForm{renumber::Language::korean, renumber::Encoding::utf8});
}

// What the program says where it has no words of its own: the OS's, and
// its code.
std::string os_words(int err) {
  return std::string(std::strerror(err)) + renumber::text::os_code.utf8 + std::to_string(err) + ")";
}

// The failures people meet are told in Korean, and the errors of one kind
// alike: a full quota reads as a full disk. An errno left out of the table
// would fall back to the OS's English.
TEST(Errno, EachKnownOneIsToldInKorean) {
  const struct {
    int err, alike;
  } rows[] = {
      {ENOENT, ENOENT}, {EEXIST, ENOTEMPTY},          {EACCES, EPERM}, {EROFS, EROFS},   {ENOSPC, EDQUOT},
      {EISDIR, EISDIR}, {ENAMETOOLONG, ENAMETOOLONG}, {EIO, EIO},      {EBUSY, ETXTBSY}, {EXDEV, EXDEV},
      {EMLINK, EMLINK},
  };
  for (const auto& row : rows) {
    EXPECT_NE(told(row.err), os_words(row.err)) << std::strerror(row.err);
    EXPECT_EQ(told(row.alike), told(row.err)) << std::strerror(row.alike);
  }
  EXPECT_EQ(told(ELOOP), os_words(ELOOP));
}

}  // namespace
