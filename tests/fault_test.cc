// Faults around the run: a folder the user may not change, a summary that
// cannot be written, odd entries where files are expected, and a run killed
// half way.
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness.h"
#include "test_data.h"

namespace {

using rt::Files;
using rt::kWorkedAnswers;
using rt::kWorkedBefore;

// The command, run as someone the folder's permissions hold back: root may
// write anywhere, so root runs it as nobody, from a copy of the program that
// nobody can reach (the build may live under a private home).
std::vector<std::string> held_back(const rt::TempDir& t) {
  std::vector<std::string> words = rt::command;
  if (geteuid() != 0) return words;
  const rt::fs::path bin = t.root() / "renumber";
  rt::fs::copy_file(rt::command.back(), bin);
  rt::fs::permissions(bin, rt::fs::perms::all & ~rt::fs::perms::others_write & ~rt::fs::perms::group_write);
  rt::fs::permissions(t.root(), rt::fs::perms::owner_all | rt::fs::perms::group_read |
                                    rt::fs::perms::group_exec | rt::fs::perms::others_read |
                                    rt::fs::perms::others_exec);
  words.back() = bin.string();
  words.insert(words.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return words;
}

TEST(ProgramFaults, ReadOnlyFolderChangesNothingAndSaysWhy) {
  if (rt::under_wine()) GTEST_SKIP() << "Wine runs as the calling user and cannot change to another one";
  rt::TempDir t;
  rt::write_files(t.work(), kWorkedBefore);
  const std::vector<std::string> words = held_back(t);
  rt::fs::permissions(t.work(),
                      rt::fs::perms::owner_write | rt::fs::perms::group_write | rt::fs::perms::others_write,
                      rt::fs::perm_options::remove);
  // A count far beyond the files present costs nothing more, in time or in
  // lines.
  rt::Outcome r = rt::finish(t, rt::start(t, "1 3 2 1 2 2147483645", words));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            rt::cp949("renumber: 01-01.txt ~ 01-02.txt -> .1.in ~ .2.in: 권한이 없습니다\n"
                      "renumber: 02-01.txt -> .3.in: 권한이 없습니다\n"
                      "renumber: 02-02.txt ~ 02-2147483645.txt -> .4.in ~ .2147483647.in: 파일이 없습니다\n"
                      "renumber: .info: 요약 파일을 쓸 수 없습니다: 권한이 없습니다\n"));
  EXPECT_EQ(rt::read_folder(t.work()), kWorkedBefore);
}

// A folder that can be changed but not listed: each task is tried file by
// file until a run of failures, and the rest of it is not tried. Nothing
// says which files the answers left out, as nothing can tell; and --auto,
// which has nothing to count, refuses.
TEST(ProgramFaults, UnlistableFolderGivesUpEachTaskAfterARunOfMisses) {
  if (rt::under_wine()) GTEST_SKIP() << "Wine runs as the calling user and cannot change to another one";
  rt::TempDir t;
  const Files before = {
      {"01-01.txt", "a"}, {"01-02.txt", "b"}, {"01-90.txt", "c"}, {"02-01.txt", "d"}, {"03-01.txt", "e"}};
  rt::write_files(t.work(), before);
  const std::vector<std::string> words = held_back(t);
  rt::fs::permissions(t.work(), rt::fs::perms::owner_write | rt::fs::perms::owner_exec |
                                    rt::fs::perms::group_write | rt::fs::perms::group_exec |
                                    rt::fs::perms::others_write | rt::fs::perms::others_exec);
  for (const char* option : {"-a", "-an"}) {
    std::vector<std::string> with_option = words;
    with_option.push_back(option);
    rt::Outcome a = rt::finish(t, rt::start(t, "1", with_option));
    EXPECT_EQ(a.status, 2) << option;
    EXPECT_EQ(a.err, rt::cp949("renumber: 폴더 목록을 읽을 수 없어 개수를 셀 수 없으므로 아무것도 바꾸지 "
                               "않았습니다\n"))
        << option;
    EXPECT_EQ(a.out, rt::cp949(rt::kPrompts[0])) << option;
  }
  rt::fs::permissions(t.work(), rt::fs::perms::owner_all);
  EXPECT_EQ(rt::read_folder(t.work()), before);
  rt::fs::permissions(t.work(), rt::fs::perms::owner_write | rt::fs::perms::owner_exec |
                                    rt::fs::perms::group_write | rt::fs::perms::group_exec |
                                    rt::fs::perms::others_write | rt::fs::perms::others_exec);
  rt::Outcome r = rt::finish(t, rt::start(t, "1 4 2 1 2147483000 1", words));
  rt::fs::permissions(t.work(), rt::fs::perms::owner_all);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            rt::cp949("renumber: 01-03.txt ~ 01-66.txt -> .3.in ~ .66.in: 파일이 없습니다\n"
                      "renumber: 01-67.txt ~ 01-2147483000.txt -> .67.in ~ .2147483000.in: 폴더 목록을 "
                      "읽을 수 없어 시도하지 않았습니다\n"));
  const Files after = rt::read_folder(t.work());
  EXPECT_EQ(after.count(".1.in") + after.count(".2.in") + after.count(".2147483001.in"), 3u);
  EXPECT_EQ(after.count("01-90.txt") + after.count("03-01.txt"), 2u);
}

// In a sticky folder another user's files cannot be renamed: the dry run
// says so, as the real run does.
TEST(ProgramFaults, DryRunAgreesInAStickyFolder) {
  if (rt::under_wine()) GTEST_SKIP() << "Wine runs as the calling user and cannot change to another one";
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to own the files that another user must not rename";
  rt::TempDir t;
  rt::write_files(t.work(), kWorkedBefore);
  const std::vector<std::string> words = held_back(t);
  rt::fs::permissions(t.work(), rt::fs::perms::all | rt::fs::perms::sticky_bit);
  std::vector<std::string> dry = words;
  dry.push_back("-n");
  rt::Outcome looked = rt::finish(t, rt::start(t, kWorkedAnswers, dry));
  rt::Outcome done = rt::finish(t, rt::start(t, kWorkedAnswers, words));
  EXPECT_EQ(done.status, 1);
  EXPECT_EQ(looked.status, done.status);
  EXPECT_EQ(looked.err, done.err);
  EXPECT_EQ(
      done.err.rfind(rt::cp949("renumber: 01-01.txt ~ 01-02.txt -> .1.in ~ .2.in: 권한이 없습니다\n"), 0), 0u)
      << done.err;
  EXPECT_EQ(rt::read_folder(t.work()).count("01-01.txt"), 1u);
}

TEST(ProgramFaults, SummaryThatIsAFolderIsReported) {
  rt::TempDir t;
  rt::write_files(t.work(), kWorkedBefore);
  rt::fs::create_directory(t.work() / ".info");
  rt::Outcome r = rt::run(t, kWorkedAnswers);
  EXPECT_EQ(r.status, 1);
  const std::string head = rt::cp949("renumber: .info: 요약 파일을 쓸 수 없습니다: ");
  EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  Files after = rt::kWorkedRenamed;
  after[".info"] = "<dir>";
  EXPECT_EQ(rt::read_folder(t.work()), after);
}

// A folder under a source name is renamed like a file, contents and all.
TEST(ProgramFaults, SourceThatIsAFolderMovesWithItsContents) {
  rt::TempDir t;
  rt::write_files(t.work(), {{"01-01.txt", "01-01.txt"}, {"01-02.txt", "<dir>"}, {"01-03.txt", "01-03.txt"}});
  rt::write_files(t.work() / "01-02.txt", {{"inside", "kept"}});
  rt::Outcome r = rt::run(t, "1 3 1 1 3");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      rt::read_folder(t.work()),
      rt::on_disk(
          {{".1.in", "01-01.txt"}, {".2.in", "<dir>"}, {".3.in", "01-03.txt"}, {".info", rt::summary(3)}}));
  EXPECT_EQ(rt::read_folder(t.work() / ".2.in"), (Files{{"inside", "kept"}}));
}

// Killed at any moment, every file is still there exactly once: under its
// old name or its new one, with what it held. That says nothing unless some
// kill came while files were being renamed, so at least one must have.
TEST(ProgramFaults, KilledMidPassEveryFileStaysExactlyOnce) {
  const int tasks = 20, per_task = 1000;
  std::string answers = "1 20000 20 1";
  for (int i = 0; i < tasks; ++i) answers += " 1000";
  // Wine takes longer to start the program and to rename each file.
  // Each kill comes that long after the first rename, so that the early ones
  // land in the middle of the pass however slow the machine is.
  const int scale = rt::under_wine() ? 10 : 1;
  int mid_pass = 0;
  for (int delay_ms : {0, 1 * scale, 4 * scale, 10 * scale, 40 * scale, 160 * scale}) {
    rt::TempDir t;
    std::vector<std::string> order;  // renumber's: task by task, index by index
    Files before;
    for (int task = 1; task <= tasks; ++task)
      for (int f = 1; f <= per_task; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "%02d-%02d.txt", task, f);
        order.push_back(name);
        before[name] = name;
      }
    rt::write_files(t.work(), before);
    rt::kill_after_first_rename(t, answers, rt::command, delay_ms);

    Files after = rt::read_folder(t.work());
    after.erase(".info");
    long seq = 1;
    long renamed = 0, both = 0;
    for (const std::string& name : order) {
      const std::string target = "." + std::to_string(seq++) + ".in";
      const bool old_name = after.count(name) != 0, new_name = after.count(target) != 0;
      ASSERT_TRUE(old_name || new_name) << name << " lost after " << delay_ms << " ms";
      // Down the link fallback, the one file in flight may have both names
      // for a moment; the next run finishes that rename.
      both += old_name && new_name;
      ASSERT_LE(both, 1) << name << " after " << delay_ms << " ms";
      ASSERT_EQ(after[new_name ? target : name], name);
      renamed += new_name;
    }
    ASSERT_EQ(after.size(), before.size() + both) << "after " << delay_ms << " ms";
    std::printf("killed %d ms after the first rename: %ld of %zu files renamed\n", delay_ms, renamed,
                order.size());
    mid_pass += renamed > 0 && renamed < static_cast<long>(order.size());
  }
  EXPECT_GT(mid_pass, 0) << "no kill came after the first rename and before the last";
}

}  // namespace
