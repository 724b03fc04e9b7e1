// Half-done links and names of one file, as the run and --check find them
// through the folder seam: alike whether the listing gives each file its own
// number or every entry the same one (FUSE without inode numbers of its own),
// and at a cost of one look per name at most.
#include "half_done.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

Outcome run_with(MemoryFolder& f, const char* answers,
                 renumber::Direction dir = renumber::Direction::forward) {
  std::istringstream in(answers);
  rt::TextSink out_text, err_text;
  const renumber::TextForm korean{renumber::Language::korean, renumber::Encoding::utf8};
  renumber::Out out(out_text, korean), err(err_text, korean);
  renumber::Settings s;
  s.prompts = renumber::Prompts::hidden;
  s.dir = dir;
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

// Where the folder cannot be listed, a file's other names are not known: a
// run with other answers would leave it both input and output, or two
// sources, or under two numbers. A file of more than one name is renamed
// only where the names a look can find account for them all: its own new
// name (its rename cut in two, left to the rename, which finishes it or says
// why not) and the other kind's of its number, which going forward is said
// by name as a listed folder says it, and going back is no source. Any
// other keeps its names and is said.
TEST(HalfDone, WithoutAListingAFileOfTwoNamesIsRenamedOnlyToItsOtherName) {
  using renumber::Direction;
  const std::string unseen =
      "다른 이름으로도 있는 파일인데 폴더 목록을 읽을 수 없어 그 이름을 모르므로 바꾸지 않았습니다\n";
  struct Row {
    const char* what;
    std::set<std::string> names;
    std::set<std::string> one_file;  // among `names`
    const char* answers;
    Direction dir;
    int status;
    std::string err;
    std::set<std::string> after;
    std::vector<std::string> tried;
  } rows[] = {
      {"the other kind",
       {"01-01.txt", ".1.in", "01-02.txt"},
       {"01-01.txt", ".1.in"},
       "2 2 1 1 2",
       Direction::forward,
       1,
       "renumber: 01-01.txt -> .1.out: 이미 .1.in 이름으로도 있는 파일입니다\n",
       {"01-01.txt", ".1.in", ".2.out", ".info"},
       {"01-02.txt"}},
      {"the same kind's other number",
       {"01-01.txt", "01-02.txt", ".1.in"},
       {"01-02.txt", ".1.in"},
       "1 2 1 1 2",
       Direction::forward,
       1,
       "renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\nrenumber: 01-02.txt -> .2.in: " +
           unseen,
       {"01-01.txt", "01-02.txt", ".1.in", ".info"},
       {"01-01.txt"}},
      {"an undo with other answers",
       {"01-01.txt", ".1.in"},
       {"01-01.txt", ".1.in"},
       "1 1 1 2 1",
       Direction::undo,
       1,
       "renumber: .1.in -> 02-01.txt: " + unseen,
       {"01-01.txt", ".1.in"},
       {}},
      {"its own target, as a killed run leaves it",
       {"01-01.txt", ".1.in"},
       {"01-01.txt", ".1.in"},
       "1 1 1 1 1",
       Direction::forward,
       1,
       "renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\n",
       {"01-01.txt", ".1.in", ".info"},
       {"01-01.txt"}},
      // Finishing its own rename would leave it input and output.
      {"its own target and the other kind",
       {"01-01.txt", ".1.in", ".1.out"},
       {"01-01.txt", ".1.in", ".1.out"},
       "1 1 1 1 1",
       Direction::forward,
       1,
       "renumber: 01-01.txt -> .1.in: 이미 .1.out 이름으로도 있는 파일입니다\n",
       {"01-01.txt", ".1.in", ".1.out", ".info"},
       {}},
      {"its own target and a name that cannot be seen",
       {"01-01.txt", ".1.in", ".5.in"},
       {"01-01.txt", ".1.in", ".5.in"},
       "1 1 1 1 1",
       Direction::forward,
       1,
       "renumber: 01-01.txt -> .1.in: " + unseen,
       {"01-01.txt", ".1.in", ".5.in", ".info"},
       {}},
      {"an undo beside the other kind",
       {".1.in", ".1.out"},
       {".1.in", ".1.out"},
       "1 1 1 1 1",
       Direction::undo,
       0,
       "",
       {"01-01.txt", ".1.out"},
       {".1.in"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MemoryFolder f;
    f.listing = MemoryFolder::cannot_list;
    f.names = row.names;
    for (const std::string& name : row.one_file) f.file_of[name] = 7;
    const Outcome r = run_with(f, row.answers, row.dir);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(f.names, row.after);
    EXPECT_EQ(f.tried, row.tried);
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
              "01-03.txt -> .3.in: 강제로 끝난 실행이 반쯤 한 이름 바꾸기입니다. 같은 답으로 다시 실행하면 "
              "끝납니다\n"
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

// The second listing on its own, from the first one's names of one side
// (targets going forward, sources going back) and the other side's numbers:
// each source with each target it is one file with, no pair of two sources,
// nothing from a listing that broke off, and no look for a name the listing
// gives no number (0).
TEST(HalfDone, TheSecondListingTiesSourcesToTargetsOnly) {
  using renumber::Kind;
  using renumber::ListedName;
  using renumber::Side;
  struct Row {
    const char* name;
    decltype(MemoryFolder::listing) listing;
    Numbers numbers;
    std::map<std::string, std::uint64_t> file_of;
    std::uint64_t target_id;  // what the first listing gave .2.in, and a source
    std::vector<std::string> links;
    long long looks;
    // The first listing numbered 01-02.txt in full (an undo), not .2.in.
    bool known_source = false;
  } rows[] = {
      {"a_source_and_a_target",
       MemoryFolder::lists,
       Numbers::own,
       {{".2.in", 7}, {"01-02.txt", 7}},
       7,
       {"01-02.txt .2.in"},
       2},
      {"two_sources_and_a_target",
       MemoryFolder::lists,
       Numbers::own,
       {{".2.in", 7}, {"01-02.txt", 7}, {"02-01.txt", 7}},
       7,
       {"01-02.txt .2.in", "02-01.txt .2.in"},
       3},
      {"a_listing_that_breaks_off",
       MemoryFolder::fails_half_way,
       Numbers::own,
       {{".2.in", 7}, {"01-02.txt", 7}},
       7,
       {},
       0},
      {"no_numbers", MemoryFolder::lists, Numbers::none, {}, 0, {}, 0},
      {"going_back_a_source_and_a_target",
       MemoryFolder::lists,
       Numbers::own,
       {{".2.in", 7}, {"01-02.txt", 7}},
       7,
       {"01-02.txt .2.in"},
       2,
       true},
      // The other source of that number is no target: not tied, not looked at.
      {"going_back_two_sources_and_a_target",
       MemoryFolder::lists,
       Numbers::own,
       {{".2.in", 7}, {"01-02.txt", 7}, {"02-01.txt", 7}},
       7,
       {"01-02.txt .2.in"},
       2,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFolder f;
    f.listing = row.listing;
    f.numbers = row.numbers;
    f.names = {".2.in", "01-02.txt", "02-01.txt"};
    f.file_of = row.file_of;
    renumber::FileNumberFilter others;
    others.add(row.target_id);
    const ListedName known = row.known_source ? ListedName{row.target_id, Side::source, Kind::in, 1, 2}
                                              : ListedName{row.target_id, Side::target, Kind::in, 0, 2};
    std::vector<std::string> links;
    for (const renumber::HalfDoneLink& l : renumber::find_half_done(f, {known}, others))
      links.push_back(std::string(renumber::source_name(l.task, l.index).view()) + " " +
                      std::string(renumber::target_name(l.seq, l.kind).view()));
    EXPECT_EQ(links, row.links);
    EXPECT_EQ(f.identity_looks, row.looks);
  }
}

// The file-number logic on its own: the listing's numbers propose groups,
// each name's identity decides them, and a number no source has is not
// looked at where a source is needed.
TEST(HalfDone, NamesOfOneFileAreDecidedByIdentity) {
  using renumber::Kind;
  using renumber::ListedName;
  using renumber::Side;
  const ListedName in1 = {0, Side::target, Kind::in, 0, 1}, out1 = {0, Side::target, Kind::out, 0, 1},
                   in2 = {0, Side::target, Kind::in, 0, 2}, src = {0, Side::source, Kind::in, 1, 1};
  struct Row {
    const char* name;
    std::vector<std::pair<ListedName, std::uint64_t>> listed;  // each name with its listed number
    bool need_source;
    std::vector<std::vector<std::string>> groups;
    long long looks;
    std::map<std::string, std::uint64_t> device_of = {};
  } rows[] = {
      {"numbers_differ", {{in1, 1}, {out1, 2}, {src, 3}}, false, {}, 0},
      {"one_number_one_file", {{in1, 5}, {out1, 5}, {in2, 6}}, false, {{".1.in", ".1.out"}}, 2},
      {"one_number_two_files", {{in1, 5}, {in2, 5}}, false, {}, 2},
      // One inode number on two devices (a bind mount, overlayfs): two files.
      {"one_file_number_on_two_devices", {{in1, 5}, {out1, 5}}, false, {}, 2, {{".1.out", 2}}},
      {"one_number_three_names", {{in1, 5}, {out1, 5}, {in2, 5}}, false, {{".1.in", ".1.out"}}, 3},
      {"no_source_is_not_looked_at", {{in1, 5}, {out1, 5}}, true, {}, 0},
      {"with_a_source", {{src, 5}, {out1, 5}, {in2, 5}}, true, {{"01-01.txt", ".1.out"}}, 3},
      {"a_name_gone_since",
       {{in1, 5}, {out1, 5}, {{0, Side::target, Kind::out, 0, 9}, 5}},
       false,
       {{".1.in", ".1.out"}},
       3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MemoryFolder f;
    f.names = {".1.in", ".1.out", ".2.in", "01-01.txt"};
    f.file_of = {{".1.in", 1}, {".1.out", 1}, {"01-01.txt", 1}};
    f.device_of = row.device_of;
    std::vector<ListedName> names;
    for (auto [n, id] : row.listed) {
      n.id = id;
      names.push_back(n);
    }
    std::vector<std::vector<std::string>> groups;
    for (const auto& group : renumber::names_of_one_file(names, f, row.need_source)) {
      groups.emplace_back();
      for (const ListedName& n : group) groups.back().emplace_back(n.name().view());
    }
    EXPECT_EQ(groups, row.groups);
    EXPECT_EQ(f.identity_looks, row.looks);
  }
}

}  // namespace
