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
#include "sys.h"

namespace {

namespace posix = renumber::sys::posix;
using renumber::sys::Fail;

int renameat2_einval(int, const char*, int, const char*, unsigned) {
  errno = EINVAL;
  return -1;
}
int link_eperm(const char*, const char*) {
  errno = EPERM;
  return -1;
}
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
  const char* paths[] = {"renameat2", "link_unlink", "check_rename"};
  return std::string(paths[static_cast<int>(r.path)]) + "_" + r.name;
}

void PrintTo(const Row& r, std::ostream* os) { *os << row_name(r); }

class NoReplace : public InFolder, public testing::WithParamInterface<Row> {};

TEST_P(NoReplace, RenamesOnlyOntoNothing) {
  const Row& r = GetParam();
  if (r.path != Path::renameat2) posix::calls.renameat2 = renameat2_einval;
  if (r.path == Path::check_rename) posix::calls.link = link_eperm;
  rt::write_files(".", r.before);
  EXPECT_EQ(renumber::sys::rename_noreplace("from", "to").fail, r.fail);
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
    v.push_back({p, "missing_source_beside_a_target", {{"to", "b"}}, Fail::missing, {{"to", "b"}}});
    v.push_back({p, "missing_source_alone", {}, Fail::missing, {}});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(EachPath, NoReplace, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& i) { return row_name(i.param); });

TEST_F(InFolder, LinkIsUndoneWhenTheSourceCannotBeUnlinked) {
  posix::calls.renameat2 = renameat2_einval;
  posix::calls.unlink = unlink_busy_source;
  rt::write_files(".", {{"from", "a"}});
  renumber::sys::Result r = renumber::sys::rename_noreplace("from", "to");
  EXPECT_EQ(r.fail, Fail::other);
  EXPECT_EQ(r.code, EBUSY);
  EXPECT_EQ(rt::read_folder("."), (rt::Files{{"from", "a"}}));
}

}  // namespace
