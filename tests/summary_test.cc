// .info is replaced whole or not at all, and only ever as a regular file of
// the folder itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"

namespace {

using rt::Files;

const std::string kCannotWrite = "renumber: .info: 요약 파일을 쓸 수 없습니다: ";

// A .info that is not a regular file of this folder is reported and left
// as it is; a symlink's target, wherever it is, is never written.
TEST(ProgramSummary, OnlyARegularFileIsReplaced) {
  if (rt::under_wine())
    GTEST_SKIP() << "symlinks and FIFOs are made from the Linux side; see the Windows cases";
  struct Row {
    const char* name;
    void (*make)(const rt::fs::path& info, const rt::fs::path& outside);
    const char* reason;
  } rows[] = {
      {"symlink_to_a_file_outside",
       [](const rt::fs::path& info, const rt::fs::path& outside) { rt::fs::create_symlink(outside, info); },
       "일반 파일이 아닙니다"},
      {"dangling_symlink",
       [](const rt::fs::path& info, const rt::fs::path& outside) {
         rt::fs::create_symlink(outside.string() + ".missing", info);
       },
       "일반 파일이 아닙니다"},
      {"fifo", [](const rt::fs::path& info, const rt::fs::path&) { mkfifo(info.c_str(), 0644); },
       "일반 파일이 아닙니다"},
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
  if (rt::under_wine()) GTEST_SKIP() << "the file size limit is a POSIX one";
  rt::TempDir t;
  const Files before = {{".info", "12\n2000\n"}, {"01-01.txt", "a"}};
  rt::write_files(t.work(), before);
  rt::Outcome r = rt::run_arranged(t, "1 1234 1 1 1", [] {
    // Only the summary may meet the limit.
    dup2(open("/dev/null", O_WRONLY), 1);
    signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec: writes past the limit fail with EFBIG
    rlimit limit{3, 3};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(rt::read_folder(t.work()), (Files{{".info", "12\n2000\n"}, {".1.in", "a"}}));
}

// A folder where the new summary is written first stops it; the dry run
// says so as the real run does.
TEST(ProgramSummary, FolderUnderTheTemporaryNameIsReported) {
  if (rt::under_wine())
    GTEST_SKIP() << "the Windows build writes through a name of its own; see ProgramDryRunForeseesOnWindows";
  for (const char* option : {"-n", "--"}) {
    rt::TempDir t;
    const Files before = rt::on_disk({{".info", "9\n2000\n"}, {".info.tmp", "<dir>"}});
    rt::write_files(t.work(), before);
    rt::Outcome r = rt::run(t, "1 2 0 0", {option});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_NE(r.err.find(rt::cp949(kCannotWrite)), std::string::npos) << option << ": " << r.err;
    EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk({{".info", "9\n2000\n"}, {".info.tmp", "<dir>"}}))
        << option;
  }
}

// What a run killed while writing the summary leaves beside it is cleared
// by the next run, whatever it is.
TEST(ProgramSummary, LeftoverOfAKilledRunIsCleared) {
  if (rt::under_wine())
    GTEST_SKIP() << "the Windows build writes through a name of its own; see ProgramDryRunForeseesOnWindows";
  rt::TempDir t;
  rt::write_files(t.work(), {{".info.tmp", "1"}, {".info", "9\n2000\n"}});
  rt::Outcome r = rt::run(t, "1 2 0 0");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk({{".info", "2\n2000\n"}}));
}

}  // namespace
