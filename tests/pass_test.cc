// The rename pass against a folder in memory: which files it tries, what it
// reports, and that its cost follows the files present, never the counts.
#include "pass.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <climits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "memory_folder.h"
#include "questions.h"
#include "run.h"
#include "text_sink.h"

namespace {

using renumber::Answers;
using renumber::Direction;
using renumber::sys::Fail;
using renumber::sys::Result;

using rt::MemoryFolder;

Answers params(int mode, int st, std::vector<int> counts) {
  Answers p;
  p.kind = renumber::kind_from_answer(mode);
  p.first_task = st;
  p.task_count = static_cast<int>(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) p.counts[st + i] = counts[i];
  return p;
}

// The pass over the listing that run() gives it.
bool pass(const Answers& a, Direction dir, MemoryFolder& f, renumber::Out& err, renumber::Tally* tally) {
  renumber::RunListing listing;
  listing.list(a, dir, f);
  return renumber::rename_all(a, dir, listing.for_pass(), f, err, tally);
}

struct Pass {
  bool ok;
  std::string err;
};

Pass run_pass(const Answers& p, MemoryFolder& f, Direction dir = Direction::forward) {
  rt::TextSink text;
  renumber::Out err(text, renumber::TextForm{renumber::Language::korean, renumber::Encoding::utf8});
  bool ok = pass(p, dir, f, err, nullptr);
  return {ok, text.text};
}

TEST(Pass, TriesOnlyTheFilesPresentWhateverTheCountsAndIndices) {
  MemoryFolder f;
  // A stray far index, a name no rename matches, and one past the count.
  f.names = {"01-01.txt",         "01-02.txt", "01-03.txt", "01-10000000.txt",
             "1-99999999999.TXT", "02-01.txt", "02-09.txt"};
  Pass r = run_pass(params(1, 1, {INT_MAX - 8, 8}), f);
  EXPECT_FALSE(r.ok);
  // 1-99999999999.TXT reads as index 2147483647, past the count of 2147483639.
  EXPECT_EQ(f.tried, (std::vector<std::string>{"01-01.txt", "01-02.txt", "01-03.txt", "01-10000000.txt",
                                               "02-01.txt"}));
  EXPECT_EQ(
      r.err,
      "renumber: 01-04.txt ~ 01-9999999.txt -> .4.in ~ .9999999.in: 파일이 없습니다\n"
      "renumber: 01-10000001.txt ~ 01-2147483639.txt -> .10000001.in ~ .2147483639.in: 파일이 없습니다\n"
      "renumber: 02-02.txt ~ 02-08.txt -> .2147483641.in ~ .2147483647.in: 파일이 없습니다\n");
  EXPECT_TRUE(f.names.count(".10000000.in") && f.names.count(".2147483640.in"));
}

TEST(Pass, EqualFailuresInARowAreOneLine) {
  MemoryFolder f;
  f.names = {"01-01.txt", "01-02.txt", "01-03.txt", "01-05.txt", "02-01.txt", "02-02.txt", ".7.out"};
  f.every_rename = {Fail::denied, 13};
  Pass r = run_pass(params(2, 1, {6, 3}), f);
  EXPECT_FALSE(r.ok);
  // A run breaks where the reason changes and where a task ends.
  EXPECT_EQ(r.err,
            "renumber: 01-01.txt ~ 01-03.txt -> .1.out ~ .3.out: 권한이 없습니다\n"
            "renumber: 01-04.txt -> .4.out: 파일이 없습니다\n"
            "renumber: 01-05.txt -> .5.out: 권한이 없습니다\n"
            "renumber: 01-06.txt -> .6.out: 파일이 없습니다\n"
            "renumber: 02-01.txt -> .7.out: 같은 이름의 파일이 이미 있습니다\n"
            "renumber: 02-02.txt -> .8.out: 권한이 없습니다\n"
            "renumber: 02-03.txt -> .9.out: 파일이 없습니다\n");
}

// A file left under both names shares its line with no neighbour that was
// not, whichever side of it the neighbour is on.
TEST(Pass, AFileLeftUnderBothNamesHasALineOfItsOwn) {
  MemoryFolder f;
  f.names = {"01-01.txt", "01-02.txt", "01-03.txt", "01-04.txt"};
  f.every_rename = {Fail::denied, 13};
  f.both_names = {"01-02.txt", "01-03.txt"};
  Pass r = run_pass(params(1, 1, {4}), f);
  EXPECT_EQ(r.err,
            "renumber: 01-01.txt -> .1.in: 권한이 없습니다\n"
            "renumber: 01-02.txt ~ 01-03.txt -> .2.in ~ .3.in: 권한이 없습니다, 파일이 두 이름으로 모두 "
            "남았습니다\n"
            "renumber: 01-04.txt -> .4.in: 권한이 없습니다\n");
}

TEST(Pass, OtherFailuresShareALineOnlyWithTheSameCode) {
  MemoryFolder f;
  f.names = {"01-01.txt", "01-02.txt", "01-03.txt", "01-04.txt"};
  f.every_rename = {Fail::other, 5000};
  f.other_code = {"01-04.txt"};
  Pass r = run_pass(params(1, 1, {4}), f);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  EXPECT_NE(r.err.find("01-01.txt ~ 01-03.txt -> .1.in ~ .3.in: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(오류 코드 5000)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("01-04.txt -> .4.in: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(오류 코드 5001)\n"), std::string::npos) << r.err;
}

// Without a listing the files are tried one by one, each task only until
// enough have failed in a row; the rest of that task is not tried, and its
// numbers are used up all the same.
TEST(Pass, WithoutAListingEachTaskStopsAfterARunOfFailures) {
  for (auto listing : {MemoryFolder::cannot_list, MemoryFolder::fails_half_way}) {
    MemoryFolder f;
    f.listing = listing;
    f.names = {"01-01.txt", "01-02.txt", "01-100.txt", "02-01.txt"};
    Pass r = run_pass(params(1, 1, {INT_MAX - 1, 1}), f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(f.tried.size(), 2u + 64u + 1u);
    EXPECT_EQ(r.err,
              "renumber: 01-03.txt ~ 01-66.txt -> .3.in ~ .66.in: 파일이 없습니다\n"
              "renumber: 01-67.txt ~ 01-2147483646.txt -> .67.in ~ .2147483646.in: 폴더 목록을 읽을 수 없어 "
              "시도하지 않았습니다\n");
    EXPECT_TRUE(f.names.count(".2147483647.in"));
    EXPECT_TRUE(f.names.count("01-100.txt"));
  }
}

// A run killed halfway leaves a long stretch of a task renamed already. Its
// rerun in a folder that cannot be listed counts those as done, not as a run
// of failures, so the same answers still finish the job, either way.
TEST(Pass, WithoutAListingFilesRenamedAlreadyDoNotEndTheTask) {
  for (Direction dir : {Direction::forward, Direction::undo}) {
    MemoryFolder f;
    f.listing = MemoryFolder::cannot_list;
    const bool fwd = dir == Direction::forward;
    for (int i = 1; i <= 100; ++i) {
      const std::string source = "01-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt",
                        target = "." + std::to_string(i) + ".in";
      f.names.insert((i <= 70) == fwd ? target : source);
    }
    Pass r = run_pass(params(1, 1, {100}), f, dir);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, fwd ? "renumber: 01-01.txt ~ 01-70.txt -> .1.in ~ .70.in: 파일이 없습니다\n"
                         : "renumber: .1.in ~ .70.in -> 01-01.txt ~ 01-70.txt: 파일이 없습니다\n");
    EXPECT_EQ(f.names.size(), 100u);
    EXPECT_TRUE(f.names.count(fwd ? ".100.in" : "01-100.txt"));
    EXPECT_FALSE(f.names.count(fwd ? "01-71.txt" : ".71.in"));
  }
}

// Task 1's sources (or their targets) `from` to `to`.
std::set<std::string> series(bool targets, int from, int to) {
  std::set<std::string> names;
  for (int i = from; i <= to; ++i)
    names.insert(targets ? "." + std::to_string(i) + ".in"
                         : "01-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt");
  return names;
}

std::set<std::string> joined(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Without a listing, only numbers in a row where neither of the file's
// names is there give a task up: a file under its new name (renamed by a run
// cut short) or under its old one (whose rename fails) breaks the row. So a
// rerun finishes a series with gaps as its first run would have, and files
// that are there are all tried and said. Each number costs a look at the old
// name and the rename, and one look more where the old name is missing.
TEST(Pass, WithoutAListingOnlyNumbersWhereNeitherNameIsThereGiveATaskUp) {
  const struct {
    const char* name;
    int count;
    std::set<std::string> before;
    Result every_rename;
    const char* err;
    std::set<std::string> after;
    long long tries, looks;
  } rows[] = {
      // Files 1-10, 51-60 and 101-200, the first 120 renamed before a kill:
      // two gaps of 40 that the first run's renames broke apart.
      {"rerun_across_gaps",
       200,
       joined(joined(series(true, 1, 10), series(true, 51, 60)),
              joined(series(true, 101, 120), series(false, 121, 200))),
       {},
       "renumber: 01-01.txt ~ 01-120.txt -> .1.in ~ .120.in: 파일이 없습니다\n",
       joined(joined(series(true, 1, 10), series(true, 51, 60)), series(true, 101, 200)),
       200,
       200 + 120},
      {"files_refused_in_a_row",
       100,
       series(false, 1, 100),
       {Fail::denied, 13},
       "renumber: 01-01.txt ~ 01-100.txt -> .1.in ~ .100.in: 권한이 없습니다\n",
       series(false, 1, 100),
       100,
       100},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFolder f;
    f.listing = MemoryFolder::cannot_list;
    f.names = row.before;
    f.every_rename = row.every_rename;
    Pass r = run_pass(params(1, 1, {row.count}), f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(f.names, row.after);
    EXPECT_EQ(static_cast<long long>(f.tried.size()), row.tries);
    EXPECT_EQ(f.identity_looks, row.looks);
  }
}

TEST(Pass, UndoRenamesTheTargetsBack) {
  MemoryFolder f;
  f.names = {".1.in", ".2.in", ".4.in", "01-03.txt", ".9.in"};
  Pass r = run_pass(params(1, 1, {3, 0, 1}), f, Direction::undo);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err, "renumber: .3.in -> 01-03.txt: 파일이 없습니다\n");
  EXPECT_EQ(f.names, (std::set<std::string>{"01-01.txt", "01-02.txt", "01-03.txt", "03-01.txt", ".9.in"}));
}

// A name that reads as one of the run's files but is not written as the
// program writes it is never the run's, even where the folder matches names
// without their letter case (exFAT, FAT) and a rename of the canonical name
// would open it: the pass names the one in another letter case, tries no
// other, and leaves them all as they are.
TEST(Pass, OnlyCanonicalNamesAreRenamed) {
  struct Row {
    const char* name;
    bool ignores_case;
    Direction dir;
    int count;
    std::set<std::string> before;
    std::vector<std::string> tried;
    const char* err;
    std::set<std::string> after;
  } rows[] = {
      {"source_in_upper_case",
       true,
       Direction::forward,
       2,
       {"01-01.TXT", "01-02.txt"},
       {"01-02.txt"},
       "renumber: 01-01.txt -> .1.in: 이름을 바꾸지 않았습니다: 대소문자만 다른 01-01.TXT 파일만 있습니다\n",
       {"01-01.TXT", ".2.in"}},
      // The user's own .2.IN is not taken back.
      {"target_in_upper_case",
       true,
       Direction::undo,
       2,
       {".1.in", ".2.IN"},
       {".1.in"},
       "renumber: .2.in -> 01-02.txt: 이름을 바꾸지 않았습니다: 대소문자만 다른 .2.IN 파일만 있습니다\n",
       {"01-01.txt", ".2.IN"}},
      // Between the missing files, each in its own line.
      {"among_missing",
       true,
       Direction::forward,
       5,
       {"01-01.txt", "01-03.Txt", "01-05.txt"},
       {"01-01.txt", "01-05.txt"},
       "renumber: 01-02.txt -> .2.in: 파일이 없습니다\n"
       "renumber: 01-03.txt -> .3.in: 이름을 바꾸지 않았습니다: 대소문자만 다른 01-03.Txt 파일만 있습니다\n"
       "renumber: 01-04.txt -> .4.in: 파일이 없습니다\n",
       {".1.in", "01-03.Txt", ".5.in"}},
      // Where names keep their case, the canonical one goes and the other stays.
      {"beside_the_canonical_name",
       false,
       Direction::forward,
       1,
       {"01-01.txt", "01-01.TXT"},
       {"01-01.txt"},
       "",
       {".1.in", "01-01.TXT"}},
      // Other zeros are another file's name on any folder, and not tried.
      {"other_zeros",
       true,
       Direction::forward,
       3,
       {"01-001.txt", "1-02.txt", "001-03.txt"},
       {},
       "renumber: 01-01.txt ~ 01-03.txt -> .1.in ~ .3.in: 파일이 없습니다\n",
       {"01-001.txt", "1-02.txt", "001-03.txt"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFolder f;
    f.ignores_case = row.ignores_case;
    f.names = row.before;
    Pass r = run_pass(params(1, 1, {row.count}), f, row.dir);
    EXPECT_EQ(r.ok, row.err[0] == '\0');
    EXPECT_EQ(f.tried, row.tried);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(f.names, row.after);
  }
}

// The counts a run on a terminal ends with: every file number the pass
// dealt with is either renamed or not, as the failure lines say, and the
// targets renamed to span the lowest to the highest.
TEST(Pass, TallyCountsEachFileOnceAsRenamedOrNot) {
  struct Row {
    const char* name;
    Result every_rename;
    bool listed;
    long long renamed, not_renamed;
    const char *lowest, *highest;
  } rows[] = {
      {"listed", {}, true, 3, 2, ".1.in", ".4.in"},
      {"denied", {Fail::denied, 13}, true, 0, 5, "", ""},
      {"unlisted", {}, false, 3, 2, ".1.in", ".4.in"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFolder f;
    f.names = {"01-01.txt", "01-03.txt", "02-01.txt"};
    f.every_rename = row.every_rename;
    if (!row.listed) f.listing = MemoryFolder::cannot_list;
    rt::TextSink sink;
    renumber::Out err(sink, renumber::TextForm{renumber::Language::korean, renumber::Encoding::utf8});
    renumber::Tally tally;
    const Answers a = params(1, 1, {3, 2});
    pass(a, Direction::forward, f, err, &tally);
    EXPECT_EQ(tally.renamed, row.renamed);
    EXPECT_EQ(tally.not_renamed, row.not_renamed);
    EXPECT_EQ(tally.lowest.view(), row.lowest);
    EXPECT_EQ(tally.highest.view(), row.highest);
    // The targets reached, as runs of numbers that a failure breaks and the
    // end of a task does not.
    using Runs = std::vector<std::pair<int, int>>;
    Runs runs;
    for (const renumber::NumberRun& run : tally.targets) runs.emplace_back(run.first, run.last);
    const Runs expected = row.renamed ? Runs{{1, 1}, {3, 4}} : Runs{};
    EXPECT_EQ(runs, expected);
  }
  // Back to the sources: no range of targets.
  MemoryFolder back;
  back.names = {".1.in", ".2.in"};
  rt::TextSink dropped;
  renumber::Out err(dropped, renumber::TextForm{renumber::Language::korean, renumber::Encoding::utf8});
  renumber::Tally undone;
  const Answers back_answers = params(1, 1, {2});
  pass(back_answers, Direction::undo, back, err, &undone);
  EXPECT_EQ(undone.renamed, 2);
  EXPECT_EQ(undone.lowest.view(), "");
}

// The closing line: the counts, the range of targets when there is one, and
// "would" in a dry run.
TEST(Pass, ClosingLine) {
  renumber::Tally some;
  some.renamed = 4;
  some.not_renamed = 1;
  some.left_out = 2;
  some.lowest = renumber::target_name(1, renumber::Kind::in);
  some.highest = renumber::target_name(178, renumber::Kind::in);
  renumber::Tally one = some;
  one.highest = one.lowest;
  struct Row {
    const char* name;
    renumber::Tally tally;
    bool dry;
    const char* line;
  } rows[] = {
      {"run", some, false,
       "이름을 바꾼 파일 4개 (.1.in ~ .178.in), 바꾸지 못한 파일 1개, 답에 들지 않아 그대로 둔 파일 2개\n"},
      {"dry_run", some, true,
       "이름을 바꿀 파일 4개 (.1.in ~ .178.in), 바꾸지 못할 파일 1개, 답에 들지 않아 그대로 둘 파일 2개\n"},
      {"one_target", one, false,
       "이름을 바꾼 파일 4개 (.1.in), 바꾸지 못한 파일 1개, 답에 들지 않아 그대로 둔 파일 2개\n"},
      {"none", renumber::Tally{}, false,
       "이름을 바꾼 파일 0개, 바꾸지 못한 파일 0개, 답에 들지 않아 그대로 둔 파일 0개\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TextSink line;
    renumber::Out out(line, renumber::TextForm{renumber::Language::korean, renumber::Encoding::utf8});
    renumber::write_closing_line(out, row.tally, row.dry);
    EXPECT_EQ(line.text, row.line);
  }
}

// A file that the listing passes on twice is one file, in the note on the
// files the answers leave out as everywhere else.
TEST(Pass, AFileListedTwiceIsLeftOutOnce) {
  MemoryFolder f;
  f.names = {"01-01.txt", "01-02.txt", "02-01.txt", "02-02.txt"};
  f.also_listed = {"01-02.txt", "02-01.txt", "02-02.txt"};
  std::istringstream in("1 1 1 1 1");
  renumber::Discard dropped;
  rt::TextSink text;
  renumber::Out out(dropped, renumber::TextForm{renumber::Language::korean, renumber::Encoding::utf8}),
      err(text, renumber::TextForm{renumber::Language::korean, renumber::Encoding::utf8});
  EXPECT_EQ(renumber::run(in, out, err, f), renumber::kDone);
  EXPECT_EQ(text.text,
            "renumber: 01-02.txt, 1개: 답에 들지 않아 그대로 두었습니다\n"
            "renumber: 02-01.txt ~ 02-02.txt, 2개: 답에 들지 않아 그대로 두었습니다\n");
}

// An interrupt stops the run between two renames: the failures met before
// it are written, then the run's own line; the files after it are neither
// tried nor named, and no summary is written. The signal is raised in this
// process as the third rename returns, which the run has caught.
TEST(Pass, AnInterruptStopsTheRunBetweenTwoRenames) {
  struct Interrupted : MemoryFolder {
    Result rename(const char* from, const char* to) override {
      Result r = MemoryFolder::rename(from, to);
      if (tried.size() == 3) raise(SIGINT);
      return r;
    }
  } f;
  f.names = {"01-01.txt", "01-02.txt", "01-03.txt", "01-04.txt", ".2.in"};
  std::istringstream in("1 4 1 1 4");
  renumber::Discard dropped;
  rt::TextSink text;
  renumber::Out out(dropped, renumber::TextForm{renumber::Language::korean, renumber::Encoding::utf8}),
      err(text, renumber::TextForm{renumber::Language::korean, renumber::Encoding::utf8});
  EXPECT_EQ(renumber::run(in, out, err, f), renumber::kInterrupted);
  EXPECT_EQ(text.text,
            "renumber: 01-02.txt -> .2.in: 같은 이름의 파일이 이미 있습니다\n"
            "renumber: 이름을 2개 바꾼 뒤 중단했습니다. 같은 답으로 다시 실행하면 끝납니다\n");
  EXPECT_EQ(f.tried, (std::vector<std::string>{"01-01.txt", "01-02.txt", "01-03.txt"}));
  EXPECT_EQ(f.names, (std::set<std::string>{".1.in", ".2.in", ".3.in", "01-02.txt", "01-04.txt"}));
  // The run gave SIGINT back its action as it was.
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
