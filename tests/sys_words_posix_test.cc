// errno as the kinds of failure the program tells apart, each told in
// Korean, and the system's own words for the rest.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "reasons.h"
#include "sys_folder.h"
#include "sys_posix.h"
#include "sys_posix_fixture.h"

namespace {

namespace posix = renumber::sys::posix;
using seam_test::InFolder;

int fake_errno;
int exclusive_fails(const char*, const char*) {
  errno = fake_errno;
  return -1;
}

// The failures people meet are told in Korean; the OS's own words, with its
// code, are the last resort.
TEST_F(InFolder, FailuresAreToldInKorean) {
  const struct {
    int err;
    const char* reason;
  } rows[] = {
      {ENOENT, "파일이 없습니다"},
      {EACCES, "권한이 없습니다"},
      {EPERM, "권한이 없습니다"},
      {EROFS, "읽기 전용 파일 시스템입니다"},
      {ENOSPC, "디스크 공간이 부족합니다"},
      {EDQUOT, "디스크 공간이 부족합니다"},
      {EISDIR, "폴더입니다"},
      {ENAMETOOLONG, "이름이 너무 깁니다"},
      {EIO, "입출력 오류입니다"},
      {EBUSY, "사용 중입니다"},
      {EXDEV, "다른 장치로는 옮길 수 없습니다"},
      {EMLINK, "링크가 너무 많습니다"},
      {ELOOP, "Too many levels of symbolic links (오류 코드 40)"},
  };
  posix::calls.rename_exclusive = exclusive_fails;
  for (const auto& row : rows) {
    fake_errno = row.err;
    renumber::sys::Result r = renumber::sys::rename_noreplace("from", "to");
    EXPECT_EQ(r.code, row.err);
    EXPECT_EQ(renumber::describe(r, renumber::Encoding::utf8), row.reason) << std::strerror(row.err);
  }
}

}  // namespace
