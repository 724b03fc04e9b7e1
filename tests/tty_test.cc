// On a terminal: each prompt must be on the screen before the program waits
// for its answer, the texts come in the locale's encoding, and answers that
// no echo follows still leave the shell a line of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"
#include "test_data.h"

namespace {

// How the texts come: Korean in UTF-8 or in CP949, or English.
enum class Form { korean_utf8, korean_cp949, english };

struct Terminal {
  const char* name;
  const char* locale;  // LC_ALL; nullptr: no locale variable set at all
  bool stderr_to_file;
  Form form;
};

// Without it, gtest shows the parameter as its raw bytes, pointers and all.
void PrintTo(const Terminal& t, std::ostream* os) { *os << t.name; }

// The questions a run answered with 1 each time is asked, up to the first
// task's, which the program asks on the same line as the last question.
std::vector<std::string> questions() {
  std::vector<std::string> q(std::begin(rt::kPrompts), std::end(rt::kPrompts));
  q.back() += rt::task_prompt(1);
  return q;
}

// A terminal shows each line end of a text as CR LF.
std::string as_shown(std::string s) {
  for (std::size_t at = s.find('\n'); at != std::string::npos; at = s.find('\n', at + 2)) s.insert(at, "\r");
  return s;
}

// In English the heading of the tasks' questions ends its line.
std::vector<std::string> english_questions() {
  std::vector<std::string> q(std::begin(rt::kEnglishPrompts), std::end(rt::kEnglishPrompts));
  q.back() = as_shown(q.back()) + rt::english_task_prompt(1);
  return q;
}

class ProgramOnTerminal : public testing::TestWithParam<Terminal> {};

// What a console shows, without the escape sequences it draws with.
std::string without_escapes(const std::string& raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\x1b') {
      text += raw[i];
      continue;
    }
    if (i + 1 < raw.size() && raw[i + 1] == '[') {
      i += 2;
      while (i < raw.size() && !std::isalpha(static_cast<unsigned char>(raw[i]))) ++i;
    }
  }
  return text;
}

// What the program has written to its terminal, read as it comes.
struct Screen {
  Screen(int terminal, bool strip) : fd(terminal), console(strip) {}

  int fd;
  bool console;  // strip a console's escape sequences before looking
  std::string raw;
  std::size_t from = 0;  // where the next thing looked for may start

  std::string text() const { return console ? without_escapes(raw) : raw; }

  // Reads until `want` has shown up after the last thing found; false if
  // nothing new arrives within `timeout_ms`.
  bool wait_for(const std::string& want, int timeout_ms = 5000) {
    for (;;) {
      const std::string shown = text();
      std::size_t at = shown.find(want, from);
      if (at != std::string::npos) {
        from = at + want.size();
        return true;
      }
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return false;
      char buf[512];
      ssize_t k = read(fd, buf, sizeof buf);
      if (k <= 0) return false;
      raw.append(buf, static_cast<std::size_t>(k));
    }
  }
};

// Starts the program with `args` in t.work() on a new terminal, with
// `locale` alone of the locale's variables (none if nullptr), found in
// `locpath` if given, and, if given, stderr sent to a file or stdin read
// from one instead.
pid_t start_on_terminal(const rt::TempDir& t, const char* locale, const termios* mode,
                        const rt::fs::path* stderr_file, int& master,
                        const rt::fs::path* stdin_file = nullptr, const std::vector<std::string>& args = {},
                        const char* locpath = nullptr) {
  pid_t pid = forkpty(&master, nullptr, mode, nullptr);
  if (pid != 0) return pid;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "LANGUAGE", "LOCPATH"})
    unsetenv(name);
  if (locale) setenv("LC_ALL", locale, 1);
  if (locpath && *locpath) setenv("LOCPATH", locpath, 1);
  if (stderr_file) dup2(open(stderr_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
  if (stdin_file) dup2(open(stdin_file->c_str(), O_RDONLY), 0);
  if (chdir(t.work().c_str()) != 0) _exit(126);
  std::vector<std::string> words = rt::command;
  words.insert(words.end(), args.begin(), args.end());
  rt::exec_words(words);
}

TEST_P(ProgramOnTerminal, PromptsComeBeforeEachReadInTheTerminalsLanguageAndEncoding) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  const Terminal& c = GetParam();
  rt::TempDir t;
  const rt::fs::path err_file = t.root() / "stderr";
  rt::write_files(t.work(), {{"01-01.txt", "01-01.txt"}, {".1.in", "taken"}});

  int master = -1;
  pid_t pid = start_on_terminal(t, c.locale, nullptr, c.stderr_to_file ? &err_file : nullptr, master);
  ASSERT_GE(pid, 0);

  auto form = [&c](const std::string& s) { return c.form == Form::korean_cp949 ? rt::cp949(s) : s; };
  const bool english = c.form == Form::english;
  Screen screen{master, false};
  for (const std::string& p : english ? english_questions() : questions()) {
    ASSERT_TRUE(screen.wait_for(form(p))) << "no prompt " << p << " in:\n" << screen.text();
    ASSERT_EQ(write(master, "1\n", 2), 2);
  }
  // English on every stream, a file included, once a terminal is on one.
  const std::string error = english
                                ? "renumber: 01-01.txt -> .1.in: a file of that name already exists\n"
                                : form("renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\n");
  if (!c.stderr_to_file) {
    // Right after the echo of the last answer: no empty line between.
    std::string on_screen = "1\r\n" + error;
    on_screen.insert(on_screen.size() - 1, "\r");
    EXPECT_TRUE(screen.wait_for(on_screen)) << screen.text();
  }
  const int st = rt::end_on_terminal(pid, master);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
  if (c.stderr_to_file) {
    EXPECT_EQ(rt::read_file(err_file), error);
  }
}

// Wine turns a terminal into a Windows console: the program must find it and
// write there through WriteConsoleW, which Wine shows in the terminal's
// UTF-8, Korean or English as the locale's variables say, and English where
// they name no language. Redirected, the same program writes CP949 (the
// table's cases). Wine shows Korean only under a Korean locale it can load.
namespace {

// What the console shows of a run whose first file's target is taken: the
// questions, each answered 1, then the failure, all in the locale's language.
struct ConsoleRow {
  const char* locale;
  std::vector<std::string> prompts;
  std::string error;
};

void expect_console_shows(const ConsoleRow& row) {
  SCOPED_TRACE(row.locale);
  rt::TempDir t;
  rt::write_files(t.work(), {{"01-01.txt", "01-01.txt"}, {".1.in", "taken"}});
  // Raw from the start: Wine's console does its own line editing, and keys
  // that arrive before it has set the terminal up would be cooked otherwise.
  termios raw{};
  cfmakeraw(&raw);
  int master = -1;
  const char* locpath = rt::locale_path(row.locale);
  if (!locpath) RT_SKIP(tool) << row.locale << " cannot be made here (localedef, package locales)";
  pid_t pid = start_on_terminal(t, row.locale, &raw, nullptr, master, nullptr, {}, locpath);
  ASSERT_GE(pid, 0);
  // The console draws each prompt's closing blank as a cursor move.
  std::vector<std::string> prompts = row.prompts;
  for (std::string& p : prompts)
    if (p.back() == ' ') p.pop_back();
  Screen screen{master, true};
  ASSERT_TRUE(screen.wait_for(prompts[0], 20000)) << screen.text();
  for (std::size_t i = 1; i <= prompts.size(); ++i) {
    const std::string next = i < prompts.size() ? prompts[i] : row.error;
    // Wine's console may drop keys that come while it sets the terminal up
    // for reading; every answer is 1, so typing one again does no harm.
    bool shown = false;
    for (int tries = 0; tries < 20 && !shown; ++tries) {
      ASSERT_EQ(write(master, "1\r", 2), 2);
      shown = screen.wait_for(next, 1000);
    }
    ASSERT_TRUE(shown) << "no " << next << " in:\n" << screen.text();
  }
  const int st = rt::end_on_terminal(pid, master);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
  EXPECT_EQ(rt::read_folder(t.work()),
            rt::on_disk({{"01-01.txt", "01-01.txt"}, {".1.in", "taken"}, {".info", rt::summary(1)}}));
}

// Starts the program in `t` on Wine's console made of a pty, in `locale`,
// and answers its first question 1 (input files), typed until the console
// takes it, as Wine may drop keys while it sets the terminal up. Ends with
// the number of files asked for on `screen`.
void start_on_console_past_the_kind(const rt::TempDir& t, const char* locale, const char* locpath, pid_t& pid,
                                    int& master, Screen& screen) {
  termios raw{};
  cfmakeraw(&raw);
  pid = start_on_terminal(t, locale, &raw, nullptr, master, nullptr, {}, locpath);
  ASSERT_GE(pid, 0);
  screen = Screen{master, true};
  ASSERT_TRUE(screen.wait_for("Kind of files (1 = input, 2 = output):", 20000)) << screen.text();
  bool asked = false;
  for (int tries = 0; tries < 20 && !asked; ++tries) {
    ASSERT_EQ(write(master, "1\r", 2), 2);
    asked = screen.wait_for("Number of files:", 1000);
  }
  ASSERT_TRUE(asked) << screen.text();
}

}  // namespace

TEST(ProgramOnWindowsConsole, KoreanShowsOnTheConsole) {
  if (!rt::under_wine()) RT_SKIP(wine) << "only the Windows build has a Windows console";
  expect_console_shows(
      {"ko_KR.UTF-8", questions(), "renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다"});
}

// English where the locale says so, and where it names no language.
TEST(ProgramOnWindowsConsole, EnglishShowsOnTheConsole) {
  if (!rt::under_wine()) RT_SKIP(wine) << "only the Windows build has a Windows console";
  for (const char* locale : {"en_US.UTF-8", "C", "C.UTF-8"})
    expect_console_shows(
        {locale, english_questions(), "renumber: 01-01.txt -> .1.in: a file of that name already exists"});
}

// Answers typed on the console reach the program as typed, read in UTF-16:
// a fullwidth or a superscript digit, or a letter that a Western code page
// lacks, is refused and quoted in UTF-8 escapes, as the Linux build refuses
// and quotes it, where a code page turns the digit into its ASCII look-alike
// and the letter into '?'. Ctrl-Z then Enter at the start of a line ends the
// input, as Ctrl-D does on Linux; after an answer on its line it is a letter
// like any other. Each row's line is what the Linux build says for the same
// bytes piped in.
TEST(ProgramOnWindowsConsole, TypedAnswersMeetTheLinuxRule) {
  if (!rt::under_wine()) RT_SKIP(wine) << "only the Windows build has a Windows console";
  const char* locale = "en_US.UTF-8";
  const char* locpath = rt::locale_path(locale);
  if (!locpath) RT_SKIP(tool) << locale << " cannot be made here (localedef, package locales)";
  // The start of each line, up to what the console's 80 columns show on
  // one row: the rest is the refusal's common reason.
  const std::string not_a_number = "' is not a whole number";
  const struct {
    const char* name;
    std::string typed, refusal;
  } rows[] = {
      {"fullwidth digits", "\uFF13 \uFF12 \uFF11 \uFF12 \uFF11\r",
       "renumber: number of files: '\\xef\\xbc\\x93" + not_a_number},
      {"superscript digits", "\u00B3 \u00B2\r", "renumber: number of files: '\\xc2\\xb3" + not_a_number},
      {"a Hangul letter", "\uD55C\r", "renumber: number of files: '\\xed\\x95\\x9c" + not_a_number},
      // Two UTF-16 halves, which the console may hand over in two reads.
      {"a digit beyond 16 bits", "\U0001D7D1\r",
       "renumber: number of files: '\\xf0\\x9d\\x9f\\x91" + not_a_number},
      {"Ctrl-Z then Enter", "\x1a\r", "renumber: number of files: the input ended before this was answered"},
      {"Ctrl-Z after an answer", "3\x1a\r", "renumber: number of files: '3\\x1a" + not_a_number},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    const rt::Files before = {
        {"01-01.txt", "01-01.txt"}, {"01-02.txt", "01-02.txt"}, {"01-03.txt", "01-03.txt"}};
    rt::write_files(t.work(), before);
    int master = -1;
    pid_t pid = -1;
    Screen screen{-1, true};
    ASSERT_NO_FATAL_FAILURE(start_on_console_past_the_kind(t, locale, locpath, pid, master, screen));
    ASSERT_EQ(write(master, row.typed.data(), row.typed.size()), static_cast<ssize_t>(row.typed.size()));
    EXPECT_TRUE(screen.wait_for(row.refusal)) << screen.text();
    // Ends the input, should the run still read.
    (void)!write(master, "\x1a\r", 2);
    const int st = rt::end_on_terminal(pid, master);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << st;
    EXPECT_EQ(rt::read_folder(t.work()), before);
  }
}

// On the console too a typo is said and asked again, the rest of its line
// dropped, and the run then goes through on the answers typed after it.
TEST(ProgramOnWindowsConsole, ATypoIsAskedAgain) {
  if (!rt::under_wine()) RT_SKIP(wine) << "only the Windows build has a Windows console";
  const char* locale = "en_US.UTF-8";
  const char* locpath = rt::locale_path(locale);
  if (!locpath) RT_SKIP(tool) << locale << " cannot be made here (localedef, package locales)";
  rt::TempDir t;
  rt::write_files(t.work(), {{"01-01.txt", "a"}, {"01-02.txt", "b"}, {"01-03.txt", "c"}});
  int master = -1;
  pid_t pid = -1;
  Screen screen{-1, true};
  ASSERT_NO_FATAL_FAILURE(start_on_console_past_the_kind(t, locale, locpath, pid, master, screen));
  ASSERT_EQ(write(master, "3x 7\r", 5), 5);
  EXPECT_TRUE(screen.wait_for("renumber: number of files: '3x' is not a whole number; try again"))
      << screen.text();
  EXPECT_TRUE(screen.wait_for("Number of files:")) << screen.text();
  ASSERT_EQ(write(master, "3 1 1 3\r", 8), 8);
  EXPECT_TRUE(screen.wait_for("to undo it: echo 1 3 1 1 3 | renumber -uq")) << screen.text();
  const int st = rt::end_on_terminal(pid, master);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(rt::read_folder(t.work()),
            rt::on_disk({{".1.in", "a"}, {".2.in", "b"}, {".3.in", "c"}, {".info", rt::summary(3)}}));
}

// Answers from a file, screen on a terminal: nothing echoes the answers, so
// the program writes each one it takes after its question with a line end,
// and the screen reads as if they had been typed; an answer it does not
// take is not written, and the program ends that question's line itself.
// The plan follows without an empty line, and the closing line ends the
// run. Quiet, it writes no question, no answer and no closing line.
TEST(ProgramOnTerminalWithAnswersFromAFile, ShowsEachAnswerAfterItsQuestion) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  // The questions of the worked example, each with its answer, as typed.
  auto transcript = [](const char* const(&prompts)[5], std::string (*task)(int), std::size_t answered) {
    const char* const answers[] = {"1", "3", "2", "1"};
    std::string shown;
    for (std::size_t i = 0; i < 4 && i < answered; ++i)
      shown += std::string(prompts[i]) + answers[i] + "\r\n";
    if (answered > 4) shown += as_shown(prompts[4]) + task(1) + "2\r\n" + task(2) + "1\r\n";
    return shown;
  };
  const std::string korean = transcript(rt::kPrompts, rt::task_prompt, 6);
  const std::string english = transcript(rt::kEnglishPrompts, rt::english_task_prompt, 6);
  auto english_prompts_to = [&](std::size_t answered) {
    return transcript(rt::kEnglishPrompts, rt::english_task_prompt, answered);
  };
  const std::string plan = "01-01.txt -> .1.in\r\n01-02.txt -> .2.in\r\n02-01.txt -> .3.in\r\n";
  const std::string renamed =
      "이름을 바꾼 파일 3개 (.1.in ~ .3.in), 바꾸지 못한 파일 0개, 답에 들지 않아 그대로 둔 파일 0개\r\n";
  const std::string would =
      "이름을 바꿀 파일 3개 (.1.in ~ .3.in), 바꾸지 못할 파일 0개, 답에 들지 않아 그대로 둘 파일 0개\r\n";
  const std::string undo = "되돌리려면: echo 1 3 2 1 2 1 | renumber -uq\r\n";
  struct Row {
    const char* name;
    const char* locale;
    const char* answers;
    std::vector<std::string> args;
    std::string screen;
  } rows[] = {
      {"run", "ko_KR.UTF-8", rt::kWorkedAnswers, {}, korean + renamed + undo},
      {"dry_run",
       "ko_KR.UTF-8",
       rt::kWorkedAnswers,
       {"-n"},
       korean + plan + would + "실제로 하려면: echo 1 3 2 1 2 1 | renumber -q\r\n"},
      {"english",
       "C",
       rt::kWorkedAnswers,
       {},
       english + "renamed 3 files (.1.in to .3.in)\r\nto undo it: echo 1 3 2 1 2 1 | renumber -uq\r\n"},
      // In English a part of the closing line whose number is 0 is left
      // out, and a noun agrees with its number.
      {"english_failed_and_skipped",
       "C",
       "1 3 2 1 1 2",
       {},
       english_prompts_to(4) + as_shown(rt::kEnglishPrompts[4]) + rt::english_task_prompt(1) + "1\r\n" +
           rt::english_task_prompt(2) +
           "2\r\nrenumber: 02-02.txt -> .3.in: no such file\r\nrenumber: 01-02.txt not renamed: task 1 was "
           "given 1 file\r\nrenamed 2 files (.1.in to .2.in); 1 file failed; 1 file skipped\r\n"
           "to undo it: echo 1 3 2 1 1 2 | renumber -uq\r\n"},
      {"english_dry_run",
       "C",
       "1 3 2 1 1 2",
       {"-n"},
       english_prompts_to(4) + as_shown(rt::kEnglishPrompts[4]) + rt::english_task_prompt(1) + "1\r\n" +
           rt::english_task_prompt(2) +
           "2\r\n01-01.txt -> .1.in\r\n02-01.txt -> .2.in\r\nrenumber: 02-02.txt -> .3.in: no such "
           "file\r\nrenumber: 01-02.txt not renamed: task 1 was given 1 file\r\nwould rename 2 files (.1.in "
           "to .2.in); 1 file would fail; 1 file would be skipped\r\nto do it: echo 1 3 2 1 1 2 | renumber "
           "-q\r\n"},
      {"refused",
       "ko_KR.UTF-8",
       "1 3 2 99",
       {},
       transcript(rt::kPrompts, rt::task_prompt, 3) + rt::kPrompts[3] +
           "99\r\nrenumber: task 번호 99 ~ 100: 허용 범위 0..99를 벗어나므로 아무것도 바꾸지 않았습니다\r\n"},
      {"not_taken",
       "ko_KR.UTF-8",
       "1 3 x",
       {},
       transcript(rt::kPrompts, rt::task_prompt, 2) + rt::kPrompts[2] +
           "\r\nrenumber: task의 개수: 'x': 32비트 정수로 읽을 수 없는 답이므로 아무것도 바꾸지 "
           "않았습니다\r\n"},
      {"auto", "ko_KR.UTF-8", "1\n", {"-a"}, korean + renamed + undo},
      {"quiet", "ko_KR.UTF-8", rt::kWorkedAnswers, {"-q"}, ""},
      {"quiet_dry_run", "ko_KR.UTF-8", rt::kWorkedAnswers, {"-nq"}, plan},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), rt::kWorkedBefore);
    const rt::fs::path answers = t.root() / "answers";
    rt::write_files(t.root(), {{"answers", row.answers}});
    int master = -1;
    pid_t pid = start_on_terminal(t, row.locale, nullptr, nullptr, master, &answers, row.args);
    ASSERT_GE(pid, 0);
    const std::string screen = rt::read_to_end(master);
    rt::end_on_terminal(pid, master);
    EXPECT_EQ(screen, row.screen);
  }
}

// Into a pipe or a file, stdout is as it always was: the questions alone,
// no answer after them, whatever shows stderr.
TEST(ProgramOnTerminalWithAnswersFromAFile, StdoutIntoAFileShowsNoAnswer) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  rt::TempDir t;
  rt::write_files(t.work(), rt::kWorkedBefore);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const rt::Outcome r =
      rt::finish(t, rt::start(t, rt::kWorkedAnswers, rt::command, [slave] { dup2(slave, 2); }));
  close(slave);
  close(master);
  std::string asked;
  for (const char* p : rt::kEnglishPrompts) asked += p;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, asked + rt::english_task_prompt(1) + rt::english_task_prompt(2));
}

// On a terminal a whole folder gets one closing line, which -q drops; a
// folder with findings gets its findings alone.
TEST(ProgramCheckOnTerminal, ClosingLineOnlyOnAWholeFolder) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  const rt::Files whole = {
      {".1.in", ""}, {".2.in", ""}, {".1.out", ""}, {".2.out", ""}, {".info", "2\n2000\n"}};
  struct Row {
    const char* name;
    rt::Files files;
    const char* option;
    std::string screen;
    int status;
  } rows[] = {
      {"whole", whole, "-c", ".1.in ~ .2.in, .1.out ~ .2.out, .info 2\r\n", 0},
      {"whole_quiet", whole, "-cq", "", 0},
      {"one_kind_of_one_file", {{".1.out", ""}, {".info", "1\n2000\n"}}, "--check", ".1.out, .info 1\r\n", 0},
      {"finding",
       {{".1.in", ""}, {".info", "1\n2000\n"}, {"01-01.txt", ""}},
       "-c",
       "01-01.txt, 1개: 아직 이름을 바꾸지 않았습니다\r\n",
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), row.files);
    int master = -1;
    pid_t pid = start_on_terminal(t, "ko_KR.UTF-8", nullptr, nullptr, master, nullptr, {row.option});
    ASSERT_GE(pid, 0);
    const std::string screen = rt::read_to_end(master);
    const int st = rt::end_on_terminal(pid, master);
    EXPECT_EQ(screen, row.screen);
    EXPECT_EQ(WEXITSTATUS(st), row.status);
  }
}

// Typed answers: the echo of a line end typed after the last question ends
// its line; where none came after it (Ctrl-D, every answer on the first
// line), the program ends it, so that a message or
// the closing line never starts after a question. The closing line says
// what the run did.
TEST(ProgramOnTerminalWithTypedAnswers, TheLastQuestionsLineIsEnded) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  const std::string eof = "\x04";
  struct Row {
    const char* name;
    std::vector<std::string> keys;  // each typed once the question before it is shown
    std::string screen_end;         // what the screen ends with
    int status;
    std::vector<std::string> args = {};  // with -q no question is shown: typed at once
  } rows[] = {
      {"one_by_one",
       {"1\n", "1\n", "1\n", "1\n", "1\n"},
       rt::task_prompt(1) +
           "1\r\n이름을 바꾼 파일 1개 (.1.in), 바꾸지 못한 파일 0개, 답에 들지 않아 그대로 둔 파일 0개\r\n"
           "되돌리려면: echo 1 1 1 1 1 | renumber -uq\r\n",
       0},
      // The answers typed ahead show after their questions, as piped ones
      // do: no line holds two questions.
      {"all_on_one_line",
       {"1 1 1 1 1\n"},
       "1 1 1 1 1\r\n" + std::string(rt::kPrompts[1]) + "1\r\n" + rt::kPrompts[2] + "1\r\n" +
           rt::kPrompts[3] + "1\r\n" + rt::kPrompts[4] + rt::task_prompt(1) +
           "1\r\n이름을 바꾼 파일 1개 (.1.in), 바꾸지 못한 파일 0개, 답에 들지 않아 그대로 둔 파일 0개\r\n"
           "되돌리려면: echo 1 1 1 1 1 | renumber -uq\r\n",
       0},
      // A refusal asks nothing more and has no closing line.
      {"ctrl_d",
       {"1\n", "1\n", eof},
       std::string(rt::kPrompts[2]) +
           "\r\nrenumber: task의 개수: 답 앞에서 입력이 끝났으므로 아무것도 바꾸지 않았습니다\r\n",
       2},
      // No question shows, but the typed answers stand on the screen's line.
      {"quiet_ctrl_d",
       {"1 1 1 1" + eof + eof},
       "1 1 1 1\r\nrenumber: task 1의 개수: 답 앞에서 입력이 끝났으므로 아무것도 바꾸지 않았습니다\r\n",
       2,
       {"-q"}},
  };
  const std::vector<std::string> asked = questions();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), {{"01-01.txt", "01-01.txt"}});
    int master = -1;
    pid_t pid = start_on_terminal(t, "ko_KR.UTF-8", nullptr, nullptr, master, nullptr, row.args);
    ASSERT_GE(pid, 0);
    Screen screen{master, false};
    for (std::size_t i = 0; i < row.keys.size(); ++i) {
      if (row.args.empty()) {
        ASSERT_TRUE(screen.wait_for(asked[i])) << screen.text();
      }
      ASSERT_EQ(write(master, row.keys[i].data(), row.keys[i].size()),
                static_cast<ssize_t>(row.keys[i].size()));
    }
    const std::string shown = screen.raw + rt::read_to_end(master);
    const int st = rt::end_on_terminal(pid, master);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == row.status) << st;
    ASSERT_GE(shown.size(), row.screen_end.size()) << shown;
    EXPECT_EQ(shown.substr(shown.size() - row.screen_end.size()), row.screen_end) << shown;
  }
}

// Typed answers: one that the run cannot take is said on one line, with
// its question and the token as typed, the rest of its line is dropped and
// its question asked again; the answers before it stay. Tasks outside
// 0..99 or a total past the largest number are asked again from the number
// of tasks. The end of the input still refuses the run. In a locale that
// names Korean, whatever the terminal rule for no language.
TEST(ProgramOnTerminalWithTypedAnswers, AnAnswerThatCannotBeTakenIsAskedAgain) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  const std::string kind = rt::kPrompts[0], files = rt::kPrompts[1], tasks = rt::kPrompts[2],
                    start = rt::kPrompts[3], counts = rt::kPrompts[4];
  const std::string again = "renumber: ";
  const std::string unreadable = "32비트 정수로 읽을 수 없는 답이므로 다시 묻습니다\r\n";
  const std::string from_tasks = "task의 개수부터 다시 묻습니다\r\n";
  const std::string renamed =
      "\r\n이름을 바꾼 파일 3개 (.1.in ~ .3.in), 바꾸지 못한 파일 0개, 답에 들지 않아 그대로 둔 파일 0개\r\n"
      "되돌리려면: echo 1 3 2 1 2 1 | renumber -uq\r\n";
  struct Step {
    std::string shown;  // what the screen shows next
    std::string keys;   // then typed
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    std::string screen_end;  // what the screen ends with
    int status;
    std::vector<std::string> args = {};
  } rows[] = {
      {"typo_then_the_run",
       {{kind, "1\n"},
        {files, "3\n"},
        {tasks, "2x\n"},
        {"2x\r\nrenumber: task의 개수: '2x': " + unreadable + tasks, "2\n"},
        {start, "1\n"},
        {counts + rt::task_prompt(1), "2\n"},
        {rt::task_prompt(2), "1\n"}},
       rt::task_prompt(2) + "1" + renamed,
       0},
      // The rest of the typo's line goes; the answers before it on its line
      // stay.
      {"answers_before_the_typo_stay",
       {{kind, "1 3 2x 7 7\n"},
        {files + "3\r\n" + tasks + "\r\nrenumber: task의 개수: '2x': " + unreadable + tasks, "2 1 2 1\n"}},
       rt::task_prompt(2) + "1" + renamed,
       0},
      {"negative_count",
       {{kind, "1 -3\n"},
        {files + "\r\nrenumber: 파일의 개수: '-3': 개수는 음수일 수 없으므로 다시 묻습니다\r\n" + files,
         "3 2 1 2 1\n"}},
       rt::task_prompt(2) + "1" + renamed,
       0},
      {"tasks_outside_0_to_99",
       {{kind, "1 3 2 99 1 1\n"},
        {start + "99\r\nrenumber: task 번호 99 ~ 100: 허용 범위 0..99를 벗어나므로 " + from_tasks + tasks,
         "2 1 2 1\n"}},
       rt::task_prompt(2) + "1" + renamed,
       0},
      {"total_past_the_largest_number",
       {{kind, "1 3 2 1 2147483647 1\n"},
        {"renumber: 파일 수의 합 2147483648: 번호는 2147483647까지만 붙일 수 있으므로 " + from_tasks + tasks,
         "2 1 2 1\n"}},
       rt::task_prompt(2) + "1" + renamed,
       0},
      // The last answer is asked again.
      {"more_after_the_last_answer",
       {{kind, "1 3 2 1 2 1 x\n"},
        {"renumber: task 2의 개수: 'x': 마지막 답과 같은 줄에 더 적혀 있으므로 다시 묻습니다\r\n" +
             rt::task_prompt(2),
         "1\n"}},
       rt::task_prompt(2) + "1" + renamed,
       0},
      {"kind_with_auto",
       {{kind, "in\n"}, {"renumber: 파일 종류: 'in': " + unreadable + kind, "1\n"}},
       rt::task_prompt(2) + "1\r\n" + renamed.substr(2),
       0,
       {"-a"}},
      // Ctrl-D asks nothing again.
      {"typo_then_ctrl_d",
       {{kind, "1\n"},
        {files, "1\n"},
        {tasks, "l2\n"},
        {"renumber: task의 개수: 'l2': " + unreadable + tasks, "\x04"}},
       tasks + "\r\nrenumber: task의 개수: 답 앞에서 입력이 끝났으므로 아무것도 바꾸지 않았습니다\r\n",
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), rt::kWorkedBefore);
    int master = -1;
    pid_t pid = start_on_terminal(t, "ko_KR.UTF-8", nullptr, nullptr, master, nullptr, row.args);
    ASSERT_GE(pid, 0);
    Screen screen{master, false};
    for (const Step& step : row.steps) {
      if (!screen.wait_for(step.shown)) {
        ADD_FAILURE() << "no " << step.shown << " in:\n" << screen.text();
        break;
      }
      ASSERT_EQ(write(master, step.keys.data(), step.keys.size()), static_cast<ssize_t>(step.keys.size()));
    }
    const std::string shown = screen.raw + rt::read_to_end(master);
    const int st = rt::end_on_terminal(pid, master);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == row.status) << st;
    ASSERT_GE(shown.size(), row.screen_end.size()) << shown;
    EXPECT_EQ(shown.substr(shown.size() - row.screen_end.size()), row.screen_end) << shown;
    EXPECT_EQ(rt::read_folder(t.work()), row.status == 0 ? rt::on_disk({{".1.in", "01-01.txt"},
                                                                        {".2.in", "01-02.txt"},
                                                                        {".3.in", "02-01.txt"},
                                                                        {".info", rt::summary(3)}})
                                                         : rt::kWorkedBefore);
  }
}

// Typed answers in a folder that holds nothing the run could take: said
// before the first question, exit 2, nothing changed. A folder renamed
// already is not wrong, so that a killed run's rerun still writes .info;
// an undo that finds sources alone seems undone already; -a keeps its own
// line where it finds targets alone. A name that reads as a source but is
// not written so is named.
TEST(ProgramOnTerminalWithTypedAnswers, TheWrongFolderIsSaidBeforeAnyQuestion) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  const std::string wrong =
      "renumber: 'work' 폴더에는 01-01.txt 꼴의 파일도, .1.in이나 .1.out 꼴의 파일도 없으므로 "
      "아무것도 바꾸지 않았습니다";
  const rt::Files renamed = {{".1.in", "a"}, {".2.in", "b"}};
  struct Row {
    const char* name;
    rt::Files before;
    std::vector<std::string> args;
    std::string screen;  // "" where the first question comes instead
  } rows[] = {
      {"empty", {}, {}, wrong + "\r\n"},
      {"dry_run", {{"notes.txt", "n"}, {".info", "3\n2000\n"}}, {"-n"}, wrong + "\r\n"},
      {"undo", {}, {"-u"}, wrong + "\r\n"},
      {"quiet", {}, {"-q"}, wrong + "\r\n"},
      {"look_alike",
       {{"01-001.txt", "a"}, {"01-002.txt", "b"}},
       {},
       wrong + "; 여기 01-001.txt 파일이 있지만, 이름은 프로그램이 쓰는 꼴이라야 합니다: 번호마다 두 자리 "
               "이상, 그 밖에 "
               "앞에 붙은 0 없이, 소문자로 (01-01.txt, 01-100.txt)\r\n"},
      {"undo_of_sources_alone",
       {{"01-01.txt", "a"}},
       {"-u"},
       "renumber: 'work' 폴더에는 .1.in이나 .1.out 꼴의 파일이 없어 이미 되돌린 폴더로 보이므로 아무것도 "
       "바꾸지 "
       "않았습니다\r\n"},
      {"auto_of_targets_alone",
       renamed,
       {"-a"},
       "renumber: 바꿀 파일(01-01.txt 꼴)이 없고 이미 이름을 바꾼 폴더로 보이므로 아무것도 바꾸지 "
       "않았습니다\r\n"},
      {"auto_empty", {}, {"-a"}, wrong + "\r\n"},
      {"auto_of_the_other_kinds_targets",
       {{".1.out", "a"}},
       {"-a"},
       "renumber: 바꿀 파일(01-01.txt 꼴)이 없고 이미 이름을 바꾼 폴더로 보이므로 아무것도 바꾸지 "
       "않았습니다\r\n"},
      // Not the wrong folder: each is asked.
      {"renamed_already", renamed, {}, ""},
      {"undo_of_targets", renamed, {"-u"}, ""},
      {"sources", {{"01-01.txt", "a"}}, {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), row.before);
    int master = -1;
    pid_t pid = start_on_terminal(t, "ko_KR.UTF-8", nullptr, nullptr, master, nullptr, row.args);
    ASSERT_GE(pid, 0);
    std::string shown;
    if (row.screen.empty()) {
      // Asked: the first question shows, and Ctrl-D then refuses.
      Screen screen{master, false};
      EXPECT_TRUE(screen.wait_for(rt::kPrompts[0])) << screen.text();
      EXPECT_EQ(write(master, "\x04", 1), 1);
      rt::read_to_end(master);
    } else {
      shown = rt::read_to_end(master);
    }
    const int st = rt::end_on_terminal(pid, master);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << st;
    if (!row.screen.empty()) {
      EXPECT_EQ(shown, row.screen);
    }
    EXPECT_EQ(rt::read_folder(t.work()), row.before);
  }
}

// The last line on the screen of a run on terminal `master`, once it has
// ended, without its CR LF; and the run's wait status in `status`.
std::string last_line(pid_t pid, int master, const std::string& keys, int& status) {
  Screen screen{master, false};
  if (!screen.wait_for(rt::kPrompts[0])) ADD_FAILURE() << screen.text();
  if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "keys";
  std::string shown = screen.raw + rt::read_to_end(master);
  status = rt::end_on_terminal(pid, master);
  if (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "\r\n") == 0) shown.resize(shown.size() - 2);
  return shown.substr(shown.rfind("\r\n") + 2);
}

// On a terminal the closing line is followed by a line to copy: after a dry
// run the command that does the same for real (its undo's, its -a's), after
// a real forward run the one that undoes it, -a's with the counts it took,
// and a folder operand quoted for the shell; after a real undo none. Each
// is run as a shell reads it, from where the program ran: it does what the
// line says.
TEST(ProgramOnTerminal, TheLineThatDoesItAgainDoesIt) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  const rt::fs::path program = rt::command.back();
  if (rt::command.size() != 1 || program.filename() != "renumber")
    RT_SKIP(tool) << "the line names renumber, which this run's program is not";
  const rt::Files renamed = rt::on_disk(
      {{".1.in", "01-01.txt"}, {".2.in", "01-02.txt"}, {".3.in", "02-01.txt"}, {".info", rt::summary(3)}});
  const rt::Files undone = rt::on_disk({{"01-01.txt", "01-01.txt"},
                                        {"01-02.txt", "01-02.txt"},
                                        {"02-01.txt", "02-01.txt"},
                                        {".info", rt::summary(3)}});
  const std::string typed = "echo 1 3 2 1 2 1 | renumber";
  struct Row {
    const char* name;
    rt::Files before;
    std::vector<std::string> args;
    const char* keys;
    std::string line;
    rt::Files after_run;   // after the program itself
    rt::Files after_line;  // after the line it gave, run by the shell
    const char* folder = "";
  } rows[] = {
      {"dry_run",
       rt::kWorkedBefore,
       {"-n"},
       "1 3 2 1 2 1\n",
       "실제로 하려면: " + typed + " -q",
       rt::kWorkedBefore,
       renamed},
      {"run", rt::kWorkedBefore, {}, "1 3 2 1 2 1\n", "되돌리려면: " + typed + " -uq", renamed, undone},
      {"dry_undo", renamed, {"-nu"}, "1 3 2 1 2 1\n", "실제로 하려면: " + typed + " -uq", renamed, undone},
      {"dry_auto",
       rt::kWorkedBefore,
       {"-na"},
       "1\n",
       "실제로 하려면: echo 1 | renumber -aq",
       rt::kWorkedBefore,
       renamed},
      {"auto",
       rt::kWorkedBefore,
       {"-a"},
       "2\n",
       "되돌리려면: echo 2 3 2 1 2 1 | renumber -uq",
       rt::on_disk({{".1.out", "01-01.txt"},
                    {".2.out", "01-02.txt"},
                    {".3.out", "02-01.txt"},
                    {".info", rt::summary(3)}}),
       undone},
      {"folder_operand",
       rt::kWorkedBefore,
       {"-n", "it's here"},
       "1 3 2 1 2 1\n",
       "실제로 하려면: " + typed + " -q 'it'\\''s here'",
       rt::kWorkedBefore,
       renamed,
       "it's here"},
      // A control character, which the one line cannot hold, is shown
      // escaped, with what to do instead (the shell's quotes would keep it);
      // the line is not run.
      {"folder_the_line_cannot_show",
       rt::kWorkedBefore,
       {"-n", "tab\there"},
       "1 3 2 1 2 1\n",
       "실제로 하려면: " + typed +
           " -q 'tab\\x09here' (폴더 이름의 제어 문자를 \\xHH로 적었으니, 그 폴더에서 이름 없이 "
           "실행하십시오)",
       rt::kWorkedBefore,
       {},
       "tab\there"},
      // A real undo has nothing to copy: its closing line ends the screen.
      {"undo",
       renamed,
       {"-u"},
       "1 3 2 1 2 1\n",
       "이름을 바꾼 파일 3개, 바꾸지 못한 파일 0개, 답에 들지 않아 그대로 둔 파일 0개",
       undone,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    const rt::fs::path folder = t.work() / row.folder;
    rt::fs::create_directories(folder);
    rt::write_files(folder, row.before);
    int master = -1;
    pid_t pid = start_on_terminal(t, "ko_KR.UTF-8", nullptr, nullptr, master, nullptr, row.args);
    ASSERT_GE(pid, 0);
    int st = 0;
    const std::string line = last_line(pid, master, row.keys, st);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    EXPECT_EQ(line, row.line);
    EXPECT_EQ(rt::read_folder(folder), row.after_run);
    if (row.after_line.empty()) continue;
    const std::string command = line.substr(line.find(": ") + 2);
    const std::string bin = program.parent_path().string();
    const rt::Outcome r = rt::finish(t, rt::start(t, "", {"sh", "-c", command}, [bin] {
                                       setenv("PATH", (bin + ":" + getenv("PATH")).c_str(), 1);
                                     }));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rt::read_folder(folder), row.after_line);
  }
}

// Where no locale names a language, a person at the terminal reads English;
// a Korean locale keeps Korean there, in its own encoding.
INSTANTIATE_TEST_SUITE_P(Locales, ProgramOnTerminal,
                         testing::Values(Terminal{"korean_utf8", "ko_KR.UTF-8", false, Form::korean_utf8},
                                         Terminal{"korean_utf8_errors_to_file", "ko_KR.UTF-8", true,
                                                  Form::korean_utf8},
                                         Terminal{"korean_cp949", "ko_KR.EUC-KR", false, Form::korean_cp949},
                                         Terminal{"no_locale", nullptr, false, Form::english},
                                         Terminal{"c_locale", "C", false, Form::english},
                                         Terminal{"c_locale_errors_to_file", "C", true, Form::english},
                                         Terminal{"c_utf8", "C.UTF-8", false, Form::english},
                                         Terminal{"posix", "POSIX", false, Form::english}),
                         [](const testing::TestParamInfo<Terminal>& i) { return std::string(i.param.name); });

}  // namespace
