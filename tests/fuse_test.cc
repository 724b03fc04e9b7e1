// The link fallback on a real FUSE mount (bindfs), where the kernel's
// no-replace rename is refused and link() stands in for it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "fuse_mount.h"
#include "harness.h"
#include "sys_folder.h"
#include "test_data.h"

namespace {

using rt::Files;

// fs.protected_hardlinks refuses to link another user's file that the
// runner may not write, as exFAT mounted as root's refuses every link with
// the same EPERM. The file is renamed by a look and a plain rename, which
// the folder's lock keeps other runs out of.
TEST(ProgramOnFuse, LinkRefusedByTheProtectionRenamesUnderTheLock) {
  if (rt::under_wine()) RT_SKIP(windows) << "a FUSE mount of the Linux side";
  if (geteuid() != 0) RT_SKIP(root) << "needs root, to mount and to run as other users";
  if (!rt::bindfs_can_mount()) RT_SKIP(mount) << "needs bindfs and /dev/fuse";
  if (rt::read_file("/proc/sys/fs/protected_hardlinks") != "1\n")
    RT_SKIP(mount) << "fs.protected_hardlinks is off";
  // The mount stays with this process and goes with it.
  ASSERT_TRUE(rt::own_mount_namespace());

  rt::TempDir t;
  const rt::fs::path under = t.root() / "under";
  rt::fs::create_directory(under);
  rt::write_files(under, {{"01-01.txt", "a"}, {"01-02.txt", "b"}});
  const uid_t other = 12345, runner = 23456;
  ASSERT_EQ(chmod(under.c_str(), 0777), 0);
  ASSERT_EQ(chown((under / "01-01.txt").c_str(), other, other), 0);
  ASSERT_EQ(chown((under / "01-02.txt").c_str(), runner, runner), 0);
  Files after;
  rt::Outcome r;
  {
    const rt::FuseDaemon bindfs(rt::bindfs_words(under, t.work()), t.work());
    ASSERT_TRUE(bindfs.mounted());
    r = rt::finish(t, rt::start(t, "1 2 1 1 2", rt::as_user(t, rt::command, runner)));
    after = rt::read_folder(t.work());
  }

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(after, (Files{{".1.in", "a"}, {".2.in", "b"}, {".info", rt::summary(2)}}));
}

// On a FUSE mount the server decides on its own: every dry run says so on
// stderr, once and before the plan, and is otherwise what it is on the
// folder beneath, status and all.
TEST(ProgramOnFuse, DryRunSaysWhatItCannotSee) {
  if (rt::under_wine()) RT_SKIP(windows) << "a FUSE mount of the Linux side";
  if (geteuid() != 0) RT_SKIP(root) << "needs root, to mount";
  if (!rt::bindfs_can_mount()) RT_SKIP(mount) << "needs bindfs and /dev/fuse";
  ASSERT_TRUE(rt::own_mount_namespace());

  rt::TempDir fuse, plain;
  const rt::fs::path under = fuse.root() / "under";
  rt::fs::create_directory(under);
  const Files files = {{"01-01.txt", "a"}, {"01-02.txt", "b"}, {".1.out", "c"}, {".2.out", "d"}};
  rt::write_files(under, files);
  rt::write_files(plain.work(), files);
  const rt::FuseDaemon bindfs(rt::bindfs_words(under, fuse.work()), fuse.work());
  ASSERT_TRUE(bindfs.mounted());
  const std::string warning = rt::cp949(rt::kCannotSee);
  for (const char* option : {"-n", "-nq", "-nu", "-nqu"}) {
    for (const char* answers : {"1 2 1 1 2", "2 1 1 1 1", "x"}) {
      const rt::Outcome seen = rt::run(plain, answers, {option});
      const rt::Outcome r = rt::run(fuse, answers, {option});
      EXPECT_EQ(r.err, warning + seen.err) << option << " " << answers;
      EXPECT_EQ(r.out, seen.out) << option << " " << answers;
      EXPECT_EQ(r.status, seen.status) << option << " " << answers;
    }
  }
  // The line is advice: with stderr closed, and nothing else to say there,
  // the dry run's status is still what the looks found.
  std::vector<std::string> words = rt::command;
  words.push_back("-nq");
  const rt::Outcome quiet = rt::finish(fuse, rt::start(fuse, "1 2 1 1 2", words, [] { close(2); }));
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(rt::read_folder(fuse.work()), files);
}

// A FUSE mount answers lstat from a cache that another process's link
// leaves as it was, for up to a second: the look at how many names a file
// has asks the server, so that in a folder that cannot be listed a rename
// that another run holds cut in two is seen.
TEST(ProgramOnFuse, TheNamesOfAFileAreAskedOfTheServer) {
  if (rt::under_wine()) RT_SKIP(windows) << "a FUSE mount of the Linux side";
  if (geteuid() != 0) RT_SKIP(root) << "needs root, to mount";
  if (!rt::bindfs_can_mount()) RT_SKIP(mount) << "needs bindfs and /dev/fuse";
  ASSERT_TRUE(rt::own_mount_namespace());
  rt::TempDir t;
  const rt::fs::path under = t.root() / "under";
  rt::fs::create_directory(under);
  rt::write_files(under, {{"01-01.txt", "a"}});
  const rt::FuseDaemon bindfs(rt::bindfs_words(under, t.work()), t.work());
  ASSERT_TRUE(bindfs.mounted());
  const rt::fs::path source = t.work() / "01-01.txt";
  struct stat st;
  ASSERT_EQ(lstat(source.c_str(), &st), 0);  // the kernel now holds one name
  ASSERT_EQ(link(source.c_str(), (t.work() / ".1.in").c_str()), 0);
  const std::optional<renumber::sys::FileId> id = renumber::sys::fresh_file_id(source.c_str());
  ASSERT_TRUE(id);
  EXPECT_EQ(id->names, 2u);
}

// bindfs --chmod-deny refuses every change of mode: the summary is replaced
// all the same where the new file has the old one's mode, or grants no
// more, and refused where it would let others read what they could not.
TEST(ProgramOnFuse, SummaryWhereNoModeMayBeSet) {
  if (rt::under_wine()) RT_SKIP(windows) << "a FUSE mount of the Linux side";
  if (geteuid() != 0) RT_SKIP(root) << "needs root, to mount";
  if (!rt::bindfs_can_mount()) RT_SKIP(mount) << "needs bindfs and /dev/fuse";
  ASSERT_TRUE(rt::own_mount_namespace());
  const struct {
    const char* name;
    mode_t old_mode;
    int status;
    const char* err;
    const char* info;
  } rows[] = {
      {"same_mode", 0644, 0, "renumber: .info: 파일 수가 바뀌었습니다: 9 -> 1\n", "1\n2000\n"},
      {"narrower_mode_asked_for", 0664, 0, "renumber: .info: 파일 수가 바뀌었습니다: 9 -> 1\n", "1\n2000\n"},
      {"wider_than_the_old", 0600, 1, "renumber: .info: 요약 파일을 쓸 수 없습니다: 권한이 없습니다\n",
       "9\n2000\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    const rt::fs::path under = t.root() / "under";
    rt::fs::create_directory(under);
    rt::write_files(under, {{"01-01.txt", "a"}, {".info", "9\n2000\n"}});
    ASSERT_EQ(chmod((under / ".info").c_str(), row.old_mode), 0);
    std::vector<std::string> words = rt::bindfs_words(under, t.work());
    words.insert(words.begin() + 1, "--chmod-deny");
    const rt::FuseDaemon bindfs(words, t.work());
    ASSERT_TRUE(bindfs.mounted());
    const rt::Outcome r = rt::run(t, "1 1 1 1 1", {"-q"});
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, rt::cp949(row.err));
    EXPECT_EQ(rt::read_file(t.work() / ".info"), row.info);
    EXPECT_TRUE(rt::fs::exists(t.work() / ".1.in"));
  }
}

// A test that is killed takes its FUSE daemon with it: a child that has
// mounted is killed with SIGKILL, and the daemon it started is gone within
// 2 s. This process takes in the orphans (PR_SET_CHILD_SUBREAPER), so that
// it can tell a daemon that ended from one that lives on elsewhere.
TEST(ProgramOnFuse, DaemonEndsWhenTheTestIsKilled) {
  if (rt::under_wine()) RT_SKIP(windows) << "a FUSE mount of the Linux side";
  if (geteuid() != 0) RT_SKIP(root) << "needs root, to mount";
  if (!rt::bindfs_can_mount()) RT_SKIP(mount) << "needs bindfs and /dev/fuse";
  rt::TempDir t;
  const rt::fs::path under = t.root() / "under";
  rt::fs::create_directory(under);
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int pids[2];
  ASSERT_EQ(pipe(pids), 0);
  const pid_t test = fork();
  if (test == 0) {
    close(pids[0]);
    if (!rt::own_mount_namespace()) _exit(1);
    const rt::FuseDaemon bindfs(rt::bindfs_words(under, t.work()), t.work());
    const pid_t daemon = bindfs.mounted() ? bindfs.pid() : -1;
    if (write(pids[1], &daemon, sizeof daemon) != sizeof daemon) _exit(1);
    for (;;) pause();
  }
  close(pids[1]);
  pid_t daemon = -1;
  const bool told = read(pids[0], &daemon, sizeof daemon) == sizeof daemon;
  close(pids[0]);
  kill(test, SIGKILL);
  waitpid(test, nullptr, 0);
  ASSERT_TRUE(told);
  ASSERT_GT(daemon, 0) << "bindfs did not mount";
  bool gone = false;
  for (int waited = 0; waited <= 2000 && !gone; waited += 10) {
    gone = waitpid(daemon, nullptr, WNOHANG) == daemon;
    if (!gone) usleep(10000);
  }
  if (!gone) {
    kill(daemon, SIGKILL);
    waitpid(daemon, nullptr, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(gone) << "the daemon outlived the test that started it";
}

// exFAT mounted as root's for everyone (uid=0,gid=0,dmask=000,fmask=022):
// every link is refused with EPERM, which the kernel's hard-link protection
// would explain too, as every file is root's and not the user's to write.
// A normal user's run renames each file by a look and a plain rename, under
// the folder's lock, as mv does; the dry run foresees it.
TEST(ProgramOnExfat, OfRootRenamesForAUserUnderTheLock) {
  if (rt::under_wine()) RT_SKIP(windows) << "a FUSE mount of the Linux side";
  if (geteuid() != 0)
    RT_SKIP(root) << "needs root, to mount an image through FUSE and to run as another user";
  ASSERT_TRUE(rt::own_mount_namespace());
  rt::TempDir t;
  const rt::StickMount stick(rt::Stick::exfat, t.root() / "stick.img", t.work(),
                             "uid=0,gid=0,dmask=000,fmask=022");
  if (!stick.why_not().empty()) RT_SKIP(mount) << stick.why_not();
  const Files before = {{"01-01.txt", "a"}, {"01-02.txt", "b"}};
  rt::write_files(t.work(), before);
  const std::vector<std::string> as_user = rt::as_user(t, rt::command, 65534);
  std::vector<std::string> dry = as_user;
  dry.push_back("-nq");
  const rt::Outcome looked = rt::finish(t, rt::start(t, "1 2 1 1 2", dry));
  EXPECT_EQ(looked.status, 0) << looked.err;
  EXPECT_EQ(looked.out, "01-01.txt -> .1.in\n01-02.txt -> .2.in\n");
  EXPECT_EQ(rt::read_folder(t.work()), before);
  const rt::Outcome r = rt::finish(t, rt::start(t, "1 2 1 1 2", as_user));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(rt::read_folder(t.work()), (Files{{".1.in", "a"}, {".2.in", "b"}, {".info", rt::summary(2)}}));
}

// FAT and exFAT as users mount their USB sticks, through FUSE: names match
// without their letter case, and there are no modes to set. Only the names
// that the listing shows exactly are the run's, and .info is replaced.
class ProgramOnStick : public testing::TestWithParam<rt::Stick> {};

TEST_P(ProgramOnStick, OnlyExactNamesAndTheSummaryReplaced) {
  if (rt::under_wine()) RT_SKIP(windows) << "a FUSE mount of the Linux side";
  if (geteuid() != 0) RT_SKIP(root) << "needs root, to mount an image through FUSE";
  ASSERT_TRUE(rt::own_mount_namespace());
  const std::string not_renamed = "이름을 바꾸지 않았습니다: 대소문자만 다른 ";
  const struct {
    const char* name;
    Files before;
    const char* answers;
    const char* option;
    int status;
    std::string out, err;
    Files after;
  } rows[] = {
      {"forward",
       {{"01-01.TXT", "upper"}, {"01-02.txt", "lower"}, {".info", "9\n2000\n"}},
       "1 2 1 1 2",
       "-q",
       1,
       "",
       "renumber: 01-01.txt -> .1.in: " + not_renamed +
           "01-01.TXT 파일만 있습니다\n"
           "renumber: .info: 파일 수가 바뀌었습니다: 9 -> 2\n",
       {{"01-01.TXT", "upper"}, {".2.in", "lower"}, {".info", rt::summary(2)}}},
      {"undo",
       {{".1.in", "a"}, {".2.IN", "MINE"}},
       "1 2 1 1 2",
       "-uq",
       1,
       "",
       "renumber: .2.in -> 01-02.txt: " + not_renamed + ".2.IN 파일만 있습니다\n",
       {{"01-01.txt", "a"}, {".2.IN", "MINE"}}},
      {"check",
       {{".1.in", "a"}, {".2.IN", "MINE"}, {".3.in", "c"}, {".info", "3\n2000\n"}},
       "",
       "-c",
       1,
       ".2.in: 번호가 빠졌습니다; 대소문자만 다른 .2.IN 파일이 있습니다\n",
       "",
       {{".1.in", "a"}, {".2.IN", "MINE"}, {".3.in", "c"}, {".info", "3\n2000\n"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    const rt::StickMount stick(GetParam(), t.root() / "stick.img", t.work());
    if (!stick.why_not().empty()) RT_SKIP(mount) << stick.why_not();
    rt::write_files(t.work(), row.before);
    const rt::Outcome r = rt::run(t, row.answers, {row.option});
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, rt::cp949(row.out));
    EXPECT_EQ(r.err, rt::cp949(row.err));
    EXPECT_EQ(rt::read_folder(t.work()), row.after);
  }
}

INSTANTIATE_TEST_SUITE_P(Sticks, ProgramOnStick, testing::Values(rt::Stick::fat, rt::Stick::exfat),
                         [](const testing::TestParamInfo<rt::Stick>& i) {
                           return std::string(i.param == rt::Stick::fat ? "fusefat" : "exfat_fuse");
                         });

}  // namespace
