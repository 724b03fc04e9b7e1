// The command that gives a run's answers again: its answers read back as
// the same answers, and its folder as the same folder in the shell.
#include "rerun.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>

#include "questions.h"
#include "text_io.h"

namespace {

using renumber::Answers;
using renumber::Kind;
using renumber::Rerun;
using renumber::Shell;

Answers answers(Kind kind, int stated, int first, std::initializer_list<int> counts) {
  Answers a;
  a.kind = kind;
  a.stated_files = stated;
  a.first_task = first;
  a.task_count = static_cast<int>(counts.size());
  int t = first;
  for (int c : counts) a.counts[t++] = c;
  return a;
}

// What follows "echo " up to the pipe, read by the questions as a run
// reads its piped answers.
Answers asked_again(const std::string& command) {
  const std::size_t pipe = command.find(" | ");
  EXPECT_EQ(command.rfind("echo ", 0), 0u) << command;
  std::istringstream in(command.substr(5, pipe - 5) + "\n");
  renumber::Discard nowhere;
  renumber::Out out(nowhere, {renumber::Language::english, renumber::Encoding::utf8});
  Answers a;
  renumber::Refusal refused;
  EXPECT_EQ(renumber::ask(in, out, a, refused), renumber::Asked::all) << command;
  return a;
}

// Each form's exact line, and its answers read back as those given.
TEST(AnswersCommand, ReadsBackAsTheAnswersInEachForm) {
  struct Row {
    Answers a;
    Rerun rerun;
    const char* line;
  } rows[] = {
      {answers(Kind::in, 13, 1, {4, 7, 2}), Rerun::typed, "echo 1 13 3 1 4 7 2 | renumber -q"},
      {answers(Kind::in, 13, 1, {4, 7, 2}), Rerun::undo, "echo 1 13 3 1 4 7 2 | renumber -uq"},
      {answers(Kind::out, 31, 98, {0, 5}), Rerun::typed, "echo 2 31 2 98 0 5 | renumber -q"},
      {answers(Kind::out, 0, 0, {}), Rerun::typed, "echo 2 0 0 0 | renumber -q"},
      {answers(Kind::out, 2147483647, 99, {2147483647}), Rerun::undo,
       "echo 2 2147483647 1 99 2147483647 | renumber -uq"},
      {answers(Kind::in, 5, 3, {5}), Rerun::auto_, "echo 1 | renumber -aq"},
      {answers(Kind::out, 5, 3, {5}), Rerun::auto_, "echo 2 | renumber -aq"},
  };
  for (const Row& r : rows) {
    const std::string line = renumber::answers_command(r.a, r.rerun, std::nullopt, Shell::posix);
    EXPECT_EQ(line, r.line);
    if (r.rerun == Rerun::auto_) continue;
    const Answers back = asked_again(line);
    EXPECT_EQ(back.kind, r.a.kind) << line;
    EXPECT_EQ(back.stated_files, r.a.stated_files) << line;
    EXPECT_EQ(back.task_count, r.a.task_count) << line;
    EXPECT_EQ(back.first_task, r.a.first_task) << line;
    for (int t = 0; t < renumber::kTasks; ++t)
      EXPECT_EQ(back.counts[t], r.a.counts[t]) << line << " task " << t;
  }
}

// What /bin/sh makes of `word` as one argument: printf prints it between
// brackets, so that a split into two words shows.
std::string sh_reads(const std::string& word) {
  const std::string script = "printf '[%s]' " + word;
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string got;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got;
}

// On POSIX every folder a shell can be given comes back as one word, the
// same bytes, whatever it holds; a control character is shown escaped and
// said not to hold.
TEST(AnswersCommand, PosixQuotesGiveTheFolderBackToTheShell) {
  for (const std::string folder : {"data", "/home/me/c2 data", "it's", "''", "$HOME", "`id`", "a\\b", "*",
                                   "\"x\"", "!x", "-n", "\xED\x95\x9C\xEA\xB8\x80", ""}) {
    const renumber::Quoted q = renumber::shell_quoted(folder, Shell::posix);
    EXPECT_TRUE(q.holds) << folder;
    EXPECT_EQ(sh_reads(q.word), "[" + folder + "]") << q.word;
  }
  const renumber::Quoted tab = renumber::shell_quoted("a\tb\x1b[2J", Shell::posix);
  EXPECT_FALSE(tab.holds);
  EXPECT_EQ(tab.word, "'a\\x09b\\x1b[2J'");
}

// On Windows: double quotes, the backslashes that end a path doubled so
// that the closing quote stays a quote, and what cmd or PowerShell would
// expand said not to hold.
TEST(AnswersCommand, WindowsQuotesAndTheirLimits) {
  struct Row {
    const char* folder;
    const char* word;
    bool holds;
  } rows[] = {
      {"Z:\\c2 data", "\"Z:\\c2 data\"", true},
      {"Z:\\", "\"Z:\\\\\"", true},
      {"C:\\a\\\\", "\"C:\\a\\\\\\\\\"", true},
      {"\\\\server\\share\\c2", "\"\\\\server\\share\\c2\"", true},
      {"it's", "\"it's\"", true},
      {"100%", "\"100%\"", false},
      {"$env", "\"$env\"", false},
      {"a`b", "\"a`b\"", false},
      {"a\"b", "\"a\"b\"", false},
  };
  for (const Row& r : rows) {
    const renumber::Quoted q = renumber::shell_quoted(r.folder, Shell::windows);
    EXPECT_EQ(q.word, r.word) << r.folder;
    EXPECT_EQ(q.holds, r.holds) << r.folder;
  }
}

// The folder stands last, after -- where it would read as an option.
TEST(AnswersCommand, FolderIsTheLastOperand) {
  const Answers a = answers(Kind::in, 3, 1, {3});
  EXPECT_EQ(renumber::answers_command(a, Rerun::typed, std::string_view("c2 data"), Shell::posix),
            "echo 1 3 1 1 3 | renumber -q 'c2 data'");
  EXPECT_EQ(renumber::answers_command(a, Rerun::auto_, std::string_view("-x"), Shell::posix),
            "echo 1 | renumber -aq -- '-x'");
  EXPECT_EQ(renumber::answers_command(a, Rerun::undo, std::string_view("Z:\\c2\\"), Shell::windows),
            "echo 1 3 1 1 3 | renumber -uq \"Z:\\c2\\\\\"");
}

}  // namespace
