// Standard streams that break, close or cannot be read: the work is done all
// the same, and the exit status tells that something went wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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
  if (rt::under_wine()) RT_SKIP(windows) << "/dev/full is a Linux device";
  rt::TempDir t;
  rt::write_files(t.work(), kWorked);
  rt::Outcome r = rt::run_arranged(t, rt::kWorkedAnswers, [] { dup2(open("/dev/full", O_WRONLY), 1); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk(kWorkedDone));
  EXPECT_EQ(r.err, rt::cp949("renumber: 표준 출력에 쓸 수 없습니다: 디스크 공간이 부족합니다\n"));
}

// A descriptor closed at start must not be taken by the next file opened:
// the messages meant for it would land there. It is a failure only where
// something has to be written to it, and a note is not. Wine hands the Windows build a handle
// for it that refuses every write, and that reads as closed too.
TEST(ProgramStreams, ClosedStdoutOrStderrFailsOnlyWhenWritten) {
  struct Row {
    const char* name;
    int fd;
    std::vector<std::string> args;
    const char* answers;
    int status;
    const char* err;
    Files after;
  } rows[] = {
      {"stdout_with_questions",
       1,
       {},
       rt::kWorkedAnswers,
       1,
       "renumber: 표준 출력에 쓸 수 없습니다: 닫혀 있습니다\n",
       kWorkedDone},
      {"stdout_quiet", 1, {"-q"}, rt::kWorkedAnswers, 0, "", kWorkedDone},
      {"stdout_quiet_plan",
       1,
       {"-nq"},
       rt::kWorkedAnswers,
       1,
       "renumber: 표준 출력에 쓸 수 없습니다: 닫혀 있습니다\n",
       kWorked},
      {"stderr_quiet", 2, {"-q"}, rt::kWorkedAnswers, 0, "", kWorkedDone},
      {"stderr_with_a_failure", 2, {"-q"}, "1 3 2 1 2 2", 1, "", kWorkedDone},
      // A note (here: a file the answers leave out) is no failure, and a
      // stderr that nobody opened does not make it one.
      {"stderr_with_a_note",
       2,
       {"-q"},
       "1 3 2 1 2 0",
       0,
       "",
       {{".1.in", "01-01.txt"},
        {".2.in", "01-02.txt"},
        {"02-01.txt", "02-01.txt"},
        {".info", rt::summary(3)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), kWorked);
    std::vector<std::string> words = rt::command;
    words.insert(words.end(), row.args.begin(), row.args.end());
    const int fd = row.fd;
    rt::Outcome r = rt::finish(t, rt::start(t, row.answers, words, [fd] { close(fd); }));
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk(row.after));
    if (fd == 1) {
      EXPECT_EQ(r.err, rt::text_file(rt::cp949(row.err)));
    }
  }
}

// Missing files make messages on stderr; with stderr closed they go nowhere,
// and certainly not into .info.
TEST(ProgramStreams, MessagesNeverReachTheSummary) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine opens a console or the null device for a closed descriptor";
  rt::TempDir t;
  rt::write_files(t.work(), {{".1.in", "renamed"}});
  rt::Outcome r = rt::run_arranged(t, "1 2 1 1 2", [] {
    close(1);
    close(2);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(rt::read_folder(t.work()), (Files{{".1.in", "renamed"}, {".info", "2\n2000\n"}}));
}

// Refused before anything changes, whether the answers are asked or --auto
// reads only the first; end of input and letters still read as zeros (the
// table's cases).
TEST(ProgramStreams, UnreadableStdinIsRefused) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine reads a folder on stdin as an empty input";
  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::string line;
  } rows[] = {
      {"folder", [] { dup2(open(".", O_RDONLY | O_DIRECTORY), 0); },
       rt::cp949("renumber: 표준 입력을 읽을 수 없습니다: 폴더입니다\n")},
      {"closed", [] { close(0); }, rt::cp949("renumber: 표준 입력을 읽을 수 없습니다: 닫혀 있습니다\n")},
      // The master side of a terminal whose last user has gone: an I/O
      // error, not the end. A terminal on stdin, under the C locale: English.
      {"terminal_gone",
       [] {
         int master, slave;
         if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(125);
         close(slave);
         dup2(master, 0);
         close(master);
       },
       "renumber: cannot read standard input: input/output error\n"},
  };
  for (const Row& row : rows) {
    for (const char* option : {"", "-a"}) {
      rt::TempDir t;
      rt::write_files(t.work(), kWorked);
      std::vector<std::string> words = rt::command;
      if (*option) words.push_back(option);
      rt::Outcome r = rt::finish(t, rt::start(t, rt::kWorkedAnswers, words, row.arrange));
      EXPECT_EQ(r.status, 2) << row.name << " " << option;
      EXPECT_EQ(r.err, row.line) << row.name << " " << option;
      EXPECT_EQ(rt::read_folder(t.work()), kWorked) << row.name << " " << option;
    }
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
    EXPECT_EQ(usage.out.rfind(form("사용법: renumber [옵션]... [폴더]\n")), 0u) << usage.out;
  }
}

// Whether the process `pid` has ended, without reaping it.
bool ended(int pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A stream handed over non-blocking (the flag belongs to the pipe, so
// whoever shares it can set it) is waited for: a slow reader of stdout or
// stderr still gets every line, and answers that come late are still read.
TEST(ProgramStreams, NonBlockingStreamsAreWaitedFor) {
  if (rt::under_wine())
    RT_SKIP(windows) << "Wine reads and writes its own handles, not the Linux pipe's flags";
  // Every other file present: a plan line and a failure line for each,
  // many times what the pipe holds.
  Files files;
  for (int i = 1; i <= 5000; i += 2) {
    char name[16];
    std::snprintf(name, sizeof name, "01-%02d.txt", i);
    files[name] = "";
  }
  const std::string answers = "1 5000 1 1 5000";
  for (int fd : {0, 1, 2}) {
    rt::TempDir t;
    rt::write_files(t.work(), files);
    const rt::Outcome want = rt::run(t, answers, {"-n"});
    rt::fs::remove(t.root() / "stdout");  // the first prompt of the next run shows there
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const int ours = fd == 0 ? p[1] : p[0], theirs = fd == 0 ? p[0] : p[1];
    fcntl(theirs, F_SETFL, O_NONBLOCK);
    if (fd != 0) fcntl(theirs, F_SETPIPE_SZ, 4096);
    std::vector<std::string> words = rt::command;
    words.push_back("-n");
    const int pid = rt::start(t, answers, words, [&] {
      dup2(theirs, fd);
      close(p[0]);
      close(p[1]);
    });
    close(theirs);
    std::string got;
    if (fd == 0) {
      // The answers come once the program waits for the first one.
      while (rt::read_file(t.root() / "stdout").empty() && !ended(pid)) usleep(1000);
      // A program that gave up has closed its end: a failed write, not the
      // end of the tests.
      auto old_handler = signal(SIGPIPE, SIG_IGN);
      EXPECT_EQ(write(ours, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
      signal(SIGPIPE, old_handler);
    } else {
      // The reader starts once the pipe has stopped filling: the program
      // has then met it full, as its output is many times the pipe's size.
      int queued = 0, before = -1, steady = 0;
      while (steady < 20 && !ended(pid) && ioctl(ours, FIONREAD, &queued) == 0) {
        steady = queued > 0 && queued == before ? steady + 1 : 0;
        before = queued;
        usleep(1000);
      }
      char buf[4096];
      ssize_t k;
      while ((k = read(ours, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(k));
    }
    close(ours);
    rt::Outcome r = rt::finish(t, pid);
    (fd == 1 ? r.out : fd == 2 ? r.err : got) = got;
    EXPECT_EQ(r.status, want.status) << "fd " << fd;
    EXPECT_EQ(r.out, want.out) << "fd " << fd;
    EXPECT_EQ(r.err, want.err) << "fd " << fd;
    EXPECT_EQ(rt::read_folder(t.work()), files) << "fd " << fd;
  }
}

}  // namespace
