// An interrupt during the renames (SIGINT, SIGTERM, SIGHUP; Ctrl-C on
// Windows) stops the run between two renames: what -v holds is written, one
// line says how many files were renamed, no .info is written, and the run
// ends by the signal, so that the shell sees 128 + its number. The same
// answers then finish the job. strace sends each signal as a chosen system
// call returns, so that the run is stopped at the same rename every time;
// under Wine, the signal comes from outside, as kill -INT sends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using rt::Files;

constexpr int kFiles = 6;
// What the folder held before: six sources and the .info of an earlier run,
// which an interrupted run must leave as it is.
const std::string kOldSummary = "9\n2000\n";
const char* const kAnswers = "1 6 1 1 6";

std::string source(int i) { return "01-0" + std::to_string(i) + ".txt"; }
std::string target(int i) { return "." + std::to_string(i) + ".in"; }

// The folder with its first `renamed` files renamed and the rest as they
// were; the old .info stays.
Files renamed_up_to(int renamed) {
  Files f = {{".info", kOldSummary}};
  for (int i = 1; i <= kFiles; ++i) f[i <= renamed ? target(i) : source(i)] = source(i);
  return f;
}

Files before() { return renamed_up_to(0); }

Files finished() {
  Files f = renamed_up_to(kFiles);
  f[".info"] = rt::text_file(rt::summary(kFiles));
  return f;
}

// The lines that -v writes for the first `renamed` files.
std::string listed_up_to(int renamed) {
  std::string s;
  for (int i = 1; i <= renamed; ++i) s += source(i) + " -> " + target(i) + "\n";
  return rt::text_file(s);
}

std::string stopped_line(int renamed) {
  return rt::cp949(rt::text_file("renumber: 이름을 " + std::to_string(renamed) +
                                 "개 바꾼 뒤 중단했습니다. 같은 답으로 다시 실행하면 끝납니다\n"));
}

bool have_strace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// A signal that strace sends the run as its `nth` call of `call` returns.
struct Sent {
  std::string call;
  const char* signal;
  int nth;
};

// `words` under strace, which sends each of `sent`.
std::vector<std::string> signalled(const std::vector<std::string>& words, const std::vector<Sent>& sent) {
  std::vector<std::string> w = {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-qq", "-o", "/dev/null"};
  std::string traced;
  for (const Sent& s : sent) {
    w.insert(w.end(), {"-e", "inject=" + s.call + ":signal=" + s.signal + ":when=" + std::to_string(s.nth)});
    traced += (traced.empty() ? "" : ",") + s.call;
  }
  w.insert(w.end(), {"-e", "trace=" + traced});
  w.insert(w.end(), words.begin(), words.end());
  return w;
}

std::vector<std::string> with_args(std::vector<std::string> words, const std::vector<std::string>& args) {
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// The rerun with the same answers finishes the job: every file renamed once
// and .info written. The files renamed already are named as missing.
void expect_the_same_answers_finish(const rt::TempDir& t, const std::string& answers,
                                    const std::vector<std::string>& args, const Files& whole) {
  const rt::Outcome again = rt::run(t, answers, args);
  EXPECT_EQ(again.status, 1) << again.err;
  EXPECT_EQ(rt::read_folder(t.work()), whole);
}

// Each signal, on each rename path, forward and back: the run stops right
// after the third rename. On the link fallback the signal comes between
// the third file's link and its unlink, and that rename is finished first,
// so that no file is left under two names.
TEST(ProgramInterrupted, StopsBetweenTwoRenamesAndTheSameAnswersFinish) {
  if (rt::under_wine()) RT_SKIP(windows) << "strace follows the Linux program; Wine's case is ByKillInt";
  if (!have_strace()) RT_SKIP(tool) << "needs strace";
  struct Row {
    const char* name;
    const char* signal;
    int status;
    std::vector<std::string> program;
    const char* call;
    bool undo = false;
  } rows[] = {
      {"sigint", "SIGINT", 130, rt::command, "renameat2"},
      {"sigterm", "SIGTERM", 143, rt::command, "renameat2"},
      {"sighup", "SIGHUP", 129, rt::command, "renameat2"},
      {"sigint_between_link_and_unlink", "SIGINT", 130, {RENUMBER_LINK_PATH_CMD}, "link"},
      {"sigint_undo", "SIGINT", 130, rt::command, "renameat2", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    // The undo starts where a whole forward run ended, and goes back.
    Files start = row.undo ? finished() : before();
    rt::write_files(t.work(), start);
    const std::vector<std::string> args = {row.undo ? "-uqv" : "-qv"};
    const rt::Outcome r = rt::finish(
        t, rt::start(t, kAnswers, signalled(with_args(row.program, args), {{row.call, row.signal, 3}})));
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, stopped_line(3));
    if (row.undo) {
      std::string listed;
      for (int i = 1; i <= 3; ++i) listed += target(i) + " -> " + source(i) + "\n";
      EXPECT_EQ(r.out, listed);
      Files now = finished();
      for (int i = 1; i <= 3; ++i) {
        now.erase(target(i));
        now[source(i)] = source(i);
      }
      EXPECT_EQ(rt::read_folder(t.work()), now);
      expect_the_same_answers_finish(t, kAnswers, {"-uq"}, [] {
        Files f = renamed_up_to(0);
        f[".info"] = rt::summary(kFiles);
        return f;
      }());
    } else {
      EXPECT_EQ(r.out, listed_up_to(3));
      EXPECT_EQ(rt::read_folder(t.work()), renamed_up_to(3));
      expect_the_same_answers_finish(t, kAnswers, {"-q"}, finished());
    }
  }
}

// An interrupt that comes once the summary's temporary file exists (here as
// it is synced) lets the summary finish: the job is whole, no temporary
// file stays, and the run then ends by the signal, with no line that would
// ask for a rerun.
TEST(ProgramInterrupted, WhileTheSummaryIsWrittenTheSummaryIsFinished) {
  if (rt::under_wine()) RT_SKIP(windows) << "strace follows the Linux program";
  if (!have_strace()) RT_SKIP(tool) << "needs strace";
  rt::TempDir t;
  rt::write_files(t.work(), before());
  const rt::Outcome r = rt::finish(
      t, rt::start(t, kAnswers, signalled(with_args(rt::command, {"-q"}), {{"fsync", "SIGINT", 1}})));
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.err, rt::cp949("renumber: .info: 파일 수가 바뀌었습니다: 9 -> 6\n"));
  EXPECT_EQ(rt::read_folder(t.work()), finished());
}

// The wait for the folder's lock, which another program holds, ends as an
// interrupt comes: the run says so, changes nothing and ends by the signal,
// where it would otherwise wait out its 30 s and refuse.
TEST(ProgramInterrupted, WhileWaitingForTheFoldersLock) {
  if (rt::under_wine()) RT_SKIP(windows) << "the folder's lock is the Linux program's";
  const std::string waiting =
      rt::cp949("renumber: 이 폴더를 쥐고 있는 다른 프로그램을 기다립니다 (최대 30초)\n");
  const std::string stopped = rt::cp949(
      "renumber: 이 폴더를 쥐고 있는 다른 프로그램을 기다리다가 중단했습니다. 아무것도 바꾸지 않았습니다\n");
  // With -a the wait comes before the counts are taken: no command of
  // answers can be given.
  const struct {
    const char* option;
    const char* answers;
  } rows[] = {{"-q", kAnswers}, {"-aq", "1\n"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    rt::TempDir t;
    rt::write_files(t.work(), before());
    const int held = open(t.work().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const int pid = rt::start(t, row.answers, with_args(rt::command, {row.option}));
    // It says that it waits after a second.
    for (int i = 0; i < 1000 && rt::read_file(t.root() / "stderr").empty(); ++i) usleep(10000);
    kill(pid, SIGINT);
    const rt::Outcome r = rt::finish(t, pid);
    close(held);
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(r.err, waiting + stopped);
    EXPECT_EQ(rt::read_folder(t.work()), before());
  }
}

// A signal that was ignored at the start stays ignored: nohup and a shell's
// background job keep the run going to its end.
TEST(ProgramInterrupted, SignalIgnoredAtStartStaysIgnored) {
  if (rt::under_wine()) RT_SKIP(windows) << "strace follows the Linux program";
  if (!have_strace()) RT_SKIP(tool) << "needs strace";
  const struct {
    const char* name;
    int ignored;
    const char* sent;
  } rows[] = {{"nohup", SIGHUP, "SIGHUP"}, {"background_job", SIGINT, "SIGINT"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), before());
    const int ignored = row.ignored;
    const rt::Outcome r = rt::finish(
        t, rt::start(t, kAnswers, signalled(with_args(rt::command, {"-q"}), {{"renameat2", row.sent, 3}}),
                     [ignored] { signal(ignored, SIG_IGN); }));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, rt::cp949("renumber: .info: 파일 수가 바뀌었습니다: 9 -> 6\n"));
    EXPECT_EQ(rt::read_folder(t.work()), finished());
  }
}

// A second interrupt ends the run at once, as a rename stuck on a server
// that has gone must still be stoppable: here the first comes between the
// third file's link and its unlink on the link fallback, the second as the
// unlink returns, and the run ends there, before any line of its own.
TEST(ProgramInterrupted, SecondInterruptEndsTheRunAtOnce) {
  if (rt::under_wine()) RT_SKIP(windows) << "strace follows the Linux program";
  if (!have_strace()) RT_SKIP(tool) << "needs strace";
  rt::TempDir t;
  rt::write_files(t.work(), before());
  const rt::Outcome r = rt::finish(t, rt::start(t, kAnswers,
                                                signalled({RENUMBER_LINK_PATH_CMD, "-qv"},
                                                          {{"link", "SIGINT", 3}, {"unlink", "SIGINT", 3}})));
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(rt::read_folder(t.work()), renamed_up_to(3));
}

// The dry run changes nothing and keeps each signal's own action: it ends
// at once, with no line of its own, here as it lists the folder.
TEST(ProgramInterrupted, DryRunKeepsTheDefaultAction) {
  if (rt::under_wine()) RT_SKIP(windows) << "strace follows the Linux program";
  if (!have_strace()) RT_SKIP(tool) << "needs strace";
  rt::TempDir t;
  rt::write_files(t.work(), before());
  const rt::Outcome r = rt::finish(
      t, rt::start(t, kAnswers, signalled(with_args(rt::command, {"-qn"}), {{"getdents64", "SIGINT", 1}})));
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(rt::read_folder(t.work()), before());
}

// -a refuses a folder whose series has begun, so its line gives the command
// that pipes in the answers it took, and those answers finish the job.
TEST(ProgramInterrupted, AutoSaysTheAnswersItTook) {
  if (rt::under_wine()) RT_SKIP(windows) << "strace follows the Linux program";
  if (!have_strace()) RT_SKIP(tool) << "needs strace";
  rt::TempDir t;
  const Files sources = {{"01-01.txt", "a"}, {"01-02.txt", "b"}, {"01-03.txt", "c"},
                         {"01-04.txt", "d"}, {"02-01.txt", "e"}, {"02-02.txt", "f"}};
  rt::write_files(t.work(), sources);
  const rt::Outcome r = rt::finish(
      t, rt::start(t, "1\n", signalled(with_args(rt::command, {"-qa"}), {{"renameat2", "SIGINT", 3}})));
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.err, rt::cp949("renumber: 이름을 3개 바꾼 뒤 중단했습니다. 이 답으로 다시 실행하면 끝납니다: "
                             "echo 1 6 2 1 4 2 | renumber -q\n"));
  EXPECT_EQ(rt::read_folder(t.work()), (Files{{".1.in", "a"},
                                              {".2.in", "b"},
                                              {".3.in", "c"},
                                              {"01-04.txt", "d"},
                                              {"02-01.txt", "e"},
                                              {"02-02.txt", "f"}}));
  expect_the_same_answers_finish(t, "1 6 2 1 4 2", {"-q"},
                                 {{".1.in", "a"},
                                  {".2.in", "b"},
                                  {".3.in", "c"},
                                  {".4.in", "d"},
                                  {".5.in", "e"},
                                  {".6.in", "f"},
                                  {".info", "6\n2000\n"}});
}

// On a terminal -v writes each line as it goes: a run killed after its
// second rename (SIGKILL as the third begins) has shown both, where a
// listing held for one write would show none. An interrupt shows every
// line and then its own, in English at a terminal under C.UTF-8.
TEST(ProgramInterrupted, VerboseOnTerminalWritesEachLineAsItGoes) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  if (!have_strace()) RT_SKIP(tool) << "needs strace";
  const std::string two = "01-01.txt -> .1.in\r\n01-02.txt -> .2.in\r\n";
  const struct {
    const char* name;
    const char* signal;
    int renamed;
    std::string screen;
  } rows[] = {
      {"killed", "SIGKILL", 2, two},
      {"interrupted", "SIGINT", 3,
       two + "01-03.txt -> .3.in\r\nrenumber: interrupted after renaming 3 files; run again with the same "
             "answers to finish\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), before());
    rt::write_files(t.root(), {{"answers", kAnswers}});
    const std::vector<std::string> words =
        signalled(with_args(rt::command, {"-qv"}), {{"renameat2", row.signal, 3}});
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("LANGUAGE");
      dup2(open((t.root() / "answers").c_str(), O_RDONLY), 0);
      if (chdir(t.work().c_str()) != 0) _exit(126);
      rt::exec_words(words);
    }
    const std::string screen = rt::read_to_end(master);
    rt::end_on_terminal(pid, master);
    EXPECT_EQ(screen, row.screen);
    EXPECT_EQ(rt::read_folder(t.work()), renamed_up_to(row.renamed));
  }
}

// SIGINT sent from outside, as kill -INT or Ctrl-C sends it: on Linux, and
// under Wine, which hands it to the Windows build as a Ctrl-C. The run is
// held while the signal is sent, so that it cannot end first.
TEST(ProgramInterrupted, ByKillInt) {
  // Enough that the run is still renaming when the signal comes, on Linux
  // by far.
  const int files = rt::under_wine() ? 2000 : 20000;
  const auto name = [](int i) {
    char n[16];
    std::snprintf(n, sizeof n, "01-%02d.txt", i);
    return std::string(n);
  };
  rt::TempDir t;
  Files whole = {{".info", rt::text_file(rt::summary(files))}};
  for (int i = 1; i <= files; ++i) {
    rt::write_files(t.work(), {{name(i), name(i)}});
    whole[target(i)] = name(i);
  }
  const std::string answers = "1 " + std::to_string(files) + " 1 1 " + std::to_string(files);
  const int pid = rt::start(t, answers, with_args(rt::command, {"-qv"}));
  ASSERT_TRUE(rt::wait_for_entry(t.work() / ".1.in", 20000));
  kill(pid, SIGSTOP);
  kill(pid, SIGINT);
  kill(pid, SIGCONT);
  const rt::Outcome r = rt::finish(t, pid);
  if (rt::under_wine() && r.status == 0 && rt::read_folder(t.work()) == whole)
    RT_SKIP(windows) << "Wine did not deliver SIGINT as a Ctrl-C";
  EXPECT_EQ(r.status, 130);
  // The files renamed are the first N, N as the line says, and -v lists
  // each of them.
  const std::string head = rt::cp949("renumber: 이름을 ");
  ASSERT_EQ(r.err.substr(0, head.size()), head) << r.err;
  const int renamed = std::atoi(r.err.c_str() + head.size());
  EXPECT_EQ(r.err, stopped_line(renamed));
  EXPECT_GE(renamed, 1);
  EXPECT_LT(renamed, files);
  Files now;
  std::string listed;
  for (int i = 1; i <= files; ++i) {
    now[i <= renamed ? target(i) : name(i)] = name(i);
    if (i <= renamed) listed += name(i) + " -> " + target(i) + "\n";
  }
  EXPECT_EQ(r.out, rt::text_file(listed));
  EXPECT_EQ(rt::read_folder(t.work()), now);
  expect_the_same_answers_finish(t, answers, {"-q"}, whole);
}

}  // namespace
