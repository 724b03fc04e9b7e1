// Faults around the run: a folder the user may not change, a summary that
// cannot be written, and odd entries where files are expected.
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness.h"
#include "test_data.h"

namespace {

using rt::Files;
using rt::kWorkedAnswers;
using rt::kWorkedBefore;

// The command, run as someone the folder's permissions hold back: root may
// write anywhere, so root runs it as nobody.
std::vector<std::string> held_back(const rt::TempDir& t) {
  if (geteuid() != 0) return rt::command;
  return rt::as_user(t, rt::command, 65534);
}

TEST(ProgramFaults, ReadOnlyFolderChangesNothingAndSaysWhy) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine runs as the calling user and cannot change to another one";
  rt::TempDir t;
  rt::write_files(t.work(), kWorkedBefore);
  const std::vector<std::string> words = held_back(t);
  rt::fs::permissions(t.work(),
                      rt::fs::perms::owner_write | rt::fs::perms::group_write | rt::fs::perms::others_write,
                      rt::fs::perm_options::remove);
  // A count far beyond the files present costs nothing more, in time or in
  // lines.
  rt::Outcome r = rt::finish(t, rt::start(t, "1 2147483647 2 1 2 2147483645", words));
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
  if (rt::under_wine()) RT_SKIP(windows) << "Wine runs as the calling user and cannot change to another one";
  rt::TempDir t;
  const Files before = {
      {"01-01.txt", "a"}, {"01-02.txt", "b"}, {"01-90.txt", "c"}, {"02-01.txt", "d"}, {"03-01.txt", "e"}};
  rt::write_files(t.work(), before);
  const std::vector<std::string> words = held_back(t);
  // The runner's own files: the link fallback may not link another user's
  // file that it cannot write (fs.protected_hardlinks).
  if (geteuid() == 0) {
    for (const char* name : {"01-01.txt", "01-02.txt", "01-90.txt", "02-01.txt"})
      ASSERT_EQ(chown((t.work() / name).c_str(), 65534, 65534), 0);
  }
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
  rt::Outcome r = rt::finish(t, rt::start(t, "1 2147483001 2 1 2147483000 1", words));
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
  if (rt::under_wine()) RT_SKIP(windows) << "Wine runs as the calling user and cannot change to another one";
  if (geteuid() != 0) RT_SKIP(root) << "needs root, to own the files that another user must not rename";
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

}  // namespace
