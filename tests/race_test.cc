// Two runs at once down the link fallback, each holding the file under its
// own new name beside the old one: whichever unlinks the old name first
// keeps its name, and the other drops its own and says where the file is.
// strace holds each run at the calls that decide the order, on the folder
// as it is (the test build that skips the kernel's rename) and on a FUSE
// mount (bindfs), where the kernel's rename is refused.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "test_data.h"

namespace {

using rt::Files;

enum class Mount { none, bindfs };

// Which run unlinks the old name first: the first run, whose listing is
// held a second so that the second run lists and links before it links, or
// the second run, whose count of names the first took after that link.
enum class Winner { first, second };

struct Row {
  const char* name;
  Mount mount;
  Winner winner;
  const char* second_answers;
  const char* second_target;
  const char* second_err;  // the second run's line on 00-01.txt, if any
  int second_status;       // when it wins
};

// The first run makes 01-01.txt .1.out; the second makes it .1.in, or,
// with the first task 0 whose file is missing, .2.out.
constexpr char kFirstAnswers[] = "2 1 1 1 1";
constexpr char kFirstTarget[] = ".1.out";
constexpr char kMissingLine[] = "renumber: 00-01.txt -> .1.out: 파일이 없습니다\n";

std::vector<Row> rows() {
  std::vector<Row> v;
  for (Mount mount : {Mount::none, Mount::bindfs})
    for (Winner winner : {Winner::first, Winner::second}) {
      const bool fuse = mount == Mount::bindfs, first = winner == Winner::first;
      v.push_back({fuse ? (first ? "bindfs_first_wins_other_kind" : "bindfs_second_wins_other_kind")
                        : (first ? "link_path_first_wins_other_kind" : "link_path_second_wins_other_kind"),
                   mount, winner, "1 1 1 1 1", ".1.in", "", 0});
      v.push_back({fuse ? (first ? "bindfs_first_wins_same_kind" : "bindfs_second_wins_same_kind")
                        : (first ? "link_path_first_wins_same_kind" : "link_path_second_wins_same_kind"),
                   mount, winner, "2 1 2 0 1 1", ".2.out", kMissingLine, 1});
    }
  return v;
}

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// `words` under strace, which logs the calls that decide to `log` and
// delays each of `delays` ("unlink:delay_enter=500000").
std::vector<std::string> traced(const rt::fs::path& log, const std::vector<std::string>& delays,
                                const std::vector<std::string>& words) {
  // A leak checker cannot end its run under a tracer.
  std::vector<std::string> w = {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-o", log.string(),
                                "-e",  "trace=getdents64,link,unlink"};
  for (const std::string& d : delays) {
    w.push_back("-e");
    w.push_back("inject=" + d + ":when=1");
  }
  w.insert(w.end(), words.begin(), words.end());
  return w;
}

// How the run's link and unlink of 01-01.txt ended, from its log.
std::string link_and_unlink(const rt::fs::path& log) {
  std::string said;
  const std::string text = rt::read_file(log);
  for (const char* call : {"link(\"01-01.txt\"", "unlink(\"01-01.txt\")"}) {
    const auto at = text.find(call);
    if (at == std::string::npos) {
      said += std::string(call) + " not called; ";
      continue;
    }
    const auto end = text.find('\n', at);
    said += text.find(" = 0", at) < end ? "0; " : text.find("ENOENT", at) < end ? "ENOENT; " : "other; ";
  }
  return said;
}

class TwoRunsAtOnce : public testing::TestWithParam<Row> {};

TEST_P(TwoRunsAtOnce, LeaveTheFileUnderOneName) {
  const Row& row = GetParam();
  if (rt::under_wine()) GTEST_SKIP() << "strace and the link fallback are the Linux program's";
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  rt::TempDir t, other;
  rt::fs::path folder = t.work();
  std::vector<std::string> program = {RENUMBER_LINK_PATH_CMD};
  if (row.mount == Mount::bindfs) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount";
    if (std::system("command -v bindfs >/dev/null") != 0 || access("/dev/fuse", R_OK | W_OK) != 0)
      GTEST_SKIP() << "needs bindfs and /dev/fuse";
    // The mount stays with this process and goes with it.
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    folder = t.root() / "under";
    rt::fs::create_directory(folder);
    const std::string mount_cmd = "bindfs '" + folder.string() + "' '" + t.work().string() + "'";
    ASSERT_EQ(std::system(mount_cmd.c_str()), 0);
    program = rt::command;
  }
  rt::write_files(folder, {{"01-01.txt", "a"}});
  const bool first_wins = row.winner == Winner::first;
  // Seconds from the start: the first run lists at once and links at 1.0,
  // the second lists at once and links at about 0.3, or at 1.2 where the
  // first is to win; a run holds the folder's lock from its link to its
  // unlink, so the winner, the one that links first, unlinks at about 1.4
  // (the first) or 1.5 (the second), the other once it has the lock.
  const rt::fs::path first_log = t.root() / "first.strace", second_log = other.root() / "second.strace";
  const std::vector<std::string> first_words =
      traced(first_log,
             {"getdents64:delay_exit=1000000",
              first_wins ? "unlink:delay_enter=400000" : "unlink:delay_enter=2400000"},
             program);
  std::vector<std::string> second_words = {"env", "-C", t.work().string()};
  const std::vector<std::string> second_traced =
      traced(second_log,
             {first_wins ? "link:delay_enter=1200000" : "link:delay_enter=200000",
              first_wins ? "unlink:delay_enter=2200000" : "unlink:delay_enter=1200000"},
             program);
  second_words.insert(second_words.end(), second_traced.begin(), second_traced.end());

  const int first = rt::start(t, kFirstAnswers, first_words);
  // Once the first run's tracer is up, the second starts.
  ASSERT_TRUE(rt::wait_for_entry(first_log, 10000));
  const rt::Outcome two = rt::finish(other, rt::start(other, row.second_answers, second_words));
  const rt::Outcome one = rt::finish(t, first);
  Files after = rt::read_folder(t.work());
  if (row.mount == Mount::bindfs) umount2(t.work().c_str(), MNT_DETACH);

  // Both linked, and the winner's unlink was the one that went through.
  EXPECT_EQ(link_and_unlink(first_log), first_wins ? "0; 0; " : "0; ENOENT; ");
  EXPECT_EQ(link_and_unlink(second_log), first_wins ? "0; ENOENT; " : "0; 0; ");
  const std::string winner = first_wins ? kFirstTarget : row.second_target;
  const std::string loser = first_wins ? row.second_target : kFirstTarget;
  const std::string lost =
      "renumber: 01-01.txt -> " + loser + ": 이미 " + winner + " 이름으로도 있는 파일입니다\n";
  EXPECT_EQ(one.err, rt::cp949(first_wins ? "" : lost));
  EXPECT_EQ(one.status, first_wins ? 0 : 1);
  EXPECT_EQ(two.err, rt::cp949(row.second_err + (first_wins ? lost : "")));
  EXPECT_EQ(two.status, first_wins ? 1 : row.second_status);
  after.erase(".info");  // both runs write one
  EXPECT_EQ(after, (Files{{winner, "a"}}));
}

INSTANTIATE_TEST_SUITE_P(Rows, TwoRunsAtOnce, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// A forward run and an undo of the same file at once, the forward run held
// between its link and its unlink: the undo finds the file under both names,
// as a rename cut in two leaves it, and would drop the new one; the two runs
// take turns, so that the file keeps one name, and the run that did not get
// its way says so.
TEST(ForwardAndUndoAtOnce, LeaveTheFileUnderOneName) {
  if (rt::under_wine()) GTEST_SKIP() << "strace and the link fallback are the Linux program's";
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  rt::TempDir t, other;
  rt::write_files(t.work(), {{"01-01.txt", "a"}});
  const rt::fs::path log = t.root() / "forward.strace";
  const int forward =
      rt::start(t, "1 1 1 1 1", traced(log, {"unlink:delay_enter=1000000"}, {RENUMBER_LINK_PATH_CMD}));
  // The undo starts once the forward run has linked.
  ASSERT_TRUE(rt::wait_for_entry(t.work() / ".1.in", 10000));
  const rt::Outcome undo = rt::finish(
      other, rt::start(other, "1 1 1 1 1", {"env", "-C", t.work().string(), RENUMBER_LINK_PATH_CMD, "-uq"}));
  const rt::Outcome done = rt::finish(t, forward);
  Files after = rt::read_folder(t.work());
  after.erase(".info");
  ASSERT_EQ(after.size(), 1u) << undo.err << done.err;
  EXPECT_EQ(after.begin()->second, "a");
  const bool forward_won = after.begin()->first == ".1.in";
  EXPECT_EQ(done.status, forward_won ? 0 : 1) << done.err;
  EXPECT_EQ(undo.status, forward_won ? 1 : 0) << undo.err;
}

}  // namespace
