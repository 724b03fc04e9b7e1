// The no-replace rename down each of its paths: renameat2 itself, link and
// unlink where renameat2 flags are not understood, check and rename where
// hard links are refused too.
#include "sys_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "harness.h"
#include "renumber.h"
#include "sys.h"

namespace {

namespace posix = renumber::sys::posix;
using renumber::sys::Fail;

// EINVAL is how renameat2 answers where the file system lacks the no-replace flag, so the rename
// goes on to link and unlink.
int exclusive_einval(const char*, const char*) {
  errno = EINVAL;
  return -1;
}
// link gives EPERM where the file system has no hard links, which leaves only check and rename.
int link_eperm(const char*, const char*) {
  errno = EPERM;
  return -1;
}
// Refuses the source alone: removing "to" still reaches the real unlink, which undoing the link
// needs.
int unlink_busy_source(const char* p) {
  if (std::strcmp(p, "from") == 0) {
    errno = EBUSY;
    return -1;
  }
  return ::unlink(p);
}

class InFolder : public testing::Test {
 protected:
  void SetUp() override {
    old_ = rt::fs::current_path();
    rt::fs::current_path(dir_.work());
  }
  void TearDown() override {
    rt::fs::current_path(old_);
    // The table of calls is shared by the whole process, so a replacement left in it would reach
    // the next test.
    posix::calls = posix::real_calls;
  }
  rt::TempDir dir_;
  rt::fs::path old_;
};

enum class Path { renameat2, link_unlink, check_rename };

struct Row {
  Path path;
  const char* name;
  rt::Files before;
  Fail fail;
  rt::Files after;
};

// Unique for each row, as gtest names and CTest names must be.
std::string row_name(const Row& r) {
  // Indexed by the enumerator's value, so it must keep the order of Path: link_unlink is 1, giving
  // "link_unlink_moves".
  const char* paths[] = {"renameat2", "link_unlink", "check_rename"};
  return std::string(paths[static_cast<int>(r.path)]) + "_" + r.name;
}

void PrintTo(const Row& r, std::ostream* os) { *os << row_name(r); }

class NoReplace : public InFolder, public testing::WithParamInterface<Row> {};

TEST_P(NoReplace, RenamesOnlyOntoNothing) {
  const Row& r = GetParam();
  // The replacements add up: link_unlink loses only the exclusive rename, check_rename loses link
  // as well, and renameat2 runs with the real calls.
  if (r.path != Path::renameat2) posix::calls.rename_exclusive = exclusive_einval;
  if (r.path == Path::check_rename) posix::calls.link = link_eperm;
  rt::write_files(".", r.before);
  EXPECT_EQ(renumber::sys::rename_noreplace("from", "to").fail, r.fail);
  // Comparing the whole folder also catches a source left beside its new name, or a target
  // overwritten.
  EXPECT_EQ(rt::read_folder("."), r.after);
}

std::vector<Row> rows() {
  std::vector<Row> v;
  for (Path p : {Path::renameat2, Path::link_unlink, Path::check_rename}) {
    v.push_back({p, "moves", {{"from", "a"}}, Fail::none, {{"to", "a"}}});
    v.push_back({p,
                 "keeps_an_existing_target",
                 {{"from", "a"}, {"to", "b"}},
                 Fail::exists,
                 {{"from", "a"}, {"to", "b"}}});
    // Both failures would fit here; a missing source must win over an existing target on each
    // path.
    v.push_back({p, "missing_source_beside_a_target", {{"to", "b"}}, Fail::missing, {{"to", "b"}}});
    v.push_back({p, "missing_source_alone", {}, Fail::missing, {}});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(EachPath, NoReplace, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& i) { return row_name(i.param); });

// The link to "to" succeeds before "from" refuses to go, so "to" must be removed again, and the
// result must still carry the EBUSY of the first unlink.
TEST_F(InFolder, LinkIsUndoneWhenTheSourceCannotBeUnlinked) {
  posix::calls.rename_exclusive = exclusive_einval;
  posix::calls.unlink = unlink_busy_source;
  rt::write_files(".", {{"from", "a"}});
  renumber::sys::Result r = renumber::sys::rename_noreplace("from", "to");
  EXPECT_EQ(r.fail, Fail::busy);
  EXPECT_EQ(r.code, EBUSY);
  EXPECT_EQ(rt::read_folder("."), (rt::Files{{"from", "a"}}));
}

}  // namespace

namespace {

// Set before each rename, since exclusive_fails is handed nothing but the two names.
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
  // The folder stays empty because the replaced call fails whatever is there. No row uses EINVAL,
  // which would lead on to link instead of being reported.
  posix::calls.rename_exclusive = exclusive_fails;
  for (const auto& row : rows) {
    fake_errno = row.err;
    renumber::sys::Result r = renumber::sys::rename_noreplace("from", "to");
    // The code stays exact even where reasons are shared, as with EACCES and EPERM.
    EXPECT_EQ(r.code, row.err);
    EXPECT_EQ(renumber::describe(r, renumber::Encoding::utf8), row.reason) << std::strerror(row.err);
  }
}

}  // namespace
