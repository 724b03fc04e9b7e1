// The folder named on the command line: a run there does what the same run
// started in that folder does, in every mode, and a folder that cannot be
// entered refuses the run before anything is asked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "program_run.h"
#include "test_data.h"

namespace {

using rt::Files;

// `p` as the program under test is given a path: on Windows, Wine's drive
// Z: and backslashes.
std::string as_argument(const rt::fs::path& p) {
  if (!rt::under_wine()) return p.string();
  std::string s = "Z:" + p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// Each mode, run from another folder with the folder as its operand, against
// the same run started in the folder: the same streams, status and files,
// and the folder it started in left as it was. "FOLDER" in the arguments
// stands for the operand.
TEST(ProgramFolderOperand, RunsAsIfStartedThere) {
  Files renamed = rt::kWorkedRenamed;
  renamed[".info"] = rt::summary(3);
  const Files findings = {{".1.in", ""}, {".info", "3\n2000\n"}, {"01-05.txt", ""}};
  struct Row {
    const char* name;
    Files before;
    const char* answers;
    std::vector<std::string> args;
    bool relative = false;  // the operand as ../work, from a folder beside it
  } rows[] = {
      {"run", rt::kWorkedBefore, rt::kWorkedAnswers, {"FOLDER"}},
      {"run_relative", rt::kWorkedBefore, rt::kWorkedAnswers, {"FOLDER"}, true},
      {"options_after", rt::kWorkedBefore, rt::kWorkedAnswers, {"FOLDER", "-n", "-v"}},
      {"options_around", rt::kWorkedBefore, rt::kWorkedAnswers, {"-v", "FOLDER", "-q"}},
      {"options_end", rt::kWorkedBefore, rt::kWorkedAnswers, {"-n", "--", "FOLDER"}},
      {"dry_run", rt::kWorkedBefore, rt::kWorkedAnswers, {"-n", "FOLDER"}},
      {"undo", renamed, rt::kWorkedAnswers, {"-u", "FOLDER"}},
      {"auto", rt::kWorkedBefore, "1\n", {"-a", "FOLDER"}},
      {"check", findings, "", {"-c", "FOLDER"}},
      {"check_whole", renamed, "", {"FOLDER", "--check"}},
      // A refusal names the folder as a run there names it.
      {"none_here", {{"other.txt", ""}}, rt::kWorkedAnswers, {"FOLDER"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir there, elsewhere;
    rt::write_files(there.work(), row.before);
    rt::write_files(elsewhere.work(), row.before);
    const rt::fs::path start = elsewhere.root() / "start";
    rt::fs::create_directory(start);
    std::vector<std::string> plain = rt::command, named = rt::command;
    for (const std::string& a : row.args) {
      if (a != "FOLDER")
        plain.push_back(a);
      else
        named.push_back(row.relative ? (rt::under_wine() ? "..\\work" : "../work")
                                     : as_argument(elsewhere.work()));
      if (a != "FOLDER") named.push_back(a);
    }
    const rt::Outcome want = rt::finish(there, rt::start(there, row.answers, plain));
    const std::string from = start.string();
    const rt::Outcome got = rt::finish(elsewhere, rt::start(elsewhere, row.answers, named, [&from] {
                                         if (chdir(from.c_str()) != 0) _exit(126);
                                       }));
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.err, want.err);
    EXPECT_EQ(rt::read_folder(elsewhere.work()), rt::read_folder(there.work()));
    EXPECT_TRUE(rt::read_folder(start).empty());
  }
}

// A folder that cannot be entered, or a second operand, refuses the run
// before any question (exit 2, nothing changed), in one line with the OS's
// reason; where every operand is all digits and names no folder, the line
// says that the answers come on standard input.
TEST(ProgramFolderOperand, RefusedWhenItCannotBeEntered) {
  const std::string hint = "; 답은 표준 입력으로 줍니다 (echo 1 12 3 ... | renumber)";
  const std::string usage = std::string(". ") + rt::kUsage;
  const std::string missing = "파일이 없습니다";
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  } rows[] = {
      {"missing", {"nowhere"}, "renumber: 'nowhere': 폴더로 들어갈 수 없습니다: " + missing + "\n"},
      {"missing_with_options",
       {"-n", "nowhere", "-v"},
       "renumber: 'nowhere': 폴더로 들어갈 수 없습니다: " + missing + "\n"},
      {"check_missing",
       {"-c", "nowhere"},
       "renumber: 'nowhere': 폴더로 들어갈 수 없습니다: " + missing + "\n"},
      // As a file dropped onto the program on Windows.
      {"a_file", {"01-01.txt"}, "renumber: '01-01.txt': 폴더로 들어갈 수 없습니다: 폴더가 아닙니다\n"},
      {"digits", {"12"}, "renumber: '12': 폴더로 들어갈 수 없습니다: " + missing + hint + "\n"},
      {"two_operands", {"a", "b"}, "renumber: 폴더는 하나만 받습니다: 'b'" + usage},
      {"answers_as_operands", {"1", "3", "2"}, "renumber: 폴더는 하나만 받습니다: '3'" + hint + "\n"},
      // A folder of digits that exists is no answer.
      {"digits_and_a_folder", {"sub", "3"}, "renumber: 폴더는 하나만 받습니다: '3'" + usage},
      {"a_folder_of_digits", {"7", "3"}, "renumber: 폴더는 하나만 받습니다: '3'" + usage},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    const Files before = {{"01-01.txt", "01-01.txt"}, {"sub", "<dir>"}, {"7", "<dir>"}};
    rt::write_files(t.work(), before);
    const rt::Outcome r = rt::run(t, rt::kWorkedAnswers, row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, rt::text_file(rt::cp949(row.err)));
    EXPECT_EQ(rt::read_folder(t.work()), before);
  }
}

// Under a Korean UTF-8 locale a folder named in Hangul is named as itself,
// both the operand that cannot be entered and the folder that holds none of
// the files. Windows writes a pipe in CP949, where the name keeps the escapes
// that every other form shows.
TEST(ProgramFolderOperand, HangulFolderIsNamedAsItselfInKoreanUtf8) {
  const char* locales = rt::locale_path("ko_KR.UTF-8");
  if (!locales) RT_SKIP(tool) << "ko_KR.UTF-8 is not installed, and localedef cannot make it";
  const bool escaped = rt::under_wine();
  struct Row {
    const char* name;
    const char* folder;  // beside the files, the operand as the run names it
    bool made;
    std::string err;
  } rows[] = {
      {"missing", "없는 폴더", false,
       std::string("renumber: '") +
           (escaped ? "\\xec\\x97\\x86\\xeb\\x8a\\x94 \\xed\\x8f\\xb4\\xeb\\x8d\\x94" : "없는 폴더") +
           "': 폴더로 들어갈 수 없습니다: 파일이 없습니다\n"},
      {"none_here", "과제", true,
       std::string("renumber: 01-01.txt: '") + (escaped ? "\\xea\\xb3\\xbc\\xec\\xa0\\x9c" : "과제") +
           "' 폴더에는 답에 든 파일이 하나도 없으므로 아무것도 바꾸지 않았습니다\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    if (row.made) {
      rt::fs::create_directory(t.work() / rt::fs::u8path(row.folder));
      rt::write_files(t.work() / rt::fs::u8path(row.folder), {{"other.txt", ""}});
    }
    std::vector<std::string> words = rt::command;
    words.push_back("-q");
    words.push_back(row.folder);
    const rt::Outcome r = rt::finish(t, rt::start(t, rt::kWorkedAnswers, words, [locales] {
                                       setenv("LC_ALL", "ko_KR.UTF-8", 1);
                                       if (*locales) setenv("LOCPATH", locales, 1);
                                     }));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, escaped ? rt::text_file(rt::cp949(row.err)) : row.err);
  }
}

// A folder the user may not enter says so: run as nobody where the tests
// run as root, whom no permission holds back.
TEST(ProgramFolderOperand, FolderThatMayNotBeEnteredSaysWhy) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine runs as the calling user and cannot change to another one";
  rt::TempDir t;
  rt::write_files(t.work(), {{"closed", "<dir>"}});
  rt::write_files(t.work() / "closed", rt::kWorkedBefore);
  std::vector<std::string> words = geteuid() == 0 ? rt::as_user(t, rt::command, 65534) : rt::command;
  rt::fs::permissions(t.work(), rt::fs::perms::all, rt::fs::perm_options::add);
  rt::fs::permissions(t.work() / "closed", rt::fs::perms::none);
  words.emplace_back("closed");
  const rt::Outcome r = rt::finish(t, rt::start(t, rt::kWorkedAnswers, words));
  rt::fs::permissions(t.work() / "closed", rt::fs::perms::owner_all);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, rt::cp949("renumber: 'closed': 폴더로 들어갈 수 없습니다: 권한이 없습니다\n"));
  EXPECT_EQ(rt::read_folder(t.work() / "closed"), rt::kWorkedBefore);
}

// -a's refusal in a folder named by the operand gives the counts it took in
// words, task by task: no command that pipes them in, which pasted as it
// stands would number the rest wrongly.
TEST(ProgramFolderOperand, AutosRefusalGivesItsCountsInWords) {
  rt::TempDir t;
  const rt::fs::path folder = t.root() / "it's here";
  rt::fs::create_directory(folder);
  rt::write_files(folder, {{".1.in", "01-01.txt"}, {"01-02.txt", ""}, {"02-01.txt", ""}});
  const rt::Outcome r = rt::run(t, "1\n", {"-a", as_argument(folder)});
  EXPECT_EQ(r.status, 2);
  const std::string tail = rt::cp949("-a가 센 남은 파일: task 1: 2개, task 2: 1개\n");
  ASSERT_GE(r.err.size(), rt::text_file(tail).size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - rt::text_file(tail).size()), rt::text_file(tail)) << r.err;
  EXPECT_EQ(r.err.find("renumber -q"), std::string::npos) << r.err;
}

}  // namespace
