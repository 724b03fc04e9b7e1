// Standard streams that break, close or cannot be read: the work is done all
// the same, and the exit status tells that something went wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "harness.h"
#include "test_data.h"

namespace {

using rt::Files;

const Files& kWorked = rt::kWorkedBefore;
const Files kWorkedDone = [] {
  Files f = rt::kWorkedRenamed;
  f[".info"] = rt::summary(3);
  return f;
}();

// A pipe whose reader has gone: every write to it fails (with SIGPIPE
// unless the program ignores it).
void onto_broken_pipe(int fd) {
  int p[2];
  if (pipe(p) != 0) _exit(125);
  dup2(p[1], fd);
  close(p[0]);
  close(p[1]);
}

TEST(ProgramStreams, BrokenStdoutIsSurvivedAndReported) {
  rt::TempDir t;
  rt::write_files(t.work(), kWorked);
  rt::Outcome r = rt::run_arranged(t, rt::kWorkedAnswers, [] { onto_broken_pipe(1); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk(kWorkedDone));
  EXPECT_EQ(r.err.rfind(rt::cp949("renumber: 표준 출력에 쓸 수 없습니다: ")), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// As in `renumber 2>&1 | head -n 1`: no message can get out, and the
// work is still finished.
TEST(ProgramStreams, BothStreamsBrokenStillFinishTheWork) {
  rt::TempDir t;
  rt::write_files(t.work(), {{"01-01.txt", "01-01.txt"}, {"01-03.txt", "01-03.txt"}});
  rt::Outcome r = rt::run_arranged(t, "1 3 1 1 3", [] {
    onto_broken_pipe(1);
    dup2(1, 2);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(rt::read_folder(t.work()),
            rt::on_disk({{".1.in", "01-01.txt"}, {".3.in", "01-03.txt"}, {".info", "3\n2000\n"}}));
}

TEST(ProgramStreams, FullStdoutIsReported) {
  if (rt::under_wine()) GTEST_SKIP() << "/dev/full is a Linux device";
  rt::TempDir t;
  rt::write_files(t.work(), kWorked);
  rt::Outcome r = rt::run_arranged(t, rt::kWorkedAnswers, [] { dup2(open("/dev/full", O_WRONLY), 1); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk(kWorkedDone));
  EXPECT_EQ(r.err, rt::cp949("renumber: 표준 출력에 쓸 수 없습니다: 디스크 공간이 부족합니다\n"));
}

// A descriptor closed at start must not be taken by the next file opened:
// the messages meant for it would land there.
TEST(ProgramStreams, ClosedStdoutOrStderrCountsAsAFailedWrite) {
  if (rt::under_wine()) GTEST_SKIP() << "Wine opens a console or the null device for a closed descriptor";
  for (int fd : {1, 2}) {
    rt::TempDir t;
    rt::write_files(t.work(), kWorked);
    rt::Outcome r = rt::run_arranged(t, rt::kWorkedAnswers, [fd] { close(fd); });
    EXPECT_EQ(r.status, 1) << "fd " << fd;
    EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk(kWorkedDone)) << "fd " << fd;
    if (fd == 1) {
      EXPECT_EQ(r.err, rt::cp949("renumber: 표준 출력에 쓸 수 없습니다: 닫혀 있습니다\n"));
    }
  }
}

// Missing files make messages on stderr; with stderr closed they go nowhere,
// and certainly not into .info.
TEST(ProgramStreams, MessagesNeverReachTheSummary) {
  if (rt::under_wine()) GTEST_SKIP() << "Wine opens a console or the null device for a closed descriptor";
  rt::TempDir t;
  rt::Outcome r = rt::run_arranged(t, "1 2 1 1 2", [] {
    close(1);
    close(2);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(rt::read_folder(t.work()), (Files{{".info", "2\n2000\n"}}));
}

// Refused before anything changes; end of input and letters still read as
// zeros (the table's cases).
TEST(ProgramStreams, UnreadableStdinIsRefused) {
  if (rt::under_wine()) GTEST_SKIP() << "Wine reads a folder on stdin as an empty input";
  struct Row {
    const char* name;
    std::function<void()> arrange;
    const char* reason;
  } rows[] = {
      {"folder", [] { dup2(open(".", O_RDONLY | O_DIRECTORY), 0); }, "폴더입니다"},
      {"closed", [] { close(0); }, "닫혀 있습니다"},
  };
  for (const Row& row : rows) {
    rt::TempDir t;
    rt::write_files(t.work(), kWorked);
    rt::Outcome r = rt::run_arranged(t, rt::kWorkedAnswers, row.arrange);
    EXPECT_EQ(r.status, 2) << row.name;
    EXPECT_EQ(r.err, rt::cp949(std::string("renumber: 표준 입력을 읽을 수 없습니다: ") + row.reason + "\n"))
        << row.name;
    EXPECT_EQ(rt::read_folder(t.work()), kWorked) << row.name;
  }
}

// Pipes and files get the texts in the locale's encoding on Linux, as a
// terminal does; on Windows they get CP949 whatever the locale. The prompts,
// a failure, the plan and the usage are checked side by side in each.
TEST(ProgramStreams, RedirectedTextsFollowTheLocale) {
  struct Row {
    const char* locale;
    bool utf8;
  } rows[] = {
      {"C", false},
      {"POSIX", false},
      {"C.UTF-8", true},
      // Named but never generated: the name tells the encoding.
      {"ko_KR.UTF-8", true},
      {"ko_KR.EUC-KR", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    const bool utf8 = row.utf8 && !rt::under_wine();
    auto form = [utf8](const std::string& s) { return rt::text_file(utf8 ? s : rt::cp949(s)); };
    rt::TempDir t;
    rt::write_files(t.work(), {{"01-01.txt", "01-01.txt"}});
    rt::Outcome dry = rt::run(t, "1 2 1 1 2", {"-n"}, row.locale);
    std::string asked;
    for (const char* p : rt::kPrompts) asked += p;
    EXPECT_EQ(dry.out, form(asked + rt::task_prompt(1) + "\n01-01.txt -> .1.in\n"));
    EXPECT_EQ(dry.err, form("renumber: 01-02.txt -> .2.in: 파일이 없습니다\n"));
    rt::Outcome help = rt::run(t, "", {"--help", "-x"}, row.locale);
    EXPECT_EQ(help.err.rfind(form("renumber: 알 수 없는 옵션입니다: ")), 0u) << help.err;
    rt::Outcome usage = rt::run(t, "", {"--help"}, row.locale);
    EXPECT_EQ(usage.out.rfind(form("사용법: renumber [옵션]\n")), 0u) << usage.out;
  }
}

}  // namespace
