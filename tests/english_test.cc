// The user's language: English wherever the locale's language is not Korean,
// on every stream, piped or on a terminal, and at a terminal where no locale
// names a language; Korean, byte for byte as before, for a Korean locale, and
// for the C locale where no terminal is on a standard stream.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "test_data.h"
#include "texts.h"

namespace {

using rt::Files;

// The variables that choose the language, each unset unless a row sets it.
using Environment = std::vector<std::pair<const char*, const char*>>;

// In the child: the locale's variables as `env` has them, and the locales
// that localedef made where the system lacks them.
void set_environment(const Environment& env) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG", "LANGUAGE", "LOCPATH"})
    unsetenv(name);
  for (const auto& [name, value] : env) setenv(name, value, 1);
}

// LANG=en_US.UTF-8, installed: made by localedef where the system lacks it.
Environment english() {
  const char* path = rt::locale_path("en_US.UTF-8");
  Environment env = {{"LANG", "en_US.UTF-8"}};
  if (path && *path) env.emplace_back("LOCPATH", path);
  return env;
}

const char* const kEnglishPrompts =
    "Kind of files (1 = input, 2 = output): Number of files: Number of tasks: First task number: "
    "Number of files in each task:\n";

bool ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c > 0x7F) return false;
  return true;
}

// One run of the program, and all it writes on a pipe in English.
struct Case {
  const char* name;
  Files before;
  std::vector<std::string> args;
  const char* answers;
  int status;
  std::string out, err;
};

std::vector<Case> english_cases() {
  const std::string prompts = kEnglishPrompts;
  const std::string worked = prompts + "Files in task 1: Files in task 2: ";
  Files renamed = rt::kWorkedRenamed;
  renamed[".info"] = rt::summary(3);
  return {
      {"whole_run", rt::kWorkedBefore, {}, rt::kWorkedAnswers, 0, worked, ""},
      {"failing_run",
       rt::kWorkedBefore,
       {},
       "1 4 2 1 2 2",
       1,
       worked,
       "renumber: 02-02.txt -> .4.in: no such file\n"},
      {"unread_answer",
       rt::kWorkedBefore,
       {},
       "1 3 2 1 x",
       2,
       prompts + "Files in task 1: ",
       "renumber: files in task 1: 'x' is not a whole number; nothing was changed\n"},
      {"dry_run",
       rt::kWorkedBefore,
       {"-n"},
       rt::kWorkedAnswers,
       0,
       worked + "\n01-01.txt -> .1.in\n01-02.txt -> .2.in\n02-01.txt -> .3.in\n",
       ""},
      {"undo", renamed, {"-u"}, rt::kWorkedAnswers, 0, worked, ""},
      {"auto",
       rt::kWorkedBefore,
       {"-a"},
       "1\n",
       0,
       "Kind of files (1 = input, 2 = output): Number of files: 3\nNumber of tasks: 2\nFirst task number: 1\n"
       "Number of files in each task:\nFiles in task 1: 2\nFiles in task 2: 1\n",
       ""},
      {"check_findings",
       {{".1.in", ""}, {".2.in", ""}, {".info", "3\n2000\n"}, {"01-05.txt", ""}},
       {"-c"},
       "",
       1,
       ".info: the first line is 3, but the last .in number is 2\n01-05.txt: 1 file not renamed yet\n",
       ""},
      {"help",
       {},
       {"--help"},
       "",
       0,
       std::string(renumber::text::help.english) +
           (rt::under_wine() ? renumber::text::help_windows.english : renumber::text::help_posix.english),
       ""},
      {"usage_error",
       {},
       {"-x"},
       "",
       2,
       "",
       "renumber: unknown option: '-x'. Try 'renumber --help' for more information.\n"},
  };
}

// Piped, every stream carries the English and nothing else, whether the
// locale is installed or only named.
TEST(ProgramInEnglish, PipesCarryEnglishOnly) {
  const std::vector<std::pair<const char*, Environment>> locales = {
      {"en_US.UTF-8", english()},
      // Named but not installed: the name decides.
      {"fr_FR.UTF-8", {{"LANG", "fr_FR.UTF-8"}}},
  };
  for (const auto& [locale, env] : locales) {
    for (const Case& c : english_cases()) {
      SCOPED_TRACE(std::string(locale) + " " + c.name);
      rt::TempDir t;
      rt::write_files(t.work(), c.before);
      std::vector<std::string> words = rt::command;
      words.insert(words.end(), c.args.begin(), c.args.end());
      const Environment& e = env;
      rt::Outcome r = rt::finish(t, rt::start(t, c.answers, words, [&e] { set_environment(e); }));
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, rt::text_file(c.out));
      EXPECT_EQ(r.err, rt::text_file(c.err));
      EXPECT_TRUE(ascii(r.out) && ascii(r.err)) << r.out << r.err;
    }
  }
}

// The lines that English words in an order and with values of its own:
// each refusal names what was typed as a reader expects it, a range reads
// "A to B", and a noun agrees with its number. Piped, in English.
TEST(ProgramInEnglish, LinesReadAsEnglish) {
  const Files three_tasks = {
      {"01-01.txt", ""}, {"01-02.txt", ""}, {"01-03.txt", ""}, {"02-01.txt", ""}, {"03-01.txt", ""}};
  const struct {
    const char* name;
    Files before;
    std::vector<std::string> args;
    const char* answers;
    int status;
    const char* err;
  } rows[] = {
      {"not a number",
       {},
       {},
       "1 3 2x",
       2,
       "renumber: number of tasks: '2x' is not a whole number; nothing was changed\n"},
      {"past 32 bits",
       {},
       {},
       "1 99999999999",
       2,
       "renumber: number of files: '99999999999' does not fit in a 32-bit integer; nothing was changed\n"},
      {"cut token",
       {},
       {},
       "1 12345678901234567890123",
       2,
       "renumber: number of files: '12345678901234567890'... does not fit in a 32-bit integer; nothing was "
       "changed\n"},
      {"after the last answer",
       rt::kWorkedBefore,
       {},
       "1 3 2 1 2 1 #",
       2,
       "renumber: unexpected text after the last answer: '#'; nothing was changed\n"},
      {"negative",
       {},
       {},
       "1 3 -2",
       2,
       "renumber: number of tasks: a count cannot be negative ('-2'); nothing was changed\n"},
      {"negative count",
       {},
       {},
       "1 3 2 1 2 -1",
       2,
       "renumber: files in task 2: a count cannot be negative ('-1'); nothing was changed\n"},
      {"tasks past 99",
       {},
       {},
       "1 3 2 99",
       2,
       "renumber: task numbers 99 to 100 fall outside 0 to 99; nothing was changed\n"},
      {"counts past the largest number",
       {},
       {},
       "1 3 2 1 2147483647 1",
       2,
       "renumber: the counts add up to 2147483648, but files can be numbered only up to 2147483647; nothing "
       "was changed\n"},
      {"none of the files",
       {{"x", ""}},
       {},
       "1 3 2 1 2 1",
       2,
       "renumber: none of the files 01-01.txt to 02-01.txt is in this folder ('work'); nothing was "
       "changed\n"},
      {"none of one file",
       {{"x", ""}},
       {},
       "1 1 1 1 1",
       2,
       "renumber: the file 01-01.txt is not in this folder ('work'); nothing was changed\n"},
      {"left out",
       three_tasks,
       {},
       "1 2 2 1 1 1",
       0,
       "renumber: 01-02.txt to 01-03.txt not renamed: task 1 was given 1 file\n"
       "renumber: 03-01.txt not renamed: task 3 is not among the answers' tasks\n"},
      {"left out of two",
       three_tasks,
       {},
       "1 1 2 2 0 1",
       0,
       "renumber: 01-01.txt to 01-03.txt not renamed: task 1 is not among the answers' tasks\n"
       "renumber: 02-01.txt not renamed: task 2 was given 0 files\n"},
      {"failed range",
       {{"01-01.txt", ""}, {"01-02.txt", ""}},
       {},
       "1 4 1 1 4",
       1,
       "renumber: 01-03.txt to 01-04.txt -> .3.in to .4.in: no such file\n"},
      {"a look-alike in place",
       {{"01-01.txt", ""}, {"01-002.txt", ""}},
       {},
       "1 2 1 1 2",
       2,
       "renumber: 01-02.txt: 1 of the answers' files is missing, with only a look-alike in its place; "
       "nothing was "
       "changed; 01-002.txt is here, but names must be written as the program writes them: each number with "
       "at "
       "least two digits and no other leading 0, in lower case (01-01.txt, 01-100.txt)\n"},
      {"look-alikes in place",
       {{"01-01.txt", ""}, {"01-002.txt", ""}, {"01-003.txt", ""}},
       {},
       "1 3 1 1 3",
       2,
       "renumber: 01-02.txt: 2 of the answers' files are missing, with only a look-alike in their place; "
       "nothing "
       "was changed; 01-002.txt is here, but names must be written as the program writes them: each number "
       "with "
       "at least two digits and no other leading 0, in lower case (01-01.txt, 01-100.txt)\n"},
      {"-a beside a longer series",
       {{"01-01.txt", ""}, {".1.out", ""}, {".2.out", ""}},
       {"-a"},
       "1\n",
       2,
       "renumber: -a counts 1 file, but .1.out to .2.out run up to number 2; where a task's last file is "
       "missing, every later number would shift; nothing was changed\n"
       "renumber: instead of -a, answer with the counts that the run on the other kind of files was given, "
       "since renamed files keep only their numbers; -a counted: task 1: 1 file\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), row.before);
    std::vector<std::string> words = rt::command;
    words.insert(words.end(), row.args.begin(), row.args.end());
    const Environment env = english();
    const rt::Outcome r = rt::finish(t, rt::start(t, row.answers, words, [&env] { set_environment(env); }));
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, rt::text_file(row.err));
  }
}

// -c in English: ranges read "A to B", and a count of files agrees with its
// noun. Piped, in English.
TEST(ProgramInEnglish, CheckReadsAsEnglish) {
  const struct {
    const char* name;
    Files before;
    int status;
    const char* out;
  } rows[] = {
      {"a gap in both kinds",
       {{".1.in", ""}, {".1.out", ""}, {".4.in", ""}, {".4.out", ""}, {".info", "4\n2000\n"}},
       1,
       ".2.in to .3.in, .2.out to .3.out: missing\n"},
      {"sources left",
       {{".1.in", ""}, {".info", "1\n2000\n"}, {"02-01.txt", ""}, {"02-02.txt", ""}, {"03-01.txt", ""}},
       1,
       "02-01.txt to 02-02.txt: 2 files not renamed yet\n03-01.txt: 1 file not renamed yet\n"},
      {"no series", {{"x", ""}}, 1, "no renamed files (named like .1.in or .1.out)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), row.before);
    std::vector<std::string> words = rt::command;
    words.emplace_back("-c");
    const Environment env = english();
    const rt::Outcome r = rt::finish(t, rt::start(t, "", words, [&env] { set_environment(env); }));
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.out, rt::text_file(row.out));
    EXPECT_EQ(r.err, "");
  }
}

// Under a Korean locale named by LANG, with LC_ALL unset, the same cases
// say what the C locale has them say, in that locale's encoding: UTF-8 on
// Linux, and CP949 in a Windows file as in the C locale.
TEST(ProgramInKorean, KoreanLocaleSaysWhatTheCLocaleSays) {
  const char* path = rt::locale_path("ko_KR.UTF-8");
  Environment korean = {{"LANG", "ko_KR.UTF-8"}};
  if (path && *path) korean.emplace_back("LOCPATH", path);
  for (const Case& c : english_cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> words = rt::command;
    words.insert(words.end(), c.args.begin(), c.args.end());
    rt::TempDir in_c, in_korean;
    rt::write_files(in_c.work(), c.before);
    rt::write_files(in_korean.work(), c.before);
    const rt::Outcome want = rt::finish(in_c, rt::start(in_c, c.answers, words));
    const rt::Outcome got =
        rt::finish(in_korean, rt::start(in_korean, c.answers, words, [&korean] { set_environment(korean); }));
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(rt::under_wine() ? got.out : rt::cp949(got.out), want.out);
    EXPECT_EQ(rt::under_wine() ? got.err : rt::cp949(got.err), want.err);
    EXPECT_EQ(rt::read_folder(in_korean.work()), rt::read_folder(in_c.work()));
    // Each case has Korean to compare.
    EXPECT_FALSE(ascii(want.out + want.err)) << want.out << want.err;
  }
}

// Which language and encoding each environment gets, piped, on the same
// dry run with a failure and the same usage error: gettext's rule, by the
// variables' names, and Korean where none names a language. Windows writes a
// file CP949, and where no locale is named takes LANGUAGE, then its UI
// language, which Wine's test prefix has English.
TEST(ProgramInEnglish, LanguageFollowsTheLocalesVariables) {
  enum Form { english_text, korean_utf8, korean_cp949, as_on_linux };
  const Environment en = english();
  auto with = [](Environment env, const char* name, const char* value) {
    env.emplace_back(name, value);
    return env;
  };
  const struct Row {
    const char* name;
    Environment env;
    Form form;
    Form on_windows = as_on_linux;
  } rows[] = {
      {"en_US", en, english_text},
      {"fr_FR_not_installed", {{"LANG", "fr_FR.UTF-8"}}, english_text},
      {"C", {{"LC_ALL", "C"}}, korean_cp949},
      {"POSIX", {{"LC_ALL", "POSIX"}}, korean_cp949},
      {"C_UTF8", {{"LANG", "C.UTF-8"}}, korean_utf8},
      {"unset", {}, korean_cp949},
      {"ko_KR", {{"LANG", "ko_KR.UTF-8"}}, korean_utf8},
      // Not installed (nothing under LOCPATH), and spelled as glibc lists it.
      {"ko_KR_utf8_not_installed", {{"LANG", "ko_KR.utf8"}, {"LOCPATH", "/nonexistent"}}, korean_utf8},
      {"LANGUAGE_ko_under_en_US", with(en, "LANGUAGE", "ko"), korean_utf8},
      {"LANGUAGE_en_under_C", {{"LANGUAGE", "en"}, {"LC_ALL", "C"}}, korean_cp949},
      {"LANGUAGE_en_under_ko_KR", {{"LANGUAGE", "en_US:en"}, {"LANG", "ko_KR.UTF-8"}}, english_text},
      {"LC_MESSAGES_ko_under_en_US", with(en, "LC_MESSAGES", "ko_KR.UTF-8"), korean_utf8},
      {"LC_MESSAGES_en_under_ko_KR", {{"LANG", "ko_KR.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, english_text},
      {"LC_ALL_en_over_LANG_ko", {{"LANG", "ko_KR.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, english_text},
      // LANGUAGE alone, or an empty LANG, names no locale: the C locale on
      // Linux; on Windows, LANGUAGE or the UI language.
      {"LANGUAGE_en_alone", {{"LANGUAGE", "en"}}, korean_cp949, english_text},
      {"LANGUAGE_ko_alone", {{"LANGUAGE", "ko"}}, korean_cp949, korean_cp949},
      {"empty_LANG", {{"LANG", ""}}, korean_cp949, english_text},
      {"empty_LANG_and_LANGUAGE_ko", {{"LANG", ""}, {"LANGUAGE", "ko"}}, korean_cp949, korean_cp949},
  };
  const std::string korean_out = [] {
    std::string s;
    for (const char* p : rt::kPrompts) s += p;
    return s;
  }() + rt::task_prompt(1) + "\n01-01.txt -> .1.in\n";
  const std::string korean_err = "renumber: 01-02.txt -> .2.in: 파일이 없습니다\n";
  const std::string korean_usage = "renumber: 알 수 없는 옵션입니다: '-x'. renumber --help 를 보십시오\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Wine's own UI language decides where no variable is set.
    if (row.env.empty() && rt::under_wine()) continue;
    const Form chosen = rt::under_wine() && row.on_windows != as_on_linux ? row.on_windows : row.form;
    const Form form = chosen == korean_utf8 && rt::under_wine() ? korean_cp949 : chosen;
    auto korean = [form](const std::string& s) {
      return rt::text_file(form == korean_utf8 ? s : rt::cp949(s));
    };
    rt::TempDir t;
    rt::write_files(t.work(), {{"01-01.txt", ""}});
    const Environment& env = row.env;
    std::vector<std::string> words = rt::command;
    words.emplace_back("-n");
    rt::Outcome dry = rt::finish(t, rt::start(t, "1 2 1 1 2", words, [&env] { set_environment(env); }));
    words.back() = "-x";
    rt::Outcome usage = rt::finish(t, rt::start(t, "", words, [&env] { set_environment(env); }));
    if (form == english_text) {
      EXPECT_EQ(dry.out,
                rt::text_file(std::string(kEnglishPrompts) + "Files in task 1: \n01-01.txt -> .1.in\n"));
      EXPECT_EQ(dry.err, rt::text_file("renumber: 01-02.txt -> .2.in: no such file\n"));
      EXPECT_EQ(
          usage.err,
          rt::text_file("renumber: unknown option: '-x'. Try 'renumber --help' for more information.\n"));
    } else {
      EXPECT_EQ(dry.out, korean(korean_out));
      EXPECT_EQ(dry.err, korean(korean_err));
      EXPECT_EQ(usage.err, korean(korean_usage));
    }
  }
}

// `text` as a terminal shows it: each line end as CR LF.
std::string on_screen(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

// On a terminal, with the answers from a file: the same cases show their
// English and nothing else, and a run that renames closes with its line;
// under an English locale, and wherever none names a language.
TEST(ProgramInEnglish, TerminalShowsEnglishOnly) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  const std::vector<std::pair<const char*, Environment>> locales = {
      {"en_US.UTF-8", english()},
      {"no locale", {}},
      {"C", {{"LC_ALL", "C"}}},
      {"C.UTF-8", {{"LANG", "C.UTF-8"}}},
      {"POSIX", {{"LC_ALL", "POSIX"}}},
      // gettext reads no LANGUAGE under C.
      {"LANGUAGE=ko alone", {{"LANGUAGE", "ko"}}},
  };
  for (const auto& [locale, env] : locales) {
    for (const Case& c : english_cases()) {
      SCOPED_TRACE(std::string(locale) + " " + c.name);
      rt::TempDir t;
      rt::write_files(t.work(), c.before);
      rt::write_files(t.root(), {{"answers", c.answers}});
      const std::string answers = (t.root() / "answers").string();
      int master = -1;
      const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        set_environment(env);
        dup2(open(answers.c_str(), O_RDONLY), 0);
        if (chdir(t.work().c_str()) != 0) _exit(126);
        std::vector<std::string> words = rt::command;
        words.insert(words.end(), c.args.begin(), c.args.end());
        rt::exec_words(words);
      }
      const std::string screen = rt::read_to_end(master);
      const int st = rt::end_on_terminal(pid, master);
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == c.status) << st;
      EXPECT_TRUE(ascii(screen)) << screen;
      // Each stream's text is there: stdout's from its start (the first
      // question's line, which no echo ends here, the program ends itself),
      // stderr's line by line, after the questions' line was ended.
      EXPECT_EQ(screen.rfind(on_screen(c.out.substr(0, c.out.find_first_of(":\n") + 1)), 0), 0u) << screen;
      std::string err = c.err;
      for (std::size_t line = 0; line < err.size(); line = err.find('\n', line) + 1) {
        const std::string one = err.substr(line, err.find('\n', line) + 1 - line);
        EXPECT_NE(screen.find(on_screen(one)), std::string::npos) << one << " not in\n" << screen;
      }
    }
  }
}

// Where no locale names a language, stdin alone on a terminal makes every
// stream English, files included: as `out=$(renumber -c)` typed at a prompt.
TEST(ProgramInEnglish, TerminalOnStdinAloneMakesFilesEnglish) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  rt::TempDir t;
  rt::write_files(t.work(), {{".1.in", ""}, {".info", "3\n2000\n"}, {"01-05.txt", ""}});
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::vector<std::string> words = rt::command;
  words.emplace_back("-c");
  const rt::Outcome r = rt::finish(t, rt::start(t, "", words, [slave] {
                                     dup2(slave, 0);
                                     setenv("LC_ALL", "C", 1);
                                   }));
  close(slave);
  close(master);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            ".info: the first line is 3, but the last .in number is 1\n01-05.txt: 1 file not renamed yet\n");
}

// A whole run typed on a terminal, as its user sees it.
TEST(ProgramInEnglish, WholeRunTypedOnATerminal) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine gives the program no POSIX terminal to test";
  rt::TempDir t;
  rt::write_files(t.work(), rt::kWorkedBefore);
  const Environment env = english();
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    set_environment(env);
    if (chdir(t.work().c_str()) != 0) _exit(126);
    rt::exec_words(rt::command);
  }
  const std::vector<std::pair<std::string, std::string>> dialogue = {
      {"Kind of files (1 = input, 2 = output): ", "1\n"},
      {"Number of files: ", "3\n"},
      {"Number of tasks: ", "2\n"},
      {"First task number: ", "1\n"},
      {"Number of files in each task:\r\nFiles in task 1: ", "2\n"},
      {"Files in task 2: ", "1\n"},
  };
  std::string screen, want;
  for (const auto& [question, answer] : dialogue) {
    want += question + on_screen(answer);
    // The question is on the screen before the program waits for its answer.
    while (screen.size() < want.size() - on_screen(answer).size()) {
      pollfd p{master, POLLIN, 0};
      ASSERT_GT(poll(&p, 1, 10000), 0) << screen;
      char buf[512];
      const ssize_t k = read(master, buf, sizeof buf);
      ASSERT_GT(k, 0) << screen;
      screen.append(buf, static_cast<std::size_t>(k));
    }
    ASSERT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  }
  screen += rt::read_to_end(master);
  const int st = rt::end_on_terminal(pid, master);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(screen, want +
                        "renamed 3 files (.1.in to .3.in)\r\n"
                        "to undo it: echo 1 3 2 1 2 1 | renumber -uq\r\n");
  EXPECT_EQ(rt::read_folder(t.work()), [] {
    Files f = rt::kWorkedRenamed;
    f[".info"] = rt::summary(3);
    return f;
  }());
}

}  // namespace
