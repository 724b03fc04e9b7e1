// Two runs at once in one folder. A real run holds the folder's lock from
// before it lists the folder until its summary is written, so the second
// waits for the first and then finds the folder as the first left it; on
// every path: the link fallback, a look and a plain rename (links refused,
// as on FAT and exFAT), and FUSE mounts (bindfs; exFAT, which has no hard
// links). strace holds the first
// run at its first rename. Where the folder cannot be locked (a normal user
// in a folder that user cannot read), the runs do not take turns, and no
// name of a file that has two is dropped: the file keeps one name all the
// same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fuse_mount.h"
#include "harness.h"
#include "test_data.h"

namespace {

using rt::Files;

enum class Path { link, look, bindfs, exfat };

struct Row {
  std::string name;
  Path path;
  Files before;
  const char* first_answers;
  const char* second_args;  // the second run's option, if any
  const char* second_answers;
  Files after;  // .info aside
  int first_status, second_status;
  const char* first_err;  // UTF-8, turned into CP949
  const char* second_err;
  // The folder as a normal user finds it: writable, not readable, so that
  // neither run can lock it; the first is then held between its link and
  // its unlink, else at its first rename.
  bool unreadable = false;
};

constexpr char kLeftOut[] = "renumber: 02-01.txt, 1개: 답에 들지 않아 그대로 두었습니다\n";
constexpr char kTaken[] = "renumber: 02-01.txt -> .1.in: 같은 이름의 파일이 이미 있습니다\n";
constexpr char kUnderTheOtherKind[] =
    "renumber: 01-01.txt -> .1.out: 이미 .1.in 이름으로도 있는 파일입니다\n";
constexpr char kCutInTwo[] =
    "renumber: .1.in -> 01-01.txt: 반쯤 바뀐 이름입니다. 이 폴더를 잠글 수 없어 마치지 않았습니다\n";

std::vector<Row> rows() {
  std::vector<Row> v;
  const Files two = {{"01-01.txt", "a"}, {"02-01.txt", "b"}}, one = {{"01-01.txt", "a"}};
  for (Path path : {Path::link, Path::look, Path::bindfs, Path::exfat}) {
    const std::string on = path == Path::link     ? "link_path_"
                           : path == Path::look   ? "look_path_"
                           : path == Path::bindfs ? "bindfs_"
                                                  : "exfat_";
    // Two sources sent to one target: the second must not replace the first's.
    v.push_back({on + "two_sources_to_one_target", path, two, "1 1 1 1 1", nullptr, "1 1 1 2 1",
                 Files{{".1.in", "a"}, {"02-01.txt", "b"}}, 0, 1, kLeftOut, kTaken});
    // An undo of the first's rename: it finds the rename done, and undoes it.
    v.push_back({on + "forward_then_undo", path, one, "1 1 1 1 1", "-uq", "1 1 1 1 1", one, 0, 0, "", ""});
  }
  // The undo finds the file under both names, as a killed run leaves it; it
  // does not finish that rename without the lock, which the forward run
  // would otherwise finish too, each dropping the other's name.
  v.push_back({"link_path_forward_and_undo_unlocked", Path::link, one, "1 1 1 1 1", "-uq", "1 1 1 1 1",
               Files{{".1.in", "a"}}, 0, 1, "", kCutInTwo, true});
  // Two forward runs of other kinds: the second finds the file under two
  // names while the first holds it between its link and its unlink, the
  // other one the first's target, and leaves it, naming it; the first then
  // finishes its rename. The file does not end up both input and output.
  v.push_back({"link_path_two_kinds_unlocked", Path::link, one, "1 1 1 1 1", "-q", "2 1 1 1 1",
               Files{{".1.in", "a"}}, 0, 1, "", kUnderTheOtherKind, true});
  return v;
}

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// Waits until `text` stands in the file `p`, at most 10 s.
bool wait_for_text(const rt::fs::path& p, const std::string& text) {
  for (int waited = 0; waited < 10000; waited += 10) {
    std::error_code ec;
    if (rt::fs::exists(p, ec) && rt::read_file(p).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Drops the line that says the run waits for the lock: whether the second
// run waited a second depends on the machine's load.
std::string without_wait_line(std::string err) {
  const std::string wait = rt::cp949("renumber: 이 폴더를 쥐고 있는 다른 프로그램을 기다립니다");
  const auto at = err.find(wait);
  if (at != std::string::npos) err.erase(at, err.find('\n', at) + 1 - at);
  return err;
}

class TwoRunsAtOnce : public testing::TestWithParam<Row> {};

TEST_P(TwoRunsAtOnce, TakeTurns) {
  const Row& row = GetParam();
  if (rt::under_wine()) RT_SKIP(windows) << "strace and the folder's lock are the Linux program's";
  if (std::system("strace -V >/dev/null 2>&1") != 0) RT_SKIP(tool) << "needs strace";
  if (row.unreadable && geteuid() != 0) RT_SKIP(root) << "needs root, to run as another user";
  rt::TempDir t, other;
  std::optional<rt::FuseDaemon> bindfs;
  rt::fs::path folder = t.work();
  std::vector<std::string> program = {RENUMBER_LINK_PATH_CMD};
  if (row.path == Path::look) program = {"env", "RENUMBER_TEST_NO_LINKS=1", RENUMBER_LINK_PATH_CMD};
  if (row.path == Path::bindfs) {
    if (geteuid() != 0) RT_SKIP(root) << "needs root, to mount";
    if (!rt::bindfs_can_mount()) RT_SKIP(mount) << "needs bindfs and /dev/fuse";
    // The mount stays with this process and goes with it, and so does its
    // daemon.
    ASSERT_TRUE(rt::own_mount_namespace());
    folder = t.root() / "under";
    rt::fs::create_directory(folder);
    bindfs.emplace(rt::bindfs_words(folder, t.work()), t.work());
    ASSERT_TRUE(bindfs->mounted());
    program = rt::command;
  }
  // exFAT has no hard links: the look and the plain rename, as users' sticks
  // are renamed.
  std::optional<rt::StickMount> stick;
  if (row.path == Path::exfat) {
    if (geteuid() != 0) RT_SKIP(root) << "needs root, to mount an image through FUSE";
    ASSERT_TRUE(rt::own_mount_namespace());
    stick.emplace(rt::Stick::exfat, t.root() / "stick.img", t.work());
    if (!stick->why_not().empty()) RT_SKIP(mount) << stick->why_not();
    program = rt::command;
  }
  rt::write_files(folder, row.before);
  if (row.unreadable) {
    for (const auto& [name, text] : row.before) ASSERT_EQ(chown((folder / name).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0333), 0);
    program = rt::as_user(t, program, 65534);
  }
  const char* hold = row.unreadable ? "unlink" : "link,rename,renameat,renameat2";
  // A leak checker cannot end its run under a tracer.
  const rt::fs::path log = t.root() / "first.strace";
  std::vector<std::string> first_words = {"env",
                                          "ASAN_OPTIONS=detect_leaks=0",
                                          "strace",
                                          "-o",
                                          log.string(),
                                          "-e",
                                          std::string("trace=") + hold,
                                          "-e",
                                          std::string("inject=") + hold + ":delay_enter=700000:when=1"};
  first_words.insert(first_words.end(), program.begin(), program.end());
  std::vector<std::string> second_words = {"env", "-C", t.work().string()};
  second_words.insert(second_words.end(), program.begin(), program.end());
  if (row.second_args) second_words.push_back(row.second_args);

  const int first = rt::start(t, row.first_answers, first_words);
  // The second starts once the first is held at its first rename, with the
  // lock, where it can be had, in hand.
  ASSERT_TRUE(wait_for_text(log, "01-01.txt"));
  // Where no lock keeps the second out, the first's tracer is stopped until
  // the second has ended, however slowly the machine starts it.
  if (row.unreadable) kill(first, SIGSTOP);
  const rt::Outcome two = rt::finish(other, rt::start(other, row.second_answers, second_words));
  if (row.unreadable) kill(first, SIGCONT);
  const rt::Outcome one = rt::finish(t, first);
  if (row.unreadable) chmod(folder.c_str(), 0755);
  Files after = rt::read_folder(t.work());
  bindfs.reset();
  stick.reset();

  after.erase(".info");  // the forward runs write one
  EXPECT_EQ(after, row.after);
  EXPECT_EQ(one.status, row.first_status) << one.err;
  EXPECT_EQ(one.err, rt::cp949(row.first_err));
  EXPECT_EQ(two.status, row.second_status) << two.err;
  EXPECT_EQ(without_wait_line(two.err), rt::cp949(row.second_err));
}

INSTANTIATE_TEST_SUITE_P(Rows, TwoRunsAtOnce, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& i) { return i.param.name; });

}  // namespace

namespace {

// Another program that holds the folder's lock (flock -x . sleep 60) for
// `hold_ms`, from a child of its own; the lock is held once this returns.
struct Holder {
  int pid = -1;
  // Lets go of the lock at once.
  void release() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  Holder(const rt::fs::path& folder, int hold_ms) {
    int ready[2];
    if (pipe(ready) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(2);
      usleep(static_cast<useconds_t>(hold_ms) * 1000);
      _exit(0);
    }
    char c;
    if (read(ready[0], &c, 1) != 1) std::abort();
    close(ready[0]);
    close(ready[1]);
  }
  ~Holder() { release(); }
};

// A run while another program holds the folder's lock: it waits for the
// lock, says so after a second, and where it does not get it in time
// changes nothing and writes no .info; the dry run and -c take no lock and
// do not wait.
TEST(FolderHeldByAnotherProgram, IsWaitedForUpToTheBound) {
  if (rt::under_wine()) RT_SKIP(windows) << "the folder's lock is the Linux program's";
  const std::string waiting = "renumber: 이 폴더를 쥐고 있는 다른 프로그램을 기다립니다 (최대 ";
  const std::string given_up = "renumber: 'work': 다른 프로그램이 이 폴더를 ";
  const Files before = {{"01-01.txt", "a"}, {"01-02.txt", "b"}};
  const Files renamed = {{".1.in", "a"}, {".2.in", "b"}, {".info", rt::summary(2)}};
  const struct {
    const char* name;
    const char* wait_ms;  // the bound, through the seam; nullptr: the program's own
    bool let_go;          // the holder lets go once the run says it waits
    const char* option;
    int status;
    std::string err;  // UTF-8
    Files after;
  } rows[] = {
      {"given_up", "300", false, nullptr, 2, given_up + "1초 동안 놓지 않아 아무것도 바꾸지 않았습니다\n",
       before},
      {"given_up_after_saying_so", "1500", false, nullptr, 2,
       waiting + "2초)\n" + given_up + "2초 동안 놓지 않아 아무것도 바꾸지 않았습니다\n", before},
      {"let_go_within_the_bound", nullptr, true, nullptr, 0, waiting + "30초)\n", renamed},
      {"dry_run", nullptr, false, "-nq", 0, "", before},
      {"check", nullptr, false, "-c", 1, "", before},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rt::TempDir t;
    rt::write_files(t.work(), before);
    std::vector<std::string> words = {"env"};
    if (row.wait_ms) words.push_back(std::string("RENUMBER_TEST_LOCK_WAIT_MS=") + row.wait_ms);
    words.push_back(row.wait_ms ? RENUMBER_LINK_PATH_CMD : rt::command.back());
    if (row.option) words.push_back(row.option);
    Holder holder(t.work(), 60000);
    const int pid = rt::start(t, "1 2 1 1 2", words);
    if (row.let_go) {
      EXPECT_TRUE(wait_for_text(t.root() / "stderr", rt::cp949(waiting)));
      holder.release();
    }
    const rt::Outcome r = rt::finish(t, pid);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_EQ(r.err, rt::cp949(row.err));
    EXPECT_EQ(rt::read_folder(t.work()), row.after);
  }
}

// Where no lock can be had (flock refused, as NFS may; a normal user in a
// folder that user cannot read), the kernel's rename and the link fallback
// go on, as no name of a file that has two is dropped: a rename cut in two
// is left as it is, and said so. A look and a plain rename would let another
// run slip in between: that run is refused, and nothing changed.
TEST(FolderThatCannotBeLocked, DropsNoNameOfAFileWithTwo) {
  if (rt::under_wine()) RT_SKIP(windows) << "the folder's lock is the Linux program's";
  const std::string cut =
      "renumber: 01-01.txt -> .1.in: 반쯤 바뀐 이름입니다. 이 폴더를 잠글 수 없어 마치지 않았습니다\n";
  const Files plain = {{"01-01.txt", "a"}, {"01-02.txt", "b"}};
  const struct {
    const char* name;
    const char* how;  // the seam's setting, or "unreadable": a user in a 0333 folder
    bool half_done;   // 01-01.txt and .1.in one file
    int status;
    std::string err;
    Files after;
  } rows[] = {
      {"link_path_flock_ENOLCK",
       "RENUMBER_TEST_FLOCK_ERRNO=37",
       false,
       0,
       "",
       {{".1.in", "a"}, {".2.in", "b"}, {".info", rt::summary(2)}}},
      {"look_path_flock_ENOLCK", "RENUMBER_TEST_NO_LINKS=1", false, 2,
       "renumber: 01-01.txt -> .1.in: 이 폴더를 잠글 수 없고, 이 파일 시스템에는 있는 이름을 거절하는 이름 "
       "바꾸기가 "
       "없어 바꾸지 않았습니다\n",
       plain},
      {"link_path_half_done_flock_EBADF",
       "RENUMBER_TEST_FLOCK_ERRNO=9",
       true,
       1,
       cut,
       {{"01-01.txt", "a"}, {".1.in", "a"}, {".2.in", "b"}, {".info", rt::summary(2)}}},
      {"kernel_path_half_done_unreadable",
       "unreadable",
       true,
       1,
       cut,
       {{"01-01.txt", "a"}, {".1.in", "a"}, {".2.in", "b"}, {".info", rt::summary(2)}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const bool unreadable = std::string(row.how) == "unreadable";
    // Only root can hand the folder to another user; the other rows run for anyone.
    if (unreadable && geteuid() != 0) continue;
    rt::TempDir t;
    rt::write_files(t.work(), plain);
    if (row.half_done) rt::fs::create_hard_link(t.work() / "01-01.txt", t.work() / ".1.in");
    std::vector<std::string> words;
    if (unreadable) {
      for (const auto& [name, text] : rt::read_folder(t.work()))
        ASSERT_EQ(chown((t.work() / name).c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown(t.work().c_str(), 65534, 65534), 0);
      ASSERT_EQ(chmod(t.work().c_str(), 0333), 0);
      words = rt::as_user(t, rt::command, 65534);
    } else {
      words = {"env", row.how, "RENUMBER_TEST_LOCK_WAIT_MS=0", RENUMBER_LINK_PATH_CMD};
    }
    if (row.how == std::string("RENUMBER_TEST_NO_LINKS=1"))
      words.insert(words.begin() + 2, "RENUMBER_TEST_FLOCK_ERRNO=37");
    const rt::Outcome r = rt::finish(t, rt::start(t, "1 2 1 1 2", words));
    if (unreadable) chmod(t.work().c_str(), 0755);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_EQ(r.err, rt::cp949(row.err));
    EXPECT_EQ(rt::read_folder(t.work()), row.after);
  }
}

}  // namespace
