// .info is replaced whole or not at all, and only ever as a regular file of
// the folder itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "harness.h"
#include "test_data.h"

namespace {

using rt::Files;

const std::string kCannotWrite = "renumber: .info: 요약 파일을 쓸 수 없습니다: ";

// A .info that is not a regular file of this folder is reported and left
// as it is; a symlink's target, wherever it is, is never written.
TEST(ProgramSummary, OnlyARegularFileIsReplaced) {
  if (rt::under_wine())
    RT_SKIP(windows) << "symlinks and FIFOs are made from the Linux side; see the Windows cases";
  struct Row {
    const char* name;
    void (*make)(const rt::fs::path& info, const rt::fs::path& outside);
    const char* reason;
  } rows[] = {
      {"symlink_to_a_file_outside",
       [](const rt::fs::path& info, const rt::fs::path& outside) { rt::fs::create_symlink(outside, info); },
       rt::kNotRegular},
      {"dangling_symlink",
       [](const rt::fs::path& info, const rt::fs::path& outside) {
         rt::fs::create_symlink(outside.string() + ".missing", info);
       },
       rt::kNotRegular},
      {"fifo", [](const rt::fs::path& info, const rt::fs::path&) { mkfifo(info.c_str(), 0644); },
       rt::kNotRegular},
  };
  for (const Row& row : rows) {
    rt::TempDir t;
    const rt::fs::path outside = t.root() / "victim";
    rt::write_files(t.root(), {{"victim", "precious\n"}});
    row.make(t.work() / ".info", outside);
    // A FIFO would block a program that opens it for writing: give up on a
    // run that hangs instead of hanging the suite.
    int pid = rt::start(t, "1 0 0 0", rt::command);
    int st = 0;
    for (int i = 0; i < 500 && waitpid(pid, &st, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid, &st, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      rt::finish(t, pid);
      ADD_FAILURE() << row.name << ": the run hung";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << row.name;
    EXPECT_EQ(rt::read_file(t.root() / "stderr"), rt::cp949(kCannotWrite + row.reason + "\n")) << row.name;
    EXPECT_EQ(rt::read_file(outside), "precious\n") << row.name;
    struct stat s;
    EXPECT_EQ(lstat((t.work() / ".info").c_str(), &s), 0) << row.name;
    EXPECT_FALSE(S_ISREG(s.st_mode)) << row.name << ": replaced";
  }
}

// A write that fails half way (here: at the file size limit) leaves the old
// summary whole and nothing of the new one behind.
TEST(ProgramSummary, FailedWriteKeepsTheOldSummary) {
  if (rt::under_wine()) RT_SKIP(windows) << "the file size limit is a POSIX one";
  rt::TempDir t;
  const Files before = {{".info", "12\n2000\n"}, {"01-01.txt", "a"}};
  rt::write_files(t.work(), before);
  // Only the summary may meet the limit: stderr goes to a pipe, which has
  // none, and is read once the run is over.
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  rt::Outcome r = rt::run_arranged(t, "1 1 1 1 1", [&] {
    dup2(open("/dev/null", O_WRONLY), 1);
    dup2(err_pipe[1], 2);
    close(err_pipe[0]);
    close(err_pipe[1]);
    signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec: writes past the limit fail with EFBIG
    rlimit limit{3, 3};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  close(err_pipe[1]);
  char buf[4096];
  ssize_t k;
  while ((k = read(err_pipe[0], buf, sizeof buf)) > 0) r.err.append(buf, static_cast<std::size_t>(k));
  close(err_pipe[0]);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(rt::read_folder(t.work()), (Files{{".info", "12\n2000\n"}, {".1.in", "a"}}));
  // The file that failed is the temporary one, gone again, and the message
  // says both.
  const std::string head = rt::cp949("renumber: .info: 요약 파일을 쓸 수 없습니다: "),
                    met = rt::cp949("(오류 코드 27); 임시 파일 "),  // EFBIG
      tail = rt::cp949("에서 일어났고, 그 파일은 다시 지웠습니다\n");
  EXPECT_EQ(r.err.substr(0, head.size()), head) << r.err;
  const std::size_t name_start = r.err.find(met), name_end = r.err.find(tail);
  ASSERT_NE(name_start, std::string::npos) << r.err;
  ASSERT_NE(name_end, std::string::npos) << r.err;
  EXPECT_EQ(name_end + tail.size(), r.err.size()) << r.err;
  EXPECT_TRUE(rt::summary_leftover(r.err.substr(name_start + met.size(), name_end - name_start - met.size())))
      << r.err;
}

// The summary is written to a temporary file of the run's own: an entry
// that was there before, under any name, is neither removed nor in the way,
// in the dry run as in the real one.
TEST(ProgramSummary, UsersEntriesBesideTheSummaryStay) {
  const struct {
    const char* name;
    void (*make)(const rt::fs::path& dir);
  } rows[] = {
      {"file",
       [](const rt::fs::path& d) {
         rt::write_files(d, {{".info.tmp", "notes\n"}});
       }},
      {"folder",
       [](const rt::fs::path& d) {
         rt::write_files(d, {{".info.tmp", "<dir>"}});
       }},
      {"dangling_symlink", [](const rt::fs::path& d) { rt::fs::create_symlink("nowhere", d / ".info.tmp"); }},
      {"a_leftover_of_a_killed_run",
       [](const rt::fs::path& d) {
         rt::write_files(d, {{".info.0badcafe.tmp", "3\n"}});
       }},
  };
  for (const auto& row : rows) {
    for (const char* option : {"-n", "--"}) {
      rt::TempDir t;
      rt::write_files(t.work(), {{".info", "9\n2000\n"}, {"01-01.txt", "a"}});
      row.make(t.work());
      const std::string what = std::string(row.name) + " " + option;
      Files before = rt::read_folder(t.work());
      rt::Outcome r = rt::run(t, "1 1 1 1 1", {option});
      EXPECT_EQ(r.status, 0) << what << ": " << r.err;
      const bool dry = option == std::string("-n");
      EXPECT_EQ(r.err, rt::text_file(rt::cp949(std::string("renumber: .info: 파일 수가 ") +
                                               (dry ? "바뀔 것입니다" : "바뀌었습니다") + ": 9 -> 1\n")))
          << what;
      Files want = before;
      if (option != std::string("-n")) {
        want.erase("01-01.txt");
        want[".1.in"] = "a";
        want[".info"] = rt::text_file(rt::summary(1));
      }
      EXPECT_EQ(rt::read_folder(t.work()), want) << what;
    }
  }
}

// Only the permission bits of the old .info carry over: set-ID and sticky
// bits that someone else put on it are not handed to this run's user.
TEST(ProgramSummary, OnlyThePermissionBitsCarryOver) {
  if (rt::under_wine()) RT_SKIP(windows) << "POSIX modes";
  rt::TempDir t;
  rt::write_files(t.work(), {{".info", "9\n2000\n"}});
  ASSERT_EQ(chmod((t.work() / ".info").c_str(), 07751), 0);
  rt::Outcome r = rt::run(t, "1 2 0 0");
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat((t.work() / ".info").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(rt::read_file(t.work() / ".info"), "2\n2000\n");
}

// Two runs started together on one folder, with the same answers: each
// writes the summary through a file of its own, so neither takes the
// other's half-written one nor fails on .info. Every fsync is held back, so
// that the two are writing their summaries at the same time.
TEST(ProgramSummary, TwoRunsAtOnceShareNothing) {
  if (rt::under_wine()) RT_SKIP(windows) << "strace follows the Linux program";
  if (std::system("strace -V >/dev/null 2>&1") != 0) RT_SKIP(tool) << "needs strace";
  rt::TempDir a, b;
  rt::write_files(a.work(), {{"01-01.txt", "a"}, {"01-02.txt", "b"}, {"02-01.txt", "c"}});
  std::vector<std::string> words = {"strace",    "-qq", "-o",
                                    "/dev/null", "-e",  "inject=fsync:delay_enter=300000"};
  words.insert(words.end(), rt::command.begin(), rt::command.end());
  std::vector<std::string> elsewhere = {"env", "-C", a.work().string()};
  elsewhere.insert(elsewhere.end(), words.begin(), words.end());
  const std::string answers = "1 3 2 1 2 1";
  const int first = rt::start(a, answers, words), second = rt::start(b, answers, elsewhere);
  const rt::Outcome one = rt::finish(a, first), other = rt::finish(b, second);
  for (const rt::Outcome* r : {&one, &other})
    EXPECT_EQ(r->err.find(rt::cp949("요약 파일을 쓸 수 없습니다")), std::string::npos) << r->err;
  EXPECT_EQ(rt::read_folder(a.work()),
            (Files{{".1.in", "a"}, {".2.in", "b"}, {".3.in", "c"}, {".info", "3\n2000\n"}}));
}

}  // namespace
