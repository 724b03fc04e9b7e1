// What the Windows build must get right on its own, run under Wine: symlinks
// under a name the run would write, files another program holds open, a
// hidden summary, a mintty terminal, and standard handles missing at start.
// The symlink cases hold on Linux as well, and run there too; the rest need
// the Windows-side helper (tests/win/helper.cc), named by RENUMBER_HELPER.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "test_data.h"

namespace {

using rt::Files;

// The questions of a run with one task, task 1.
const std::string kDialogue = [] {
  std::string s;
  for (const char* p : rt::kPrompts) s += p;
  return s + rt::task_prompt(1);
}();

// The entries of `dir` by name, with where each symlink points instead of
// what it holds.
Files entries(const rt::fs::path& dir) {
  Files f;
  for (auto& e : rt::fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    f[name] = e.is_symlink() ? "-> " + rt::fs::read_symlink(e.path()).string() : rt::read_file(e.path());
  }
  return f;
}

// A symlink that dangles or loops is an existing name all the same: a rename
// onto it or a summary written over it would destroy it. Wine follows such
// a link, finds nothing and would replace it.
TEST(ProgramSymlinkTargets, AreKeptAndReported) {
  struct Row {
    const char* name;
    const char* link;
    const char* to;
    const char* input;
    std::string err;
  } rows[] = {
      {"dangling_target", ".1.in", "nowhere", "1 1 1 1 1",
       "renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\n"},
      {"looping_target", ".1.in", ".1.in", "1 1 1 1 1",
       "renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\n"},
      {"dangling_summary", ".info", "nowhere", "1 0 0 0",
       "renumber: .info: 요약 파일을 쓸 수 없습니다: 일반 파일이 아닙니다\n"
       "renumber: 01-01.txt, 1개: 답에 들지 않아 그대로 두었습니다\n"},
      {"looping_summary", ".info", ".info", "1 0 0 0",
       "renumber: .info: 요약 파일을 쓸 수 없습니다: 일반 파일이 아닙니다\n"
       "renumber: 01-01.txt, 1개: 답에 들지 않아 그대로 두었습니다\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), {{"01-01.txt", "01-01.txt"}});
    rt::fs::create_symlink(row.to, t.work() / row.link);
    rt::Outcome r = rt::run(t, row.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, rt::cp949(rt::text_file(row.err)));
    Files want = {{"01-01.txt", "01-01.txt"}, {row.link, std::string("-> ") + row.to}};
    if (std::string(row.link) != ".info") want[".info"] = rt::text_file(rt::summary(1));
    EXPECT_EQ(entries(t.work()), want);
  }
}

// A FIFO under the summary's name is no file to read or to replace: -c,
// the dry run and the real run each say so, as on Linux, and none waits for
// a writer. Wine's listing shows it as a file; only its type tells.
TEST(ProgramFifoSummary, IsNotARegularFileToAnyRun) {
  const std::string not_regular = "renumber: .info: 요약 파일을 쓸 수 없습니다: 일반 파일이 아닙니다\n";
  const struct {
    const char* option;
    const char* file;  // the run's one other file
    std::string out, err;
  } rows[] = {
      {"-cq", ".1.in", rt::text_file(".info: 일반 파일이 아닙니다\n"), ""},
      {"-nq", "01-01.txt", rt::text_file("01-01.txt -> .1.in\n"), not_regular},
      {"-q", "01-01.txt", "", not_regular},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    rt::TempDir t;
    rt::write_files(t.work(), {{row.file, "a"}});
    ASSERT_EQ(mkfifo((t.work() / ".info").c_str(), 0644), 0);
    std::vector<std::string> words = rt::command;
    words.push_back(row.option);
    const int pid = rt::start(t, "1 1 1 1 1", words);
    // A run that waits on the FIFO is given up on, not waited for; the
    // look at whether it ended leaves it to finish() to collect.
    const auto ended = [pid] {
      siginfo_t info{};
      return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid != 0;
    };
    for (int i = 0; i < 2000 && !ended(); ++i) usleep(10000);
    if (!ended()) kill(pid, SIGKILL);
    const rt::Outcome r = rt::finish(t, pid);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, rt::cp949(row.out));
    EXPECT_EQ(r.err, rt::cp949(rt::text_file(row.err)));
    struct stat s;
    EXPECT_EQ(lstat((t.work() / ".info").c_str(), &s), 0);
    EXPECT_TRUE(S_ISFIFO(s.st_mode));
  }
}

const char* helper() { return std::getenv("RENUMBER_HELPER"); }

// The words that start the helper the way rt::command starts the program:
// the helper in the program's place, then `args`, then (if `program`) the
// program as Windows names it, on Wine's drive Z:, which is /.
std::vector<std::string> through_helper(const std::vector<std::string>& args, bool program = true) {
  std::vector<std::string> words = rt::command;
  std::string exe = "Z:" + words.back();
  for (char& c : exe)
    if (c == '/') c = '\\';
  words.back() = helper();
  words.insert(words.end(), args.begin(), args.end());
  if (program) words.push_back(exe);
  return words;
}

bool skip_without_helper() { return !rt::under_wine() || !helper(); }
#define SKIP_WITHOUT_HELPER() \
  if (skip_without_helper()) RT_SKIP(wine) << "needs Wine and the Windows-side helper (RENUMBER_HELPER)"

// An editor or a scanner that holds a file open without FILE_SHARE_DELETE
// for a moment must not make the rename fail; one that holds it for good
// is reported by name. The dry run waits for it alike, and says what the
// real run says.
TEST(ProgramOnWindows, FileHeldByAnotherProgram) {
  SKIP_WITHOUT_HELPER();
  struct Row {
    const char* held_ms;
    int status;
    std::string err;
    Files after;
  } rows[] = {
      {"500", 0, "", {{".1.in", "01-01.txt"}, {".info", rt::text_file(rt::summary(1))}}},
      {"3000",
       1,
       "renumber: 01-01.txt -> .1.in: 다른 프로그램이 파일을 사용하고 있습니다\n",
       {{"01-01.txt", "01-01.txt"}, {".info", rt::text_file(rt::summary(1))}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("held for ") + row.held_ms + " ms");
    rt::TempDir t;
    rt::write_files(t.work(), {{"01-01.txt", "01-01.txt"}});
    rt::Outcome r =
        rt::finish(t, rt::start(t, "1 1 1 1 1", through_helper({"hold", "01-01.txt", row.held_ms})));
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, rt::cp949(kDialogue));
    EXPECT_EQ(r.err, rt::cp949(rt::text_file(row.err)));
    EXPECT_EQ(rt::read_folder(t.work()), row.after);

    rt::TempDir dry;
    rt::write_files(dry.work(), {{"01-01.txt", "01-01.txt"}});
    std::vector<std::string> looking = through_helper({"hold", "01-01.txt", row.held_ms});
    looking.push_back("-n");
    const rt::Outcome looked = rt::finish(dry, rt::start(dry, "1 1 1 1 1", looking));
    EXPECT_EQ(looked.status, row.status) << "dry run";
    EXPECT_EQ(looked.err, r.err) << "dry run";
    EXPECT_EQ(rt::read_folder(dry.work()), (Files{{"01-01.txt", "01-01.txt"}})) << "dry run";
  }
}

// A program that holds the folder open sharing only reading stands in the
// way of every rename on Windows, whose rename opens the folder to add the
// new name, though not under Wine. The dry run and the real run both wait
// for it as for a held file, and then say once that the folder is held,
// change nothing and exit 2; one that lets go within the wait is no
// refusal.
TEST(ProgramOnWindows, FolderHeldWithoutSharingWriting) {
  SKIP_WITHOUT_HELPER();
  const Files before = {{"01-01.txt", "01-01.txt"}, {"01-02.txt", "01-02.txt"}, {"02-01.txt", "02-01.txt"}};
  const std::string held =
      "renumber: 'work': 다른 프로그램이 이 폴더를 열어 두고 새 이름을 막고 있어 아무것도 바꾸지 "
      "않았습니다\n";
  struct Row {
    const char* name;
    const char* held_ms;
    std::vector<std::string> args;
    const char* input;
    int status;
    std::string err;
    Files after;
  } rows[] = {
      {"let go within the wait",
       "300",
       {},
       "1 3 2 1 2 1",
       0,
       "",
       {{".1.in", "01-01.txt"},
        {".2.in", "01-02.txt"},
        {".3.in", "02-01.txt"},
        {".info", rt::text_file(rt::summary(3))}}},
      {"held for the run", "600000", {}, "1 3 2 1 2 1", 2, held, before},
      {"an undo", "600000", {"-u"}, "1 3 2 1 2 1", 2, held, before},
      // Nothing to change, so nothing to refuse.
      {"an undo of no files", "600000", {"-u"}, "1 0 1 1 0", 0, "", before},
  };
  for (const Row& row : rows)
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (dry ? ", dry run" : ""));
      rt::TempDir t;
      rt::write_files(t.work(), before);
      std::vector<std::string> words = through_helper({"hold-folder", ".", row.held_ms});
      words.insert(words.end(), row.args.begin(), row.args.end());
      if (dry) words.push_back("-n");
      const rt::Outcome r = rt::finish(t, rt::start(t, row.input, words));
      EXPECT_EQ(r.status, row.status);
      EXPECT_EQ(r.err, rt::cp949(rt::text_file(row.err)));
      EXPECT_EQ(rt::read_folder(t.work()), dry ? before : row.after);
    }
}

// A virus scanner walking the folder may hold many files at once: the run
// gives them one short wait in all, renames every other file, and reports
// each held one, which keeps its name.
TEST(ProgramOnWindows, ManyHeldFilesShareOneWait) {
  SKIP_WITHOUT_HELPER();
  rt::TempDir t;
  Files before, after;
  std::string held, err;
  for (int i = 1; i <= 40; ++i) {
    const std::string name = (i < 10 ? "01-0" : "01-") + std::to_string(i) + ".txt";
    before[name] = name;
    if (i % 2) {
      after["." + std::to_string(i) + ".in"] = name;
      continue;
    }
    after[name] = name;
    held += (held.empty() ? "" : ",") + name;
    err +=
        "renumber: " + name + " -> ." + std::to_string(i) + ".in: 다른 프로그램이 파일을 사용하고 있습니다\n";
  }
  after[".info"] = rt::text_file(rt::summary(40));
  rt::write_files(t.work(), before);
  // Held until the program has ended.
  rt::Outcome r = rt::finish(t, rt::start(t, "1 40 1 1 40", through_helper({"hold", held, "600000"})));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, rt::cp949(rt::text_file(err)));
  EXPECT_EQ(rt::read_folder(t.work()), after);
}

// On Windows, CreateFileW with CREATE_ALWAYS and FILE_ATTRIBUTE_NORMAL
// refuses to overwrite a hidden or system file (ERROR_ACCESS_DENIED), as a
// .info on a Samba share is. Wine overwrites it, so this cannot show that
// failure; it shows that the summary is rewritten and keeps its attributes.
TEST(ProgramOnWindows, HiddenSystemSummaryIsRewrittenAndStaysSo) {
  SKIP_WITHOUT_HELPER();
  const unsigned long hidden_system = 0x2 | 0x4;
  rt::TempDir t;
  rt::write_files(t.work(), {{".info", "9\n2000\n"}});
  rt::Outcome set = rt::finish(t, rt::start(t, "", through_helper({"attrib", ".info", "6"}, false)));
  ASSERT_EQ(set.status, 0) << set.err;
  ASSERT_EQ(std::stoul(set.out, nullptr, 16) & hidden_system, hidden_system) << set.out;

  rt::Outcome r = rt::run(t, "1 2 0 0");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk({{".info", rt::summary(2)}}));
  rt::Outcome after = rt::finish(t, rt::start(t, "", through_helper({"attrib", ".info"}, false)));
  ASSERT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(std::stoul(after.out, nullptr, 16) & hidden_system, hidden_system) << after.out;
}

// mintty (Git Bash, MSYS2, Cygwin) gives its programs a named pipe, not a
// console, and shows what arrives as UTF-8 with plain line ends. Any other
// pipe gets CP949 with CR LF. mintty is a person's screen: where no locale
// names a language, it gets English, and a plain pipe the Korean; and with
// the answers from a file, each answer shows after its question there.
TEST(ProgramOnWindows, MinttyPipeGetsUtf8) {
  SKIP_WITHOUT_HELPER();
  // The questions, each answered 1 as the screen shows it, or as a plain
  // pipe gets them.
  auto dialogue = [](const char* const(&prompts)[5], std::string (*task)(int), bool answers) {
    std::string s;
    for (std::size_t i = 0; i < 4; ++i) s += prompts[i] + std::string(answers ? "1\n" : "");
    return s + prompts[4] + task(1) + (answers ? "1\n" : "");
  };
  const std::string korean = dialogue(rt::kPrompts, rt::task_prompt, true) +
                             "renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\n";
  const std::string english = dialogue(rt::kEnglishPrompts, rt::english_task_prompt, true) +
                              "renumber: 01-01.txt -> .1.in: a file of that name already exists\n";
  const std::string piped =
      rt::cp949(dialogue(rt::kPrompts, rt::task_prompt, false) +
                rt::text_file("renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\n"));
  struct Row {
    const char* pipe;
    const char* locale;
    std::string out;
  } rows[] = {
      {"msys-1888ae32e00d56aa-pty0-to-master", "ko_KR.UTF-8", korean},
      {"cygwin-1888ae32e00d56aa-pty3-to-master", "ko_KR.UTF-8", korean},
      {"msys-1888ae32e00d56aa-pty0-to-master", "C", english},
      {"renumber-test-plain-pipe", "ko_KR.UTF-8", piped},
      {"renumber-test-plain-pipe", "C", piped},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pipe) + " " + row.locale);
    rt::TempDir t;
    rt::write_files(t.work(), {{"01-01.txt", "01-01.txt"}, {".1.in", "taken"}});
    const char* locale = row.locale;
    rt::Outcome r = rt::finish(t, rt::start(t, "1 1 1 1 1", through_helper({"pty", row.pipe}),
                                            [locale] { setenv("LC_ALL", locale, 1); }));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, row.out);
  }
}

// A program started without one of its standard handles says which one it
// could not use, and still does what it can; a missing handle that nothing
// has to be written to is no failure.
TEST(ProgramOnWindows, MissingStandardHandle) {
  SKIP_WITHOUT_HELPER();
  const Files worked = {{"01-01.txt", "01-01.txt"}};
  const Files done = rt::on_disk({{".1.in", "01-01.txt"}, {".info", rt::summary(1)}});
  struct Row {
    const char* handle;
    std::vector<std::string> args;
    int status;
    std::string err;
    Files after;
  } rows[] = {
      {"0", {}, 2, "renumber: 표준 입력을 읽을 수 없습니다: 닫혀 있습니다\n", worked},
      {"1", {}, 1, "renumber: 표준 출력에 쓸 수 없습니다: 닫혀 있습니다\n", done},
      {"1", {"-q"}, 0, "", done},
      {"2", {}, 0, "", done},
      {"2", {"-q"}, 0, "", done},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("without handle ") + row.handle + (row.args.empty() ? "" : " -q"));
    rt::TempDir t;
    rt::write_files(t.work(), worked);
    std::vector<std::string> words = through_helper({"closed", row.handle});
    words.insert(words.end(), row.args.begin(), row.args.end());
    rt::Outcome r = rt::finish(t, rt::start(t, "1 1 1 1 1", words));
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, rt::cp949(rt::text_file(row.err)));
    EXPECT_EQ(rt::read_folder(t.work()), row.after);
  }
}

}  // namespace
