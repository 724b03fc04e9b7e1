// The command line and the quoting of an argument, as tables on the functions
// themselves.
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using renumber::Options;

// Which action wins, which options are on, and which argument is named.
TEST(Options, EachCommandLineAsParsed) {
  struct Row {
    std::vector<std::string> args;
    Options::Action action;
    const char* on;  // the options set: n, q, u, a, c
    const char* bad = "";
    bool operand = false;
    const char* folder = nullptr;  // the operand, if one is given
  } rows[] = {
      {{}, Options::run, ""},
      {{"-n"}, Options::run, "n"},
      {{"--dry-run", "--quiet"}, Options::run, "nq"},
      {{"-nqu"}, Options::run, "nqu"},
      {{"--auto"}, Options::run, "a"},
      {{"-au"}, Options::auto_with_undo, "ua"},
      {{"--check"}, Options::check_series, "c"},
      {{"-c", "-n"}, Options::check_with_other, "nc"},
      {{"-c", "-a"}, Options::check_with_other, "ac"},
      {{"-nh"}, Options::help, "n"},
      {{"--version", "--help"}, Options::help, ""},
      {{"--version", "-c"}, Options::version, "c"},
      {{"--version", "--"}, Options::version, ""},
      // A bad argument wins over everything, and the first one is named.
      {{"-h", "-x"}, Options::bad_usage, "", "-x"},
      {{"-nx", "-y"}, Options::bad_usage, "n", "-x"},
      {{"--dry"}, Options::bad_usage, "", "--dry"},
      {{"--dry-run=yes"}, Options::bad_usage, "", "--dry-run=yes"},
      {{"--n"}, Options::bad_usage, "", "--n"},
      {{"file", "-x"}, Options::bad_usage, "", "-x", false, "file"},
      // One operand, the folder, in every mode; options before or after it,
      // and "--" ends them.
      {{"dir"}, Options::run, "", "", false, "dir"},
      {{"-n", "dir", "-q"}, Options::run, "nq", "", false, "dir"},
      {{"dir", "-c"}, Options::check_series, "c", "", false, "dir"},
      {{"-u", "--", "dir"}, Options::run, "u", "", false, "dir"},
      {{"-a", "dir"}, Options::run, "a", "", false, "dir"},
      {{"--", "-n"}, Options::run, "", "", false, "-n"},
      {{"-"}, Options::run, "", "", false, "-"},
      {{""}, Options::run, "", "", false, ""},
      {{"dir", "--help"}, Options::help, "", "", false, "dir"},
      // A second operand is refused, and named.
      {{"a", "b"}, Options::bad_usage, "", "b", true, "a"},
      {{"a", "-n", "b", "c"}, Options::bad_usage, "n", "b", true, "a"},
      {{"a", "--", "-n"}, Options::bad_usage, "", "-n", true, "a"},
      {{"--", "a", "--"}, Options::bad_usage, "", "--", true, "a"},
      {{"-x", "a", "b"}, Options::bad_usage, "", "-x", false, "a"},
      // A UTF-8 letter is named whole; a look-alike dash is no dash.
      {{"-\xC3\xA9"}, Options::bad_usage, "", "-\xC3\xA9"},
      {{"\xEF\xBC\x8Dq"}, Options::run, "", "", false, "\xEF\xBC\x8Dq"},
      {{".", "\xEF\xBC\x8Dq"}, Options::bad_usage, "", "\xEF\xBC\x8Dq", true, "."},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& a : row.args) line += "[" + a + "]";
    SCOPED_TRACE(line);
    const Options o = renumber::parse_options(row.args);
    EXPECT_EQ(o.action, row.action);
    std::string on;
    for (const auto& [set, letter] :
         {std::pair{o.dry_run, 'n'}, {o.quiet, 'q'}, {o.undo, 'u'}, {o.auto_counts, 'a'}, {o.check, 'c'}})
      if (set) on += letter;
    if (row.action != Options::bad_usage) {
      EXPECT_EQ(on, row.on);
    }
    EXPECT_EQ(o.bad_argument, row.bad);
    EXPECT_EQ(o.bad_is_operand, row.operand);
    if (row.folder) {
      ASSERT_NE(o.folder(), nullptr);
      EXPECT_EQ(*o.folder(), row.folder);
    } else {
      EXPECT_EQ(o.folder(), nullptr);
    }
  }
}

// Every byte that is not printable ASCII is escaped, and so are the quote
// and the backslash, so that the shown argument reads back unambiguously.
TEST(Options, QuotedEscapesAllButPrintableAscii) {
  struct Row {
    std::string arg;
    const char* shown;
  } rows[] = {
      {"", "''"},
      {"-x", "'-x'"},
      {"it's", "'it\\'s'"},
      {"a\\b", "'a\\\\b'"},
      {"\x1b[31m", "'\\x1b[31m'"},
      {"\t\x7f", "'\\x09\\x7f'"},
      {std::string("a\0b", 3), "'a\\x00b'"},
      {"\xC3\xA9", "'\\xc3\\xa9'"},
      {" ~", "' ~'"},
  };
  for (const Row& row : rows) EXPECT_EQ(renumber::quoted(row.arg), row.shown) << row.shown;
}

// A folder's name in a Korean text written in UTF-8 keeps the characters
// that such a terminal shows as themselves, so that a folder named in Hangul
// reads as its name. What could hide or turn the text around it, and every
// other form, are escaped as quoted() escapes them.
TEST(Options, FolderNameShowsHangulInAKoreanUtf8Text) {
  using renumber::Encoding;
  using renumber::Language;
  const renumber::TextForm korean_utf8{Language::korean, Encoding::utf8};
  struct Row {
    std::string name;
    renumber::TextForm form;
    const char* shown;
  } rows[] = {
      {"과제 A", korean_utf8, "'과제 A'"},
      {"é\\'", korean_utf8, "'é\\\\\\''"},
      {"과제 A", {Language::korean, Encoding::cp949}, "'\\xea\\xb3\\xbc\\xec\\xa0\\x9c A'"},
      {"과제", {Language::english, Encoding::utf8}, "'\\xea\\xb3\\xbc\\xec\\xa0\\x9c'"},
      {"과제", {Language::english, Encoding::cp949}, "'\\xea\\xb3\\xbc\\xec\\xa0\\x9c'"},
      // a C1 control, a right-to-left override, a zero-width space
      {"a\xC2\x85\xE2\x80\xAE\xE2\x80\x8B", korean_utf8, "'a\\xc2\\x85\\xe2\\x80\\xae\\xe2\\x80\\x8b'"},
      // cut short, overlong, a surrogate, past U+10FFFF, a lone continuation
      {"\xEA\xB3", korean_utf8, "'\\xea\\xb3'"},
      {"\xC0\xAF\xE0\x80\xAF", korean_utf8, "'\\xc0\\xaf\\xe0\\x80\\xaf'"},
      {"\xED\xA0\x80", korean_utf8, "'\\xed\\xa0\\x80'"},
      {"\xF4\x90\x80\x80", korean_utf8, "'\\xf4\\x90\\x80\\x80'"},
      {"\xB3과", korean_utf8, "'\\xb3과'"},
      {"\x1b[2J", korean_utf8, "'\\x1b[2J'"},
  };
  for (const Row& row : rows) EXPECT_EQ(renumber::quoted_name(row.name, row.form), row.shown) << row.shown;
}

}  // namespace
