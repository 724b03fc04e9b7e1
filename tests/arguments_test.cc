// The command line as a user types it: help, the version, arguments that are
// no options, and options that do not go together. Nothing is asked and
// nothing changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "program_run.h"
#include "test_data.h"

namespace {

using rt::Case;
using rt::Files;
using rt::kUsage;
using rt::ProgramRun;

std::vector<Case> argument_cases() {
  const Files& worked = rt::kWorkedBefore;
  Files worked_after = rt::kWorkedRenamed;
  worked_after[".info"] = rt::summary(3);
  const std::string usage = kUsage;
  return {
      {"version", worked, "", "renumber " RENUMBER_VERSION "\n", worked, 0, "", {"--version"}},
      {"auto_with_undo_is_refused",
       worked_after,
       rt::kWorkedAnswers,
       "",
       worked_after,
       2,
       "renumber: 함께 쓸 수 없는 옵션입니다: -a, -u. " + usage,
       {"-u", "--auto"}},
      {"unknown_option_touches_nothing",
       worked,
       rt::kWorkedAnswers,
       "",
       worked,
       2,
       "renumber: 알 수 없는 옵션입니다: '-x'. " + usage,
       {"-nx"}},
      {"unknown_long_option",
       worked,
       rt::kWorkedAnswers,
       "",
       worked,
       2,
       "renumber: 알 수 없는 옵션입니다: '--dry'. " + usage,
       {"--dry"}},
      // One folder: a second operand, after the options or "--", is refused.
      {"second_operand_touches_nothing",
       worked,
       rt::kWorkedAnswers,
       "",
       worked,
       2,
       "renumber: 폴더는 하나만 받습니다: 'plan.txt'. " + usage,
       {".", "-n", "plan.txt"}},
      {"second_operand_after_options_end",
       worked,
       rt::kWorkedAnswers,
       "",
       worked,
       2,
       "renumber: 폴더는 하나만 받습니다: '-n'. " + usage,
       {".", "--", "-n"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramRun, testing::ValuesIn(argument_cases()), rt::case_name);

// The help's example folder, language rule and exit statuses are the
// platform's: Windows has no ~ in cmd, no signals but its 130, and a
// display language that decides where no variable is set.
TEST(ProgramHelp, GivesThePlatformsFacts) {
  rt::TempDir t;
  const rt::Outcome r = rt::run(t, "", {"--help"});
  EXPECT_EQ(r.status, 0);
  const bool windows = rt::under_wine();
  const struct {
    const char* part;
    bool on_windows, on_linux;
  } parts[] = {
      {"130, 143, 129 신호로 중단함", false, true},
      {"130 Ctrl-C, Ctrl-Break", true, false},
      {"echo 1 | renumber -a ~/c2/data", false, true},
      {"echo 1 | renumber -a C:\\c2\\data", true, false},
      {"Windows의 표시 언어", true, false},
      {"터미널에서는 영어", false, true},
  };
  for (const auto& p : parts)
    EXPECT_EQ(r.out.find(rt::cp949(p.part)) != std::string::npos, windows ? p.on_windows : p.on_linux)
        << p.part;
}

// The usage names every option and the exit statuses, in Korean, on
// stdout; nothing is asked and nothing changes.
TEST(ProgramHelp, UsageOnStdout) {
  rt::TempDir t;
  rt::write_files(t.work(), rt::kWorkedBefore);
  rt::Outcome longer = rt::run(t, rt::kWorkedAnswers, {"--help"});
  rt::Outcome shorter = rt::run(t, rt::kWorkedAnswers, {"-nh"});
  EXPECT_EQ(longer.status, 0);
  EXPECT_EQ(longer.err, "");
  EXPECT_EQ(shorter.out, longer.out);
  for (const char* part :
       {"사용법: renumber", "-a, --auto", "-c, --check", "-n, --dry-run", "-q, --quiet", "-u, --undo",
        "-h, --help", "--version", "echo 1 3 2 1 2 1 | renumber", "echo 1 | renumber -a", "종료 상태"})
    EXPECT_NE(longer.out.find(rt::cp949(part)), std::string::npos) << part;
  EXPECT_EQ(longer.out.find(rt::cp949(rt::kPrompts[0])), std::string::npos);
  EXPECT_EQ(rt::read_folder(t.work()), rt::kWorkedBefore);
}

// A bad argument is shown quoted and escaped: no terminal control reaches
// the screen, stderr stays valid text in its encoding, and an empty argument
// can be seen.
TEST(ProgramArguments, BadOnesAreQuoted) {
  struct Row {
    std::vector<std::string> args;
    const char* shown;  // after "renumber: "
    bool ascii;         // Wine, under the C locale, does not read the rest as UTF-8
  } rows[] = {
      {{"-\x1b[31m"}, "알 수 없는 옵션입니다: '-\\x1b'", true},
      {{"-n\x7f"}, "알 수 없는 옵션입니다: '-\\x7f'", true},
      {{"--dry\trun"}, "알 수 없는 옵션입니다: '--dry\\x09run'", true},
      {{".", ""}, "폴더는 하나만 받습니다: ''", true},
      {{".", "--", "it's a\\b"}, "폴더는 하나만 받습니다: 'it\\'s a\\\\b'", true},
      {{"-é"}, "알 수 없는 옵션입니다: '-\\xc3\\xa9'", false},
      {{"--버전"}, "알 수 없는 옵션입니다: '--\\xeb\\xb2\\x84\\xec\\xa0\\x84'", false},
  };
  for (const Row& row : rows) {
    if (!row.ascii && rt::under_wine()) continue;
    SCOPED_TRACE(row.shown);
    rt::TempDir t;
    rt::write_files(t.work(), rt::kWorkedBefore);
    rt::Outcome r = rt::run(t, rt::kWorkedAnswers, row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, rt::text_file(rt::cp949(std::string("renumber: ") + row.shown + ". " + kUsage)));
    EXPECT_EQ(rt::read_folder(t.work()), rt::kWorkedBefore);
  }
}

// Letters that only look like ASCII ones are not options, whatever the code
// page: the ANSI command line of Windows would map the fullwidth '－ｑ' to
// -q by best fit, and CP949 would split '한'. Each is named as typed, its
// UTF-8 bytes escaped, and nothing changes: after the folder ".", one that
// is no option is a second operand.
TEST(ProgramArguments, LookAlikesAreNeverOptions) {
  struct Row {
    const char* arg;
    bool operand;  // no ASCII '-' in front
  } rows[] = {
      {"－ｑ", true}, {"-ⁿ", false}, {"-ｎ", false}, {"－ｈ", true}, {"－－ｖｅｒｓｉｏｎ", true},
      {"-한", false},
  };
  for (const char* locale : {"C.UTF-8", "ko_KR.UTF-8"}) {
    const bool korean = std::string_view(locale) == "ko_KR.UTF-8";
    const char* locales = korean ? rt::locale_path(locale) : "";
    if (!locales) RT_SKIP(tool) << "ko_KR.UTF-8 is not installed, and localedef cannot make it";
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(locale) + " " + row.arg);
      std::string shown = "'";
      for (unsigned char c : std::string_view(row.arg)) {
        static const char hex[] = "0123456789abcdef";
        if (c < 0x80)
          shown += static_cast<char>(c);
        else
          shown += {'\\', 'x', hex[c >> 4], hex[c & 0xF]};
      }
      std::string err = "renumber: ";
      err += row.operand ? "폴더는 하나만 받습니다: " : "알 수 없는 옵션입니다: ";
      err += shown;
      err += "'. ";
      err += kUsage;
      rt::TempDir t;
      rt::write_files(t.work(), rt::kWorkedBefore);
      std::vector<std::string> words = rt::command;
      words.emplace_back(".");
      words.emplace_back(row.arg);
      rt::Outcome r = rt::finish(t, rt::start(t, rt::kWorkedAnswers, words, [&] {
                                   setenv("LC_ALL", locale, 1);
                                   if (*locales) setenv("LOCPATH", locales, 1);
                                 }));
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      // A Windows file gets CP949; Linux writes the locale's UTF-8.
      EXPECT_EQ(r.err, rt::under_wine() ? rt::text_file(rt::cp949(err)) : err);
      EXPECT_EQ(rt::read_folder(t.work()), rt::kWorkedBefore);
    }
  }
}

// After a bad command line, one short line names the argument and points to
// --help: within 80 columns but for the argument, however long that is. In
// CP949, which these runs write, a Hangul syllable takes two bytes as it
// takes two columns.
TEST(ProgramArguments, UsageLinesFitEightyColumns) {
  const std::vector<std::vector<std::string>> bad = {
      {"-x"},
      {"--dry"},
      {".", "plan.txt"},
      {".", "--", "-n"},
      {"-au"},
      {"-n", "--undo", "--auto"},
      {".", std::string(200, 'z')},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args.back());
    rt::TempDir t;
    rt::Outcome r = rt::run(t, rt::kWorkedAnswers, args);
    EXPECT_EQ(r.status, 2);
    std::string line = r.err;
    ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line";
    line.erase(line.find_last_not_of("\r\n") + 1);
    const std::size_t open = line.find('\''), close = line.rfind('\'');
    if (open != std::string::npos && close > open) line.erase(open, close - open + 1);
    EXPECT_LE(line.size(), 80u) << r.err;
    EXPECT_NE(line.find("renumber --help"), std::string::npos) << r.err;
  }
}

}  // namespace
