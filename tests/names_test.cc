#include "names.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Every name the pass builds reads back as the numbers it was built from,
// and is built exactly as the users' files and the targets are named.
TEST(Names, ReadBackAsTheyWereBuilt) {
  struct Source {
    long long task, index;
    const char* name;
  } sources[] = {
      {1, 1, "01-01.txt"},
      {0, 7, "00-07.txt"},
      {12, 103, "12-103.txt"},
      {99, 2147483647, "99-2147483647.txt"},
  };
  for (const Source& s : sources) {
    const renumber::Name n = renumber::source_name(s.task, s.index);
    EXPECT_EQ(n.view(), s.name);
    EXPECT_EQ(std::string(n.c_str()), s.name);
    const renumber::NameReading r = renumber::read_name(n.view());
    ASSERT_EQ(r.what, renumber::NameReading::What::source) << s.name;
    EXPECT_EQ(r.task, s.task);
    EXPECT_EQ(r.number, s.index);
    EXPECT_EQ(r.spelling, renumber::Spelling::exact) << s.name;
  }
  // The kind as the first answer gives it: 1 for inputs, anything else outputs.
  struct Target {
    long long seq;
    int answer;
    const char* name;
  } targets[] = {
      {1, 1, ".1.in"},
      {10, 2, ".10.out"},
      {2147483647, 1, ".2147483647.in"},
      {5, 0, ".5.out"},
  };
  for (const Target& t : targets) {
    const renumber::Kind kind = renumber::kind_from_answer(t.answer);
    const renumber::Name n = renumber::target_name(t.seq, kind);
    EXPECT_EQ(n.view(), t.name);
    const renumber::NameReading r = renumber::read_name(n.view());
    ASSERT_EQ(r.what, renumber::NameReading::What::target) << t.name;
    EXPECT_EQ(r.kind, kind) << t.name;
    EXPECT_EQ(r.number, t.seq);
    EXPECT_EQ(r.spelling, renumber::Spelling::exact) << t.name;
  }
  // The widest numbers still fit whole.
  EXPECT_EQ(renumber::source_name(99, LLONG_MAX).view(), "99-9223372036854775807.txt");
  EXPECT_EQ(renumber::target_name(LLONG_MIN, renumber::Kind::out).view(), ".-9223372036854775808.out");
}

// A name never comes out cut short, which could make it another valid name:
// the widest fits whole, and one wider stops the program.
TEST(Names, NoneIsCutShort) {
  EXPECT_EQ(renumber::source_name(LLONG_MIN, LLONG_MIN).view(),
            "0-9223372036854775808-0-9223372036854775808.txt");
  EXPECT_DEATH(renumber::Name().add(".").add(std::string(64, 'x')), "");
  EXPECT_DEATH(renumber::Name().add(LLONG_MIN).add(LLONG_MIN).add(LLONG_MIN), "");
}

// The names that count for the user are the built ones, not every name a
// rename could meet.
TEST(Names, OnlyTheBuiltNameCounts) {
  struct Row {
    const char* listed;
    bool built;
  } rows[] = {
      {"03-04.txt", true},
      {"3-04.txt", false},
      {"03-004.txt", false},
      {"03-04.txt.bak", false},
  };
  for (const Row& r : rows) {
    const renumber::NameReading read = renumber::read_name(r.listed);
    EXPECT_EQ(
        read.what == renumber::NameReading::What::source && read.task == 3 && read.number == 4 && read.counts,
        r.built)
        << r.listed;
  }
}

// The one reading of a listed name: what it reads as, how it departs from
// the name the program builds, and that name. Letter case counts here as it
// does on Linux.
TEST(ReadName, TellsLooseNamesFromTheProgramsOwn) {
  using renumber::Spelling;
  using What = renumber::NameReading::What;
  struct Row {
    const char* name;
    What what;
    Spelling spelling;
    const char* canonical;
  } rows[] = {
      {"01-01.txt", What::source, Spelling::exact, "01-01.txt"},
      {"12-103.txt", What::source, Spelling::exact, "12-103.txt"},
      {"00-07.txt", What::source, Spelling::exact, "00-07.txt"},
      {"01-01.TXT", What::source, Spelling::letter_case, "01-01.txt"},
      {"01-001.txt", What::source, Spelling::digits, "01-01.txt"},
      {"1-1.txt", What::source, Spelling::digits, "01-01.txt"},
      {"001-01.txt", What::source, Spelling::digits, "01-01.txt"},
      {"1-1.TxT", What::source, Spelling::digits, "01-01.txt"},
      {"99-2147483647.txt", What::source, Spelling::exact, "99-2147483647.txt"},
      {"0001-0005.Txt", What::source, Spelling::digits, "01-05.txt"},
      {"01-0002147483647.txt", What::source, Spelling::digits, "01-2147483647.txt"},
      {"01-2147483647.txt", What::source, Spelling::exact, "01-2147483647.txt"},
      // One departure at a time, each where an exact name could be told by
      // its lengths or its first digits alone.
      {"01-012.txt", What::source, Spelling::digits, "01-12.txt"},
      {"01-0100.txt", What::source, Spelling::digits, "01-100.txt"},
      {"01-1.txt", What::source, Spelling::digits, "01-01.txt"},
      {"1-01.txt", What::source, Spelling::digits, "01-01.txt"},
      {"01-01.txT", What::source, Spelling::letter_case, "01-01.txt"},
      {"12-103.TXT", What::source, Spelling::letter_case, "12-103.txt"},
      {".2.in", What::target, Spelling::exact, ".2.in"},
      {".2.IN", What::target, Spelling::letter_case, ".2.in"},
      {".02.in", What::target, Spelling::digits, ".2.in"},
      {".10.Out", What::target, Spelling::letter_case, ".10.out"},
      {".2.iN", What::target, Spelling::letter_case, ".2.in"},
      {".02.IN", What::target, Spelling::digits, ".2.in"},
      {".010.out", What::target, Spelling::digits, ".10.out"},
      // None of these is a name the program builds, in any spelling.
      {"01-00.txt", What::none, Spelling::exact, ""},
      {"01-2147483648.txt", What::none, Spelling::exact, ""},
      {"100-01.txt", What::none, Spelling::exact, ""},
      {"01-01.txt.bak", What::none, Spelling::exact, ""},
      {"-01.txt", What::none, Spelling::exact, ""},
      {".0.in", What::none, Spelling::exact, ""},
      {".2.inn", What::none, Spelling::exact, ""},
      {".+2.in", What::none, Spelling::exact, ""},
      {".info", What::none, Spelling::exact, ""},
      {"05-99999999999999999999.txt", What::none, Spelling::exact, ""},
      {"01-01.tx", What::none, Spelling::exact, ""},
      {"01_01.txt", What::none, Spelling::exact, ""},
      {"01-.txt", What::none, Spelling::exact, ""},
      {"", What::none, Spelling::exact, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const renumber::NameReading read = renumber::read_name(r.name);
    ASSERT_EQ(read.what, r.what);
    if (r.what == What::none) continue;
    EXPECT_EQ(read.spelling, r.spelling);
    EXPECT_EQ(read.canonical().view(), r.canonical);
    EXPECT_EQ(read.counts, r.spelling == Spelling::exact);
    EXPECT_EQ(read.loose(), r.spelling != Spelling::exact);
  }
  const renumber::NameReading out = renumber::read_name(".10.Out");
  EXPECT_EQ(out.kind, renumber::Kind::out);
  EXPECT_EQ(out.number, 10);
  const renumber::NameReading source = renumber::read_name("001-0003.txt");
  EXPECT_EQ(source.task, 1);
  EXPECT_EQ(source.number, 3);
}

}  // namespace
