// Half-done links and names of one file, as the run and --check find them
// through the folder seam: alike whether the listing gives each file its own
// number or every entry the same one (FUSE without inode numbers of its own),
// and at a cost of one look per name at most.
#include "half_done.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "check.h"
#include "memory_folder.h"
#include "run.h"
#include "text_sink.h"

namespace {

using rt::MemoryFolder;
using Numbers = MemoryFolder::Numbers;

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run_with(MemoryFolder& f, const char* answers) {
  std::istringstream in(answers);
  rt::TextSink out_text, err_text;
  const renumber::TextForm korean{renumber::Language::korean, renumber::Encoding::utf8};
  renumber::Out out(out_text, korean), err(err_text, korean);
  renumber::Settings s;
  s.prompts = renumber::Prompts::hidden;
  const int status = renumber::run(in, out, err, f, s);
  return {status, out_text.text, err_text.text};
}

Outcome check(MemoryFolder& f) {
  rt::TextSink out_text, err_text;
  const renumber::TextForm korean{renumber::Language::korean, renumber::Encoding::utf8};
  renumber::Out out(out_text, korean), err(err_text, korean);
  const int status = renumber::check_folder(f, out, err, true);
  return {status, out_text.text, err_text.text};
}

// 01-02.txt is .5.out too, as a run with other counts killed between its link
// and its unlink leaves it: the run leaves it under its names and says so.
TEST(HalfDone, TheRunRefusesAHalfDoneSourceWhateverTheListingsNumbers) {
  for (Numbers numbers : {Numbers::own, Numbers::one_for_all}) {
    SCOPED_TRACE(numbers == Numbers::own ? "own numbers" : "one number for all");
    MemoryFolder f;
    f.numbers = numbers;
    f.names = {"01-01.txt", "01-02.txt", "01-03.txt", ".5.out", ".7.out"};
    f.file_of = {{"01-02.txt", 7}, {".5.out", 7}};
    const Outcome r = run_with(f, "2 3 1 1 3");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "renumber: 01-02.txt -> .2.out: 이미 .5.out 이름으로도 있는 파일입니다\n");
    EXPECT_EQ(f.names, (std::set<std::string>{"01-02.txt", ".1.out", ".3.out", ".5.out", ".7.out", ".info"}));
    EXPECT_LE(f.identity_looks, 5);
  }
}

// A whole series but for two of its names, one file twice over, and a
// source that is one file with a target: the check finds both, and nothing
// else, whatever the listing's numbers.
TEST(HalfDone, TheCheckFindsNamesOfOneFileWhateverTheListingsNumbers) {
  for (Numbers numbers : {Numbers::own, Numbers::one_for_all}) {
    SCOPED_TRACE(numbers == Numbers::own ? "own numbers" : "one number for all");
    MemoryFolder f;
    f.numbers = numbers;
    f.names = {".1.in", ".2.in", ".3.in", ".1.out", ".2.out", ".3.out", ".info", "01-03.txt"};
    f.text[".info"] = "3\n2000\n";
    f.file_of = {{".1.in", 1}, {".1.out", 1}, {"01-03.txt", 3}, {".3.in", 3}};
    const Outcome r = check(f);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "01-03.txt -> .3.in: 중단된 이름 바꾸기입니다. 같은 답으로 다시 실행하면 끝납니다\n"
              ".1.in, .1.out: 한 파일입니다\n");
    EXPECT_EQ(r.err, "");
    EXPECT_LE(f.identity_looks, 8);
  }
}

// Where every entry has one number, each name is looked at once, not once
// for each other name: 2,000 targets and 20 sources cost 2,020 looks.
TEST(HalfDone, OneNumberForAllCostsOneLookPerName) {
  MemoryFolder f;
  f.numbers = Numbers::one_for_all;
  for (int n = 1; n <= 2000; ++n)
    f.names.insert(std::string(renumber::target_name(n, renumber::Kind::in).view()));
  for (int i = 1; i <= 20; ++i) f.names.insert(std::string(renumber::source_name(2, i).view()));
  f.names.insert(".info");
  f.text[".info"] = "2000\n2000\n";
  EXPECT_EQ(check(f).out, "02-01.txt ~ 02-20.txt, 20개: 아직 이름을 바꾸지 않았습니다\n");
  EXPECT_LE(f.identity_looks, 2020);
  f.identity_looks = 0;
  EXPECT_EQ(run_with(f, "1 20 1 2 20").status, 1);  // .1.in to .20.in are taken
  EXPECT_LE(f.identity_looks, 2020);
}

// --check through the seam, on a whole series: only the closing line.
TEST(HalfDone, AWholeSeriesInMemoryHasOnlyTheClosingLine) {
  MemoryFolder f;
  f.numbers = Numbers::own;
  f.names = {".1.in", ".2.in", ".1.out", ".2.out", ".info"};
  f.text[".info"] = "2\n2000\n";
  const Outcome r = check(f);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ".1.in ~ .2.in, .1.out ~ .2.out, .info 2\n");
  f.listing = MemoryFolder::cannot_list;
  EXPECT_EQ(check(f).status, 2);
}

}  // namespace
