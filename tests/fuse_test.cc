// The link fallback on a real FUSE mount (bindfs), where the kernel's
// no-replace rename is refused and link() stands in for it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "test_data.h"

namespace {

using rt::Files;

// fs.protected_hardlinks refuses to link another user's file that the
// runner may not write, as exFAT mounted as root's refuses every link with
// the same EPERM. The file is renamed by a look and a plain rename, which
// the folder's lock keeps other runs out of.
TEST(ProgramOnFuse, LinkRefusedByTheProtectionRenamesUnderTheLock) {
  if (rt::under_wine()) GTEST_SKIP() << "a FUSE mount of the Linux side";
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount and to run as other users";
  if (std::system("command -v bindfs >/dev/null") != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
    GTEST_SKIP() << "needs bindfs and /dev/fuse";
  if (rt::read_file("/proc/sys/fs/protected_hardlinks") != "1\n")
    GTEST_SKIP() << "fs.protected_hardlinks is off";
  // The mount stays with this process and goes with it.
  ASSERT_EQ(unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);

  rt::TempDir t;
  const rt::fs::path under = t.root() / "under";
  rt::fs::create_directory(under);
  rt::write_files(under, {{"01-01.txt", "a"}, {"01-02.txt", "b"}});
  const uid_t other = 12345, runner = 23456;
  ASSERT_EQ(chmod(under.c_str(), 0777), 0);
  ASSERT_EQ(chown((under / "01-01.txt").c_str(), other, other), 0);
  ASSERT_EQ(chown((under / "01-02.txt").c_str(), runner, runner), 0);
  const std::string mount_cmd = "bindfs '" + under.string() + "' '" + t.work().string() + "'";
  ASSERT_EQ(std::system(mount_cmd.c_str()), 0);

  rt::Outcome r = rt::finish(t, rt::start(t, "1 2 1 1 2", rt::as_user(t, rt::command, runner)));
  const Files after = rt::read_folder(t.work());
  umount2(t.work().c_str(), MNT_DETACH);

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(after, (Files{{".1.in", "a"}, {".2.in", "b"}, {".info", rt::summary(2)}}));
}

// On a FUSE mount the server decides on its own: every dry run says so on
// stderr, once and before the plan, and is otherwise what it is on the
// folder beneath, status and all.
TEST(ProgramOnFuse, DryRunSaysWhatItCannotSee) {
  if (rt::under_wine()) GTEST_SKIP() << "a FUSE mount of the Linux side";
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount";
  if (std::system("command -v bindfs >/dev/null") != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
    GTEST_SKIP() << "needs bindfs and /dev/fuse";
  ASSERT_EQ(unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);

  rt::TempDir fuse, plain;
  const rt::fs::path under = fuse.root() / "under";
  rt::fs::create_directory(under);
  const Files files = {{"01-01.txt", "a"}, {"01-02.txt", "b"}, {".1.out", "c"}, {".2.out", "d"}};
  rt::write_files(under, files);
  rt::write_files(plain.work(), files);
  const std::string mount_cmd = "bindfs '" + under.string() + "' '" + fuse.work().string() + "'";
  ASSERT_EQ(std::system(mount_cmd.c_str()), 0);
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
  umount2(fuse.work().c_str(), MNT_DETACH);
}

}  // namespace
