// --check: each state of a folder, with the findings it gives on stdout and
// its exit status, and the folder as it was before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "test_data.h"

namespace {

using rt::Files;

// What stands in `dir`, each entry by its type and a file by its bytes,
// without opening anything but regular files (a FIFO would block).
Files snapshot(const rt::fs::path& dir) {
  Files f;
  for (auto& e : rt::fs::directory_iterator(dir)) {
    // symlink_status does not follow a link, so a dangling link is recorded by its target text
    // instead of being taken for a missing file.
    const auto type = rt::fs::symlink_status(e.path()).type();
    std::string& what = f[e.path().filename().string()];
    if (type == rt::fs::file_type::regular)
      what = rt::read_file(e.path());
    else if (type == rt::fs::file_type::symlink)
      what = "<link " + rt::fs::read_symlink(e.path()).string() + ">";
    else
      what = "<type " + std::to_string(static_cast<int>(type)) + ">";
  }
  return f;
}

// series(".in", {1, 3}) gives .1.in and .3.in, each holding the text ".in". Since the content
// follows the kind, an input and an output that changed places would show when two snapshots are
// compared.
Files series(const char* suffix, const std::vector<int>& numbers) {
  Files f;
  for (int n : numbers) f["." + std::to_string(n) + suffix] = suffix;
  return f;
}

// On a shared name the right side wins, which cases use to replace one entry: kWhole +
// Files{{".2.out", "<dir>"}} keeps the other five files and swaps that one. The left side is taken
// by value, so constants such as kWhole stay as they are.
Files operator+(Files a, const Files& b) {
  for (const auto& [name, content] : b) a[name] = content;
  return a;
}

const Files kWhole = series(".in", {1, 2, 3}) + series(".out", {1, 2, 3});
// Agrees with kWhole: the first line is the last number of the series, the second is 2000. Cases
// that need another .info add their own in place of this one.
const Files kInfo3 = {{".info", "3\n2000\n"}};

// One row of the table: the folder is made from `files`, then altered by `arrange`, and `out` and
// `status` are what the check must give for it. The last two fields have defaults, so plain rows
// can leave them out.
struct State {
  const char* name;
  Files files;
  std::string out;  // UTF-8, '\n' line ends
  int status;
  // True for rows whose folder needs a hard link, a symlink or a FIFO. The test skips them under
  // Wine.
  bool native_only = false;
  // Makes what a map of names and bytes cannot express. It runs after the files are written and
  // before the first snapshot; the empty default is tested for, since calling an empty
  // std::function throws.
  std::function<void(const rt::fs::path&)> arrange = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of State.
// Without it a failure would print the parameter as raw bytes.
void PrintTo(const State& s, std::ostream* os) { *os << s.name; }

const std::string kNoSeries = "바꾼 이름(.1.in, .1.out 꼴)의 파일이 없습니다\n";
// Each use adds the reason in parentheses and the line end, so the space at the end is part of the
// expected text.
const std::string kFormat = ".info: 요약 파일의 꼴이 아닙니다 ";

std::vector<State> states() {
  const bool wine = rt::under_wine();
  const std::string rm =
      wine ? "del /f /a .info.0123abcd.tmp (PowerShell: Remove-Item -Force .info.0123abcd.tmp)"
           : "rm .info.0123abcd.tmp";
  return {
      {"whole", kWhole + kInfo3, "", 0},
      {"whole_with_crlf", kWhole + Files{{".info", "3\r\n2000\r\n"}}, "", 0},
      {"only_inputs", series(".in", {1, 2, 3}) + kInfo3, "", 0},
      {"names_not_the_pass_are_left_out",
       kWhole + kInfo3 +
           Files{{".0.in", ""},
                 {".01.in", ""},
                 {".99999999999.in", ""},
                 {".4.txt", ""},
                 {"1-1.txt", ""},
                 {"01-00.txt", ""},
                 {".info.homework.tmp", ""},
                 {".info.tmp", ""}},
       "", 0},
      {"gap_in_both_kinds",
       series(".in", {1, 2, 5}) + series(".out", {1, 2, 5}) + Files{{".info", "5\n2000\n"}},
       ".3.in ~ .4.in, .3.out ~ .4.out: 번호가 빠졌습니다\n", 1},
      {"gap_in_one_kind", series(".out", {1, 3}) + kInfo3, ".2.out: 번호가 빠졌습니다\n", 1},
      {"largest_number_alone_is_one_gap", Files{{".2147483647.in", ""}, {".info", "2147483647\n2000\n"}},
       ".1.in ~ .2147483646.in: 번호가 빠졌습니다\n", 1},
      {"gap_and_unpaired_output",
       series(".in", {1, 2, 4}) + series(".out", {1, 2, 4, 5}) + Files{{".info", "5\n2000\n"}},
       ".3.in, .3.out: 번호가 빠졌습니다\n"
       ".5.out: 짝이 되는 파일이 없습니다 (.5.in)\n"
       ".info: 첫 줄이 5이지만 .in의 마지막 번호는 4입니다\n",
       1},
      {"unpaired_inputs",
       series(".in", {1, 2, 3, 4}) + series(".out", {1, 4}) + Files{{".info", "4\n2000\n"}},
       ".2.in ~ .3.in: 짝이 되는 파일이 없습니다 (.2.out ~ .3.out)\n", 1},
      // A run of unpaired numbers ends at a number that neither kind has.
      {"unpaired_runs_split_by_a_gap",
       series(".in", {2, 4}) + series(".out", {1, 5}) + Files{{".info", "5\n2000\n"}},
       ".3.in, .3.out: 번호가 빠졌습니다\n"
       ".2.in: 짝이 되는 파일이 없습니다 (.2.out)\n"
       ".4.in: 짝이 되는 파일이 없습니다 (.4.out)\n"
       ".1.out: 짝이 되는 파일이 없습니다 (.1.in)\n"
       ".5.out: 짝이 되는 파일이 없습니다 (.5.in)\n"
       ".info: 첫 줄이 5이지만 .in의 마지막 번호는 4입니다\n",
       1},
      {"info_missing", kWhole, ".info: 파일이 없습니다\n", 1},
      {"info_a_folder", kWhole + Files{{".info", "<dir>"}}, ".info: 폴더입니다\n", 1},
      {"info_wrong_for_both_kinds", kWhole + Files{{".info", "4\n2000\n"}},
       ".info: 첫 줄이 4이지만 .in의 마지막 번호는 3입니다\n"
       ".info: 첫 줄이 4이지만 .out의 마지막 번호는 3입니다\n",
       1},
      {"info_without_2000", kWhole + Files{{".info", "3\n"}}, kFormat + "(둘째 줄이 없습니다)\n", 1},
      {"info_second_line_not_2000", kWhole + Files{{".info", "3\n1000\n"}},
       ".info: 둘째 줄이 2000이 아닙니다\n", 1},
      {"info_without_last_line_end", kWhole + Files{{".info", "3\n2000"}},
       kFormat + "(마지막 줄에 줄 끝이 없습니다)\n", 1},
      {"info_third_line", kWhole + Files{{".info", "3\n2000\n3\n"}}, kFormat + "(셋째 줄이 있습니다)\n", 1},
      {"info_blank", kWhole + Files{{".info", "3 \n2000\n"}}, kFormat + "(공백이나 빈 줄이 있습니다)\n", 1},
      {"info_plus", kWhole + Files{{".info", "+3\n2000\n"}}, kFormat + "(+ 기호가 있습니다)\n", 1},
      {"info_byte_order_mark",
       kWhole + Files{{".info",
                       "\xEF\xBB\xBF"
                       "3\n2000\n"}},
       kFormat + "(바이트 순서 표시로 시작합니다)\n", 1},
      {"info_empty", kWhole + Files{{".info", ""}}, kFormat + "(첫 줄이 32비트 정수가 아닙니다)\n", 1},
      {"info_beyond_32_bits", kWhole + Files{{".info", "4294967299\n2000\n"}},
       kFormat + "(첫 줄이 32비트 정수가 아닙니다)\n", 1},
      // The program never writes a leading zero.
      {"info_leading_zero", kWhole + Files{{".info", "007\n2000\n"}},
       kFormat + "(첫 줄이 32비트 정수가 아닙니다)\n", 1},
      {"info_many_leading_zeros", kWhole + Files{{".info", std::string(70, '0') + "3\n2000\n"}},
       kFormat + "(첫 줄이 32비트 정수가 아닙니다)\n", 1},
      {"info_long_second_line", kWhole + Files{{".info", "3\n" + std::string(71, '2') + "\n"}},
       ".info: 둘째 줄이 2000이 아닙니다\n", 1},
      // Longer than -c reads, which stops inside a line: what it read tells
      // the reason, not a line end that it did not read.
      {"info_cut_inside_the_first_line", kWhole + Files{{".info", std::string(5000, '3') + "\n2000\n"}},
       kFormat + "(첫 줄이 32비트 정수가 아닙니다)\n", 1},
      {"info_cut_inside_the_second_line", kWhole + Files{{".info", "3\n" + std::string(5000, '2') + "\n"}},
       ".info: 둘째 줄이 2000이 아닙니다\n", 1},
      {"info_cut_between_cr_and_lf", kWhole + Files{{".info", "3\r\n" + std::string(4096 - 4, '2') + "\r\n"}},
       ".info: 둘째 줄이 2000이 아닙니다\n", 1},
      {"info_negative_is_in_form", kWhole + Files{{".info", "-3\n2000\n"}},
       ".info: 첫 줄이 -3이지만 .in의 마지막 번호는 3입니다\n"
       ".info: 첫 줄이 -3이지만 .out의 마지막 번호는 3입니다\n",
       1},
      {"sources_left", series(".in", {1}) + Files{{".info", "1\n2000\n"}} + rt::kWorkedBefore,
       "01-01.txt ~ 01-02.txt, 2개: 아직 이름을 바꾸지 않았습니다\n"
       "02-01.txt, 1개: 아직 이름을 바꾸지 않았습니다\n",
       1},
      {"leftover_temporary_file", kWhole + kInfo3 + Files{{".info.0123abcd.tmp", "3\n"}},
       ".info.0123abcd.tmp: 강제로 끝난 실행이 남긴 임시 파일입니다. 지우려면: " + rm + "\n", 1},
      // Windows opens the name in any letter case, so the digits count in
      // either; on Linux only the writer's own lowercase name is its.
      {"leftover_temporary_file_in_upper_case_hex", kWhole + kInfo3 + Files{{".info.0123ABCD.tmp", "3\n"}},
       wine ? ".info.0123ABCD.tmp: 강제로 끝난 실행이 남긴 임시 파일입니다. 지우려면: del /f /a "
              ".info.0123ABCD.tmp "
              "(PowerShell: Remove-Item -Force .info.0123ABCD.tmp)\n"
            : "",
       wine ? 1 : 0},
      // The writer makes a regular file: a folder or a link of that name is
      // not its leftover, and no command is given that would fail on it.
      {"folder_named_like_the_temporary_file", kWhole + kInfo3 + Files{{".info.0000000a.tmp", "<dir>"}}, "",
       0},
      {"symlink_named_like_the_temporary_file", kWhole + kInfo3, "", 0, true,
       [](const rt::fs::path& dir) { rt::fs::create_symlink(".info", dir / ".info.0000000b.tmp"); }},
      {"folder_under_a_series_name", kWhole + kInfo3 + Files{{".2.out", "<dir>"}}, ".2.out: 폴더입니다\n", 1},
      {"empty_folder", {}, kNoSeries, 1},
      {"only_info", kInfo3, kNoSeries, 1},
      {"only_sources", rt::kWorkedBefore,
       "01-01.txt ~ 01-02.txt, 2개: 아직 이름을 바꾸지 않았습니다\n"
       "02-01.txt, 1개: 아직 이름을 바꾸지 않았습니다\n" +
           kNoSeries,
       1},
      // Windows opens .1.IN as .1.in; here it is another name, and none of the
      // pass's.
      {"same_number_in_two_letter_cases", kWhole + kInfo3 + Files{{".1.IN", ""}},
       wine ? ".1.IN, .1.in: 같은 번호의 이름이 2개 있습니다\n" : "", wine ? 1 : 0},
      {"same_number_in_three_letter_cases", kWhole + kInfo3 + Files{{".1.IN", ""}, {".1.In", ""}},
       wine ? ".1.IN, .1.In, .1.in: 같은 번호의 이름이 3개 있습니다\n" : "", wine ? 1 : 0},
      // A number under a name in another letter case alone: on Linux not the
      // pass's, though a mount that ignores letter case opens it as .2.in;
      // -c says both. Windows takes it for the number.
      {"number_only_in_another_letter_case", series(".in", {1, 3}) + kInfo3 + Files{{".2.IN", "MINE"}},
       wine ? "" : ".2.in: 번호가 빠졌습니다; 대소문자만 다른 .2.IN 파일이 있습니다\n", wine ? 0 : 1},
      {"gap_split_at_a_name_in_another_letter_case",
       series(".in", {1, 5}) + Files{{".3.IN", ""}, {".info", "5\n2000\n"}},
       wine ? ".2.in: 번호가 빠졌습니다\n.4.in: 번호가 빠졌습니다\n"
            : ".2.in: 번호가 빠졌습니다\n"
              ".3.in: 번호가 빠졌습니다; 대소문자만 다른 .3.IN 파일이 있습니다\n"
              ".4.in: 번호가 빠졌습니다\n",
       1},
      {"past_the_end_in_another_letter_case",
       series(".in", {1, 2}) + Files{{".3.In", ""}, {".info", "2\n2000\n"}},
       wine ? ".info: 첫 줄이 2이지만 .in의 마지막 번호는 3입니다\n"
            : ".3.in: 번호가 빠졌습니다; 대소문자만 다른 .3.In 파일이 있습니다\n",
       1},
      // Windows opens 01-01.TXT as 01-01.txt: one source under two names,
      // counted once and named as it stands. Here only the lowercase names
      // are the pass's.
      {"source_in_two_letter_cases",
       series(".in", {1}) + Files{{".info", "1\n2000\n"}} +
           Files{{"01-01.txt", ""}, {"01-01.TXT", ""}, {"01-02.TXT", ""}, {"02-01.TXT", ""}},
       wine ? "01-01.txt ~ 01-02.TXT, 2개: 아직 이름을 바꾸지 않았습니다\n"
              "02-01.TXT, 1개: 아직 이름을 바꾸지 않았습니다\n"
              "01-01.TXT, 01-01.txt: 같은 번호의 이름이 2개 있습니다\n"
            : "01-01.txt, 1개: 아직 이름을 바꾸지 않았습니다\n",
       1},
      {"half_done_link_pair", series(".in", {1, 3}) + Files{{".info", "3\n2000\n"}, {"01-02.txt", "b"}},
       "01-02.txt -> .2.in: 강제로 끝난 실행이 반쯤 한 이름 바꾸기입니다. 같은 답으로 다시 실행하면 "
       "끝납니다\n",
       1, true, [](const rt::fs::path& dir) { rt::fs::create_hard_link(dir / "01-02.txt", dir / ".2.in"); }},
      // What a run with the other kind makes of a half-done pair, where it
      // renames it: one file both input and output, which every count takes
      // for a pair.
      {"one_file_under_both_kinds", kWhole + kInfo3, ".1.in, .1.out: 한 파일입니다\n", 1, true,
       [](const rt::fs::path& dir) {
         rt::fs::remove(dir / ".1.out");
         rt::fs::create_hard_link(dir / ".1.in", dir / ".1.out");
       }},
      {"dangling_symlink", kWhole + kInfo3, ".2.in: 가리키는 파일이 없는 링크입니다\n", 1, true,
       [](const rt::fs::path& dir) {
         rt::fs::remove(dir / ".2.in");
         rt::fs::create_symlink("nowhere", dir / ".2.in");
       }},
      {"symlink_to_a_file_is_a_file", kWhole + kInfo3, "", 0, true,
       [](const rt::fs::path& dir) {
         rt::fs::rename(dir / ".2.in", dir / "data");
         rt::fs::create_symlink("data", dir / ".2.in");
       }},
      {"fifo_under_a_series_name", kWhole + kInfo3, ".3.out: 일반 파일이 아닙니다\n", 1, true,
       [](const rt::fs::path& dir) {
         rt::fs::remove(dir / ".3.out");
         ASSERT_EQ(mkfifo((dir / ".3.out").c_str(), 0644), 0);
       }},
  };
}

class ProgramCheck : public testing::TestWithParam<State> {};

TEST_P(ProgramCheck, FindingsOnStdoutAndTheFolderUnchanged) {
  const State& s = GetParam();
  if (s.native_only && rt::under_wine())
    RT_SKIP(windows) << "Wine shows no dangling link, FIFO or hard link, and lists no file numbers";
  rt::TempDir t;
  rt::write_files(t.work(), s.files);
  if (s.arrange) s.arrange(t.work());
  const Files before = snapshot(t.work());
  for (const char* option : {"-c", "--check", "-cq"}) {
    SCOPED_TRACE(option);
    const rt::Outcome r = rt::run(t, "1 3 2 1 2 1\n", {option});
    EXPECT_EQ(r.out, rt::text_file(rt::cp949(s.out)));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, s.status);
    EXPECT_EQ(snapshot(t.work()), before);
  }
}

// The row's name becomes the end of the test's name, so it must be unique and made of letters,
// digits and underscores; GoogleTest stops at registration otherwise.
INSTANTIATE_TEST_SUITE_P(States, ProgramCheck, testing::ValuesIn(states()),
                         [](const testing::TestParamInfo<State>& i) { return std::string(i.param.name); });

// -c renames nothing, so nothing that renames, or lists the renames, goes
// with it.
TEST(ProgramCheckOptions, WithARenamingOptionIsAUsageError) {
  // `option` is what is passed, and `other` is the option that the message must name next to -c.
  const struct {
    const char* option;
    const char* other;
  } rows[] = {{"-cn", "-n"}, {"-cu", "-u"}, {"-ca", "-a"}, {"-cv", "-v"}, {"--check", "-n"}, {"-c", "-n"}};
  for (const auto& [option, other] : rows) {
    SCOPED_TRACE(option);
    rt::TempDir t;
    rt::write_files(t.work(), rt::kWorkedBefore);
    // True where the row holds the check option only: "--check" has '-' at index 1, and "-c" ends
    // at index 2. "-cn" has 'c' and 'n' there, so it already carries its second option.
    const bool alone = option[1] == '-' || option[2] == '\0';
    std::vector<std::string> args = {option};
    // The long form is passed, yet the message is expected to say -n, just as --check is reported
    // as -c.
    if (alone) args.push_back("--dry-run");
    const rt::Outcome r = rt::run(t, rt::kWorkedAnswers, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, rt::text_file(rt::cp949("renumber: 함께 쓸 수 없는 옵션입니다: -c, " +
                                             std::string(other) + ". renumber --help 를 보십시오\n")));
    // The folder holds files still to be renamed and stdin holds the answers for them, so a run
    // that went on to rename would show here.
    EXPECT_EQ(rt::read_folder(t.work()), rt::kWorkedBefore);
  }
}

// The check reads nothing: all of stdin, even a pipe, is left for the next
// program.
TEST(ProgramCheckOptions, LeavesStdinUnread) {
  // The second script puts a pipe in front of the program. Bytes read from a pipe cannot be put
  // back, so even reading ahead would leave cat with less than the whole text.
  for (const char* shell : {"\"$@\" -c; cat", "cat | { \"$@\" -c; cat; }"}) {
    SCOPED_TRACE(shell);
    rt::TempDir t;
    rt::write_files(t.work(), kWhole + kInfo3);
    // After the script, sh -c takes the next word as $0. The last "sh" fills that place, so that
    // "$@" starts with the first word of the command.
    std::vector<std::string> words = {"sh", "-c", shell, "sh"};
    words.insert(words.end(), rt::command.begin(), rt::command.end());
    const rt::Outcome r = rt::finish(t, rt::start(t, "1 3 2 1 2 1\nfor the next command\n", words));
    // This is the status of cat, the last command in both scripts. The folder is a whole one, so
    // the check prints nothing and the output is exactly what cat found on stdin.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1 3 2 1 2 1\nfor the next command\n");
  }
}

// A folder the check cannot list stops it: said on stderr, exit 2.
TEST(ProgramCheckFaults, UnlistableFolderStopsTheCheck) {
  if (rt::under_wine()) RT_SKIP(windows) << "Wine starts in C:\\ in a folder it may not list";
  rt::TempDir t;
  rt::write_files(t.work(), kWhole + kInfo3);
  std::vector<std::string> words = rt::command;
  // Root lists any folder: it checks as nobody, from a copy of the program
  // that nobody can reach.
  const bool root = geteuid() == 0;
  if (root) {
    const rt::fs::path bin = t.root() / "renumber";
    rt::fs::copy_file(rt::command.back(), bin);
    rt::fs::permissions(t.root(), rt::fs::perms::owner_all | rt::fs::perms::others_exec);
    words.back() = bin.string();
  }
  words.push_back("-c");
  rt::fs::permissions(t.work(), rt::fs::perms::owner_exec | rt::fs::perms::others_exec);
  const rt::Outcome r = rt::finish(t, rt::start(t, "", words, [root] {
                                     if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
                                   }));
  rt::fs::permissions(t.work(), rt::fs::perms::owner_all);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, rt::cp949("renumber: 폴더 목록을 읽을 수 없어 확인하지 못했습니다\n"));
  EXPECT_EQ(rt::read_folder(t.work()), kWhole + kInfo3);
}

}  // namespace
