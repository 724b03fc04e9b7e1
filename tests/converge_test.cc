// A run killed at any moment, then run again with the same answers, leaves
// the folder exactly as one run would have.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

using rt::Files;

// The half-done rename a kill leaves on the link fallback: the file under
// both names. The next run finishes it instead of refusing the target.
TEST(ProgramConverges, HalfDoneRenameIsFinished) {
  if (rt::under_wine()) RT_SKIP(windows) << "hard links are made from the Linux side";
  rt::TempDir t;
  rt::write_files(t.work(), {{"01-01.txt", "a"}, {"01-02.txt", "b"}});
  rt::fs::create_hard_link(t.work() / "01-01.txt", t.work() / ".1.in");
  rt::Outcome r = rt::run(t, "1 2 1 1 2");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(rt::read_folder(t.work()), rt::on_disk({{".1.in", "a"}, {".2.in", "b"}, {".info", "2\n2000\n"}}));
}

// The folder but for what a run killed while writing the summary may leave
// beside it: at most one file of its own, named .info.<8 hex digits>.tmp,
// which no later run touches.
Files without_summary_leftover(Files f) {
  int leftovers = 0;
  for (auto it = f.begin(); it != f.end();) {
    const bool leftover = rt::summary_leftover(it->first);
    leftovers += leftover;
    it = leftover ? f.erase(it) : std::next(it);
  }
  EXPECT_LE(leftovers, 1);
  return f;
}

struct Path {
  const char* name;
  std::vector<std::string> command;
};

std::vector<Path> paths() {
  std::vector<Path> v = {{"native", rt::command}};
  if (!rt::under_wine()) v.push_back({"link_fallback", {RENUMBER_LINK_PATH_CMD}});
  return v;
}

// A dry run and a real run of the same answers, each in a folder of its own
// set up alike, the one with `option` and n, the other with `option` alone,
// after `command`, as `command_in` gives it for each folder.
struct SideBySide {
  rt::Outcome looked, done;
};

SideBySide look_then_do(const rt::TempDir& dry, const rt::TempDir& real, const std::string& answers,
                        const std::string& option,
                        const std::function<std::vector<std::string>(const rt::TempDir&)>& command_in) {
  std::vector<std::string> looking = command_in(dry), renaming = command_in(real);
  looking.push_back(option + "n");
  renaming.push_back(option);
  SideBySide r{rt::finish(dry, rt::start(dry, answers, looking)),
               rt::finish(real, rt::start(real, answers, renaming))};
  // The dry run says what the real run met, and ends as it does.
  EXPECT_EQ(r.looked.status, r.done.status);
  EXPECT_EQ(r.looked.err, r.done.err);
  return r;
}

// A run killed between its link and its unlink leaves 01-01.txt under its
// target's name too. A run with other answers would give that file a second
// target: one file both input and output, or under two numbers. On either
// rename path it is refused for that file alone, which keeps both its names,
// and the dry run says so as the real run does.
TEST(ProgramConverges, HalfDoneRenameOfOtherAnswersIsRefused) {
  if (rt::under_wine()) RT_SKIP(windows) << "hard links are made from the Linux side";
  const struct {
    const char* name;
    const char* answers;
    const char* left;  // the killed run's target
    const char* err;
    const char* plan;
    const char* other;         // where 01-02.txt goes
    bool second_left = false;  // 01-02.txt under `other` already, from the killed run too
  } rows[] = {
      // The inputs and outputs then pair no more, which is said.
      {"other_kind", "2 2 1 1 2", ".1.in",
       "renumber: 01-01.txt -> .1.out: 이미 .1.in 이름으로도 있는 파일입니다\n"
       "renumber: .1.in: 짝이 되는 파일이 없습니다 (.1.out)\n"
       "renumber: .2.out: 짝이 되는 파일이 없습니다 (.2.in)\n",
       "01-02.txt -> .2.out\n", ".2.out"},
      {"same_kind_other_number", "1 2 1 1 2", ".5.in",
       "renumber: 01-01.txt -> .1.in: 이미 .5.in 이름으로도 있는 파일입니다\n", "01-02.txt -> .2.in\n",
       ".2.in"},
      // Neighbours, each refused for a name of its own: two lines, not one.
      {"neighbours_under_two_other_numbers", "1 2 1 1 2", ".5.in",
       "renumber: 01-01.txt -> .1.in: 이미 .5.in 이름으로도 있는 파일입니다\n"
       "renumber: 01-02.txt -> .2.in: 이미 .6.in 이름으로도 있는 파일입니다\n",
       "", ".6.in", true},
  };
  for (const auto& row : rows)
    for (const Path& path : paths()) {
      SCOPED_TRACE(std::string(row.name) + " " + path.name);
      rt::TempDir dry, real;
      for (const rt::TempDir* t : {&dry, &real}) {
        rt::write_files(t->work(), {{"01-01.txt", "a"}, {"01-02.txt", "b"}});
        rt::fs::create_hard_link(t->work() / "01-01.txt", t->work() / row.left);
        if (row.second_left) rt::fs::create_hard_link(t->work() / "01-02.txt", t->work() / row.other);
      }
      const Files before = rt::read_folder(dry.work());
      const auto [looked, done] =
          look_then_do(dry, real, row.answers, "-q", [&](const rt::TempDir&) { return path.command; });

      EXPECT_EQ(done.status, 1);
      EXPECT_EQ(done.err, rt::cp949(row.err));
      EXPECT_EQ(looked.out, row.plan);
      EXPECT_EQ(rt::read_folder(dry.work()), before);
      Files after = {{"01-01.txt", "a"}, {row.left, "a"}, {row.other, "b"}, {".info", rt::summary(2)}};
      if (row.second_left) after["01-02.txt"] = "b";
      EXPECT_EQ(rt::read_folder(real.work()), rt::on_disk(after));
      EXPECT_TRUE(rt::fs::equivalent(real.work() / "01-01.txt", real.work() / row.left));
    }
}

// The undo meets a half-done link as the forward run does: a target that is
// one file with a source other than the one it goes back to would leave
// that file under two sources. It is refused for that target alone, on
// either path, and the dry run says so; its own source is the rename the
// undo finishes.
TEST(ProgramConverges, UndoRefusesAHalfDoneLinkToAnotherSource) {
  if (rt::under_wine()) RT_SKIP(windows) << "hard links are made from the Linux side";
  using Link = std::pair<const char*, const char*>;  // a source and the target it is one file with
  const struct {
    const char* name;
    const char* answers;
    std::vector<Link> links;
    int status;
    const char* err;
    const char* plan;
    Files after;
  } rows[] = {
      {"back_to_another_task",
       "1 2 1 2 2",
       {{"01-01.txt", ".1.in"}},
       1,
       "renumber: .1.in -> 02-01.txt: 이미 01-01.txt 이름으로도 있는 파일입니다\n",
       ".2.in -> 02-02.txt\n",
       Files{{"01-01.txt", "01-01.txt"}, {".1.in", "01-01.txt"}, {"02-02.txt", ".2.in"}}},
      // Neighbours, each refused for a name of its own: two lines, not one.
      {"neighbours_to_two_other_sources",
       "1 2 1 2 2",
       {{"01-01.txt", ".1.in"}, {"01-02.txt", ".2.in"}},
       1,
       "renumber: .1.in -> 02-01.txt: 이미 01-01.txt 이름으로도 있는 파일입니다\n"
       "renumber: .2.in -> 02-02.txt: 이미 01-02.txt 이름으로도 있는 파일입니다\n",
       "",
       Files{{"01-01.txt", "01-01.txt"},
             {".1.in", "01-01.txt"},
             {"01-02.txt", "01-02.txt"},
             {".2.in", "01-02.txt"}}},
      // Its own source: the rename that a killed run left half done.
      {"back_to_its_own_source",
       "1 2 1 1 2",
       {{"01-01.txt", ".1.in"}},
       0,
       "",
       ".1.in -> 01-01.txt\n.2.in -> 01-02.txt\n",
       Files{{"01-01.txt", "01-01.txt"}, {"01-02.txt", ".2.in"}}},
  };
  for (const auto& row : rows)
    for (const Path& path : paths()) {
      SCOPED_TRACE(std::string(row.name) + " " + path.name);
      rt::TempDir dry, real;
      for (const rt::TempDir* t : {&dry, &real}) {
        // Each file holds the name it had first.
        Files first = {{".2.in", ".2.in"}};
        for (const auto& [source, target] : row.links) {
          first.erase(target);
          first[source] = source;
        }
        rt::write_files(t->work(), first);
        for (const auto& [source, target] : row.links)
          rt::fs::create_hard_link(t->work() / source, t->work() / target);
      }
      const Files before = rt::read_folder(dry.work());
      const auto [looked, done] =
          look_then_do(dry, real, row.answers, "-uq", [&](const rt::TempDir&) { return path.command; });

      EXPECT_EQ(done.status, row.status);
      EXPECT_EQ(done.err, rt::cp949(row.err));
      EXPECT_EQ(looked.out, row.plan);
      EXPECT_EQ(rt::read_folder(dry.work()), before);
      EXPECT_EQ(rt::read_folder(real.work()), rt::on_disk(row.after));
      if (row.status != 0) {
        for (const auto& [source, target] : row.links)
          EXPECT_TRUE(rt::fs::equivalent(real.work() / source, real.work() / target));
      }
    }
}

// A folder that the program can change but not list (0333), run by a user
// who owns its files: root, whom no permission holds back, hands them to
// nobody first. The command to run there.
std::vector<std::string> unlistable(const rt::TempDir& t, std::vector<std::string> command) {
  if (geteuid() == 0) {
    for (const auto& [name, text] : rt::read_folder(t.work()))
      EXPECT_EQ(lchown((t.work() / name).c_str(), 65534, 65534), 0) << name;
    EXPECT_EQ(chown(t.work().c_str(), 65534, 65534), 0);
    command = rt::as_user(t, command, 65534);
  }
  EXPECT_EQ(chmod(t.work().c_str(), 0333), 0);
  return command;
}

Files listed_again(const rt::TempDir& t) {
  EXPECT_EQ(chmod(t.work().c_str(), 0700), 0);
  return rt::read_folder(t.work());
}

// Where the folder cannot be listed, the run keeps what it promises where it
// can be: a rerun after a kill finishes the job however many files the
// killed run renamed, across the gaps of the series too, and a file that is
// under a name of the other kind, or under a name that the run cannot see,
// keeps its names and is said rather than renamed to a name more. The dry run says so as the real run does,
// on either rename path.
TEST(ProgramConverges, InAFolderThatCannotBeListed) {
  if (rt::under_wine()) RT_SKIP(windows) << "hard links are made from the Linux side";
  // Task 1 of 100 files, the first 70 renamed by a run that was killed; and
  // of 200 numbers with files 1-10, 51-60 and 101-200, the first 120
  // renamed: two gaps of 40 that only the renames in between break apart.
  Files killed, finished = {{".info", rt::summary(100)}}, gaps_killed,
                gaps_finished = {{".info", rt::summary(200)}};
  std::string rest_planned, gaps_planned;
  for (int i = 1; i <= 200; ++i) {
    char source[16], target[16];
    std::snprintf(source, sizeof source, "01-%02d.txt", i);
    std::snprintf(target, sizeof target, ".%d.in", i);
    if (i <= 100) {
      killed[i <= 70 ? target : source] = source;
      finished[target] = source;
      if (i > 70) rest_planned += std::string(source) + " -> " + target + "\n";
    }
    if ((i > 10 && i <= 50) || (i > 60 && i <= 100)) continue;
    gaps_killed[i <= 120 ? target : source] = source;
    gaps_finished[target] = source;
    if (i > 120) gaps_planned += std::string(source) + " -> " + target + "\n";
  }
  const std::string unseen =
      ": 다른 이름으로도 있는 파일인데 폴더 목록을 읽을 수 없어 그 이름을 모르므로 바꾸지 않았습니다\n";
  using Link = std::pair<const char*, const char*>;  // a name, and the name made a link to it
  const struct {
    const char* name;
    const char* answers;
    const char* option;
    Files before;
    std::vector<Link> links;
    std::string err;
    std::string plan;
    Files after;
    bool kernel_path_only = false;
  } rows[] = {
      // More than the 64 misses in a row that give a task up.
      {"rerun_after_a_kill_that_renamed_70_of_100",
       "1 100 1 1 100",
       "-q",
       killed,
       {},
       "renumber: 01-01.txt ~ 01-70.txt -> .1.in ~ .70.in: 파일이 없습니다\n",
       rest_planned,
       finished},
      {"rerun_across_gaps",
       "1 200 1 1 200",
       "-q",
       gaps_killed,
       {},
       "renumber: 01-01.txt ~ 01-120.txt -> .1.in ~ .120.in: 파일이 없습니다\n",
       gaps_planned,
       gaps_finished},
      {"under_the_other_kind",
       "2 1 1 1 1",
       "-q",
       {{"01-01.txt", "a"}},
       {{"01-01.txt", ".1.in"}},
       "renumber: 01-01.txt -> .1.out: 이미 .1.in 이름으로도 있는 파일입니다\n",
       "",
       {{"01-01.txt", "a"}, {".1.in", "a"}, {".info", rt::summary(1)}}},
      {"under_the_same_kind_of_another_number",
       "1 2 1 1 2",
       "-q",
       {{"01-01.txt", "a"}, {"01-02.txt", "b"}},
       {{"01-02.txt", ".1.in"}},
       "renumber: 01-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\nrenumber: 01-02.txt -> .2.in" +
           unseen,
       "",
       {{"01-01.txt", "a"}, {"01-02.txt", "b"}, {".1.in", "b"}, {".info", rt::summary(2)}}},
      {"undo_to_other_answers",
       "1 1 1 2 1",
       "-uq",
       {{"01-01.txt", "a"}},
       {{"01-01.txt", ".1.in"}},
       "renumber: .1.in -> 02-01.txt" + unseen,
       "",
       {{"01-01.txt", "a"}, {".1.in", "a"}}},
      // A folder's count of links counts its subfolders, not names. (A
      // folder cannot be linked: down the link path it is left to the look
      // and the plain rename, which this folder cannot lock.)
      {"a_folder_with_a_subfolder",
       "1 1 1 1 1",
       "-q",
       {{"01-01.txt", "<dir>"}, {"01-01.txt/sub", "<dir>"}},
       {},
       "",
       "01-01.txt -> .1.in\n",
       {{".1.in", "<dir>"}, {".info", rt::summary(1)}},
       true},
      // Its own rename cut in two: the names it has are all the run's.
      {"its_own_rename_cut_in_two",
       "1 2 1 1 2",
       "-q",
       {{"01-01.txt", "a"}, {"01-02.txt", "b"}},
       {{"01-01.txt", ".1.in"}},
       "renumber: 01-01.txt -> .1.in: 반쯤 바뀐 이름입니다. 이 폴더를 잠글 수 없어 마치지 않았습니다\n",
       "01-02.txt -> .2.in\n",
       {{"01-01.txt", "a"}, {".1.in", "a"}, {".2.in", "b"}, {".info", rt::summary(2)}}},
  };
  for (const auto& row : rows)
    for (const Path& path : paths()) {
      if (row.kernel_path_only && path.command != rt::command) continue;
      SCOPED_TRACE(std::string(row.name) + " " + path.name);
      rt::TempDir dry, real;
      for (const rt::TempDir* t : {&dry, &real}) {
        rt::write_files(t->work(), row.before);
        for (const auto& [name, link] : row.links)
          rt::fs::create_hard_link(t->work() / name, t->work() / link);
      }
      const Files before = rt::read_folder(dry.work());
      const auto [looked, done] = look_then_do(dry, real, row.answers, row.option, [&](const rt::TempDir& t) {
        return unlistable(t, path.command);
      });

      EXPECT_EQ(done.status, row.err.empty() ? 0 : 1);
      EXPECT_EQ(done.err, rt::cp949(row.err));
      EXPECT_EQ(looked.out, row.plan);
      EXPECT_EQ(listed_again(dry), before);
      EXPECT_EQ(listed_again(real), rt::on_disk(row.after));
      for (const auto& [name, link] : row.links)
        EXPECT_TRUE(rt::fs::equivalent(real.work() / name, real.work() / link)) << name;
    }
}

// Every file, named in renumber's order, is there exactly once after a kill:
// under its old name or its new one, with what it held. Sets `renamed` to
// how many have their new one.
void expect_each_once(Files killed, const std::vector<std::string>& order, const std::string& where,
                      long& renamed) {
  killed.erase(".info");
  long seq = 1, both = 0;
  renamed = 0;
  for (const std::string& name : order) {
    const std::string target = "." + std::to_string(seq++) + ".in";
    const bool old_name = killed.count(name) != 0, new_name = killed.count(target) != 0;
    ASSERT_TRUE(old_name || new_name) << name << " lost; " << where;
    // Down the link fallback, the one file in flight may have both names
    // for a moment; the next run finishes that rename.
    both += old_name && new_name;
    ASSERT_LE(both, 1) << name << "; " << where;
    ASSERT_EQ(killed[new_name ? target : name], name) << where;
    renamed += new_name;
  }
  ASSERT_EQ(killed.size(), order.size() + both) << where;
}

// Killed at any moment, a run leaves every file exactly once: under its old
// name or its new one, with what it held. The next run with the same
// answers then leaves the folder as one run would have. That says nothing
// unless some kill came while files were being renamed, so at least one
// must have.
TEST(ProgramConverges, KilledRunKeepsEveryFileOnceAndTheNextOneFinishes) {
  // Wine renames a file in milliseconds, not microseconds: fewer files there.
  const int tasks = 3, per_task = rt::under_wine() ? 100 : 1000;
  std::string answers = "1 " + std::to_string(tasks * per_task) + " 3 1";
  for (int i = 0; i < tasks; ++i) answers += " " + std::to_string(per_task);
  std::vector<std::string> order;  // renumber's: task by task, index by index
  Files before;
  for (int task = 1; task <= tasks; ++task)
    for (int f = 1; f <= per_task; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "%02d-%02d.txt", task, f);
      order.push_back(name);
      before[name] = name;
    }
  const int scale = rt::under_wine() ? 10 : 1;
  for (const Path& path : paths()) {
    rt::TempDir once;
    rt::write_files(once.work(), before);
    ASSERT_EQ(rt::finish(once, rt::start(once, answers, path.command)).status, 0) << path.name;
    const Files want = rt::read_folder(once.work());

    // Also in a folder that cannot be listed, where the rerun tries the
    // files one by one, the many renamed already among them.
    for (const bool listable : {true, false}) {
      if (!listable && rt::under_wine()) continue;
      const std::string folder = std::string(path.name) + (listable ? "" : " unlistable");
      int mid_pass = 0;
      // Each kill comes that long after the first rename.
      for (int delay_ms : {0, 1, 2, 4, 8, 30}) {
        const std::string where = folder + ", killed after " + std::to_string(delay_ms) + " ms";
        rt::TempDir t;
        rt::write_files(t.work(), before);
        const std::vector<std::string> words = listable ? path.command : unlistable(t, path.command);
        rt::kill_after_first_rename(t, answers, words, delay_ms * scale);

        long renamed = 0;
        ASSERT_NO_FATAL_FAILURE(
            expect_each_once(without_summary_leftover(listable ? rt::read_folder(t.work()) : listed_again(t)),
                             order, where, renamed));
        mid_pass += renamed > 0 && renamed < static_cast<long>(order.size());
        std::printf("%s: %ld of %zu files renamed\n", where.c_str(), renamed, order.size());

        if (!listable) {
          ASSERT_EQ(chmod(t.work().c_str(), 0333), 0);
        }
        const rt::Outcome next = rt::finish(t, rt::start(t, answers, words));
        Files after = without_summary_leftover(listable ? rt::read_folder(t.work()) : listed_again(t));
        // A file that the kill left under both names down the link path
        // keeps both where no lock can be had, said as such.
        if (!listable && next.err.find(rt::cp949(": 반쯤 바뀐 이름입니다")) != std::string::npos) {
          const auto both = std::find_if(after.begin(), after.end(), [&](const auto& entry) {
            return want.count(entry.first) == 0 && entry.first == entry.second;
          });
          ASSERT_NE(both, after.end()) << where << ": " << next.err;
          after.erase(both);
        }
        ASSERT_EQ(after, want) << where << ": " << next.err;
      }
      EXPECT_GT(mid_pass, 0) << folder << ": no kill landed in the middle of the pass";
    }
  }
}

// Killed while the summary is being replaced, a run leaves the old summary
// or the new one, whole, and the next run finishes the job.
TEST(ProgramConverges, KilledWhileReplacingTheSummary) {
  const Files before = rt::on_disk({{"01-01.txt", "a"}, {".info", "9\n2000\n"}});
  const Files want = rt::on_disk({{".1.in", "a"}, {".info", rt::summary(1)}});
  for (int delay_ms : {0, 1, 2, 3, 4, 6, 8}) {
    rt::TempDir t;
    rt::write_files(t.work(), before);
    rt::kill_after_first_rename(t, "1 1 1 1 1", rt::command, delay_ms);
    const Files killed = rt::read_folder(t.work());
    ASSERT_EQ(killed.count(".info"), 1u) << "killed after " << delay_ms << " ms";
    const std::string& info = killed.at(".info");
    EXPECT_TRUE(info == before.at(".info") || info == want.at(".info")) << info;
    rt::finish(t, rt::start(t, "1 1 1 1 1", rt::command));
    ASSERT_EQ(without_summary_leftover(rt::read_folder(t.work())), want)
        << "killed after " << delay_ms << " ms";
  }
}

// The system calls of a run in order, from the first read of the answers
// on: each one's name, and which of the calls of that name it is, as strace
// counts them for its `when`. The calls before are the loader's and the
// runtime's (many more in a sanitizer build); a kill there finds the folder
// as the kill before the program started would.
std::vector<std::pair<std::string, int>> calls_of(const std::string& trace) {
  std::vector<std::pair<std::string, int>> calls;
  std::map<std::string, int> seen;
  bool reading_answers = false;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('(');
    if (open == std::string::npos || open == 0 ||
        line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != open)
      continue;
    const std::string name = line.substr(0, open);
    const int nth = ++seen[name];
    reading_answers = reading_answers || line.rfind("read(0,", 0) == 0;
    if (reading_answers) calls.emplace_back(name, nth);
  }
  return calls;
}

// The sanitizer build's leak check cannot run under a tracer, and would
// fail a run that strace follows.
void untraced_leak_check() { setenv("ASAN_OPTIONS", "detect_leaks=0", 1); }

// Killed at each system call of a run in turn, on either rename path: the
// folder holds the old .info or the new one, whole, and at most one
// temporary file of the run's own; every file is under its old name or its
// new one (down the link fallback, one of them may be under both for a
// moment). The next run with the same answers finishes the job, and the
// leftover, which is the user's to remove, stays as it was.
TEST(ProgramConverges, KilledAtEachSystemCall) {
  if (rt::under_wine()) RT_SKIP(windows) << "strace follows the Linux program";
  if (std::system("strace -V >/dev/null 2>&1") != 0) RT_SKIP(tool) << "needs strace";
  const Files before = {{".info", "9\n2000\n"}, {"01-01.txt", "a"}, {"01-02.txt", "b"}, {"02-01.txt", "c"}};
  const std::map<std::string, std::string> renamed = {
      {"01-01.txt", ".1.in"}, {"01-02.txt", ".2.in"}, {"02-01.txt", ".3.in"}};
  const std::string answers = "1 3 2 1 2 1";
  for (const Path& path : paths()) {
    rt::TempDir once;
    rt::write_files(once.work(), before);
    std::vector<std::string> traced = {"strace", "-qq", "-o", (once.root() / "calls").string()};
    traced.insert(traced.end(), path.command.begin(), path.command.end());
    ASSERT_EQ(rt::finish(once, rt::start(once, answers, traced, untraced_leak_check)).status, 0) << path.name;
    const Files want = rt::read_folder(once.work());
    const auto calls = calls_of(rt::read_file(once.root() / "calls"));
    ASSERT_GT(calls.size(), 10u) << path.name;
    std::printf("%s: killed at each of %zu system calls in turn\n", path.name, calls.size());

    for (const auto& [name, nth] : calls) {
      const std::string where = std::string(path.name) + ", killed at " + name + " #" + std::to_string(nth);
      rt::TempDir t;
      rt::write_files(t.work(), before);
      std::vector<std::string> words = {
          "strace",    "-qq", "-o",
          "/dev/null", "-e",  "inject=" + name + ":signal=KILL:when=" + std::to_string(nth)};
      words.insert(words.end(), path.command.begin(), path.command.end());
      ASSERT_EQ(rt::finish(t, rt::start(t, answers, words, untraced_leak_check)).status, 128 + SIGKILL)
          << where;

      Files after = rt::read_folder(t.work());
      EXPECT_TRUE(after[".info"] == "9\n2000\n" || after[".info"] == "3\n2000\n")
          << where << ": " << after[".info"];
      Files leftovers;
      for (const auto& [entry, content] : after) {
        bool known = before.count(entry) != 0;
        for (const auto& [source, target] : renamed) known = known || entry == target;
        if (rt::summary_leftover(entry))
          leftovers[entry] = content;
        else
          EXPECT_TRUE(known) << where << ": " << entry << " left behind";
      }
      EXPECT_LE(leftovers.size(), 1u) << where;
      int both = 0;
      bool source_gone = false;
      for (const auto& [source, target] : renamed) {
        EXPECT_TRUE(after.count(source) || after.count(target)) << where << ": " << source << " lost";
        both += after.count(source) && after.count(target);
        source_gone = source_gone || !after.count(source);
      }
      EXPECT_LE(both, 1) << where;

      // Its status says what the killed run had already renamed: missing.
      const rt::Outcome next = rt::run(t, answers);
      EXPECT_EQ(next.status, source_gone ? 1 : 0) << where << ": " << next.err;
      Files finished = rt::read_folder(t.work());
      for (const auto& [entry, content] : leftovers) {
        EXPECT_EQ(finished[entry], content) << where;
        finished.erase(entry);
      }
      EXPECT_EQ(finished, want) << where;
    }
  }
}

}  // namespace
