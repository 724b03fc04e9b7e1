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
// runner may not write. That says nothing of the filesystem, which has hard
// links: a check and a plain rename instead would replace whatever another
// program made under the new name meanwhile. The file keeps its name.
TEST(ProgramOnFuse, LinkRefusedByTheProtectionKeepsTheName) {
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

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, rt::cp949("renumber: 01-01.txt -> .1.in: 권한이 없습니다\n"));
  EXPECT_EQ(after, (Files{{"01-01.txt", "a"}, {".2.in", "b"}, {".info", rt::summary(2)}}));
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

// Two runs at once down the link fallback: the first is held between its
// link and its unlink while the second renames the same file, with the same
// answers (it finishes the first's rename), or with other answers (it finds
// the file under the first's name too, as a killed run leaves it, and leaves
// it to the first). FUSE answers a stat from the kernel's cache, kept for a
// second, which may still count the name that the second run removed; the
// hold (0.7 s) leaves the second run room and falls within that second. The
// file must end under exactly one name all the same, never under none.
TEST(ProgramOnFuse, TwoRunsAtOnceLeaveTheFileUnderOneName) {
  if (rt::under_wine()) GTEST_SKIP() << "a FUSE mount of the Linux side";
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount";
  if (std::system("command -v bindfs >/dev/null") != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
    GTEST_SKIP() << "needs bindfs and /dev/fuse";
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  ASSERT_EQ(unshare(CLONE_NEWNS), 0);
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
  const struct {
    const char* name;
    const char* second_answers;
    Files after;
    int first_status, second_status;
  } rows[] = {
      {"same_answers", "1 1 1 1 1", {{".1.in", "a"}, {".info", rt::summary(1)}}, 0, 0},
      // The second run would make the file .2.in; it finds it under the
      // first's name too and leaves it (00-01.txt, its .1.in, is missing).
      {"another_number", "1 2 2 0 1 1", {{".1.in", "a"}, {".info", rt::summary(1)}}, 0, 1},
      {"other_kind", "2 1 1 1 1", {{".1.in", "a"}, {".info", rt::summary(1)}}, 0, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t, other;
    const rt::fs::path under = t.root() / "under";
    rt::fs::create_directory(under);
    rt::write_files(under, {{"01-01.txt", "a"}});
    const std::string mount_cmd = "bindfs '" + under.string() + "' '" + t.work().string() + "'";
    ASSERT_EQ(std::system(mount_cmd.c_str()), 0);
    // A leak checker cannot end its run under a tracer.
    std::vector<std::string> held = {"env",    "ASAN_OPTIONS=detect_leaks=0",
                                     "strace", "-qq",
                                     "-o",     "/dev/null",
                                     "-e",     "inject=unlink:delay_enter=700000:when=1"};
    held.insert(held.end(), rt::command.begin(), rt::command.end());
    std::vector<std::string> second = {"env", "-C", t.work().string()};
    second.insert(second.end(), rt::command.begin(), rt::command.end());
    const int first = rt::start(t, "1 1 1 1 1", held);
    // The second starts once the first has linked and is held before its
    // unlink, however slowly the first started.
    ASSERT_TRUE(rt::wait_for_entry(under / ".1.in", 10000));
    const rt::Outcome two = rt::finish(other, rt::start(other, row.second_answers, second));
    const rt::Outcome one = rt::finish(t, first);
    const Files after = rt::read_folder(t.work());
    umount2(t.work().c_str(), MNT_DETACH);
    EXPECT_EQ(two.status, row.second_status) << two.err;
    EXPECT_EQ(one.status, row.first_status) << one.err;
    EXPECT_EQ(after, row.after);
  }
}

}  // namespace
