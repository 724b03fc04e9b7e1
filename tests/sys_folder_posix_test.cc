// The no-replace rename down each of its paths: renameat2 itself, link and
// unlink where renameat2 flags are not understood, check and rename where
// the filesystem has no hard links; each refusal that leads from one to the
// next, and each that stops there, has rows of its own.
// Beside it the listing and the summary's way onto disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "sys_folder.h"
#include "sys_posix.h"
#include "sys_posix_fixture.h"
#include "text_io.h"

namespace {

// The budget for waits on held files, which the POSIX seam never spends.
renumber::sys::HeldWaits no_waits;

namespace posix = renumber::sys::posix;
using renumber::sys::Fail;
using seam_test::InFolder;

int exclusive_einval(const char*, const char*) {
  errno = EINVAL;
  return -1;
}
int unlink_busy_source(const char* p) {
  if (std::strcmp(p, "from") == 0) {
    errno = EBUSY;
    return -1;
  }
  return ::unlink(p);
}

// How a rename gets to the call that does it: the kernel's no-replace rename
// as it is, or refused with `exclusive_errno` (or missing) so that link and
// unlink take over, and link refused with `link_errno` too, which leaves a
// look and a plain rename.
struct Route {
  const char* name;
  int exclusive_errno;  // 0: the real call; -1: the system has none
  int link_errno;       // 0: the real call
  // Whether the kernel's hard-link protection explains link's EPERM: on,
  // for another user's source that the user may not read and write.
  bool protected_source = false;
  Fail refused = Fail::none;  // what a rename onto nothing ends with, under the folder's lock
  // Whether the route ends in a look and a plain rename, which a run that
  // cannot lock the folder does not do.
  bool looks = false;
};

int exclusive_errno, link_errno;
int exclusive_refused(const char*, const char*) {
  errno = exclusive_errno;
  return -1;
}
// As the kernel's link() does, a missing source and a taken target are told
// before the refusal.
int link_refused(const char* from, const char* to) {
  struct stat st;
  if (::lstat(from, &st) != 0) return -1;
  errno = ::lstat(to, &st) == 0 ? EEXIST : link_errno;
  return -1;
}

// The hard-link protection as the tests set it: the sysctl, the user, the
// owner every file is reported with, and whether the user may read and
// write the source.
int protection, owner;
uid_t user;
bool may_read_write;
int protection_is() { return protection; }
uid_t user_is() { return user; }
int lstat_owned(const char* p, struct stat* st) {
  int r = ::lstat(p, st);
  if (r == 0) st->st_uid = static_cast<uid_t>(owner);
  return r;
}
int access_is(int, const char*, int, int) {
  if (may_read_write) return 0;
  errno = EACCES;
  return -1;
}
// Root's powers as /proc tells them: `caps` in effect, in the first user
// namespace.
unsigned long long caps;
std::string proc_is(const char* path) {
  if (std::strcmp(path, "/proc/self/status") == 0) {
    char line[64];
    std::snprintf(line, sizeof line, "Name:\tx\nCapEff:\t%016llx\n", caps);
    return line;
  }
  if (std::strcmp(path, "/proc/self/uid_map") == 0) return "         0          0 4294967295\n";
  return "65534\n";
}
constexpr unsigned long long kCapFowner = 1ULL << 3;

void protect(int sysctl, uid_t as, bool read_write, unsigned long long powers = ~0ULL) {
  protection = sysctl;
  owner = 777;
  user = as;
  may_read_write = read_write;
  caps = powers;
  posix::calls.protected_hardlinks = protection_is;
  posix::calls.geteuid = user_is;
  posix::calls.lstat = lstat_owned;
  posix::calls.faccessat = access_is;
  posix::calls.read_system_file = proc_is;
}

const Route kRoutes[] = {
    {"renameat2", 0, 0},
    {"link_after_EINVAL", EINVAL, 0},
    {"link_after_ENOSYS", ENOSYS, 0},
    {"link_after_EOPNOTSUPP", EOPNOTSUPP, 0},
    {"link_without_renameat2", -1, 0},
    {"look_after_link_EPERM", EINVAL, EPERM, false, Fail::none, true},
    {"look_after_link_EOPNOTSUPP", EINVAL, EOPNOTSUPP, false, Fail::none, true},
    {"look_after_link_ENOSYS", EINVAL, ENOSYS, false, Fail::none, true},
    // A link refused for this one file says nothing of the filesystem: the
    // look and the plain rename go on, under the lock, for this file alone.
    {"look_after_link_EPERM_of_the_protection", EINVAL, EPERM, true, Fail::none, true},
    {"refused_after_link_EMLINK", EINVAL, EMLINK, false, Fail::too_many_links},
};

// What stands under the target's name before the rename.
enum class Target { none, file, dangling_symlink, folder, same_file };

struct Row {
  Route route;
  const char* name;
  bool source;  // whether "from" exists
  Target target;
  Fail fail;
  bool locked;  // whether this run holds the folder's lock
};

// Unique for each row, as gtest names and CTest names must be.
std::string row_name(const Row& r) {
  return std::string(r.route.name) + "_" + r.name + (r.locked ? "" : "_unlocked");
}

void PrintTo(const Row& r, std::ostream* os) { *os << row_name(r); }

class NoReplace : public InFolder, public testing::WithParamInterface<Row> {};

// What stands under `name`: a file with its content, a folder, a symlink.
std::string entry(const char* name) {
  std::error_code ec;
  auto st = rt::fs::symlink_status(name, ec);
  if (ec || st.type() == rt::fs::file_type::not_found) return "nothing";
  if (st.type() == rt::fs::file_type::symlink) return "symlink to " + rt::fs::read_symlink(name).string();
  if (st.type() == rt::fs::file_type::directory) return "folder";
  return "file " + rt::read_file(name);
}

TEST_P(NoReplace, RenamesOnlyOntoNothing) {
  const Row& r = GetParam();
  exclusive_errno = r.route.exclusive_errno;
  link_errno = r.route.link_errno;
  if (exclusive_errno == -1) posix::calls.rename_exclusive = nullptr;
  if (exclusive_errno > 0) posix::calls.rename_exclusive = exclusive_refused;
  if (link_errno) posix::calls.link = link_refused;
  if (r.route.protected_source) protect(1, 4242, false);
  if (r.locked) {
    ASSERT_EQ(renumber::sys::lock_folder({}), renumber::sys::FolderLock::held);
  }
  if (r.source) rt::write_files(".", {{"from", "a"}});
  switch (r.target) {
    case Target::none:
      break;
    case Target::file:
      rt::write_files(".", {{"to", "b"}});
      break;
    case Target::dangling_symlink:
      rt::fs::create_symlink("nowhere", "to");
      break;
    case Target::folder:
      rt::fs::create_directory("to");
      break;
    case Target::same_file:
      rt::fs::create_hard_link("from", "to");
      break;
  }
  const std::string from_before = entry("from"), to_before = entry("to");
  EXPECT_EQ(renumber::sys::rename_noreplace("from", "to", no_waits).fail, r.fail);
  if (r.fail == Fail::none) {
    // Moved, or a rename cut in two finished: the file under the new name only.
    EXPECT_EQ(entry("from"), "nothing");
    EXPECT_EQ(entry("to"), "file a");
  } else {
    EXPECT_EQ(entry("from"), from_before);
    EXPECT_EQ(entry("to"), to_before);
  }
}

// Each route with the folder's lock and without: without it, a name of a
// file that has two is never dropped, and no look and plain rename is done.
std::vector<Row> rows() {
  std::vector<Row> v;
  for (const Route& route : kRoutes)
    for (bool locked : {true, false}) {
      const Fail moved = !locked && route.looks ? Fail::needs_lock : route.refused;
      v.push_back({route, "moves", true, Target::none, moved, locked});
      v.push_back({route, "keeps_an_existing_file", true, Target::file, Fail::exists, locked});
      v.push_back({route, "keeps_a_dangling_symlink", true, Target::dangling_symlink, Fail::exists, locked});
      v.push_back({route, "keeps_a_folder", true, Target::folder, Fail::exists, locked});
      v.push_back({route, "missing_source_beside_a_target", false, Target::file, Fail::missing, locked});
      v.push_back({route, "missing_source_alone", false, Target::none, Fail::missing, locked});
      // A rename cut in two between its link and its unlink, or a link that
      // an NFS server made and then answered with EEXIST.
      v.push_back({route, "finishes_a_half_done_rename", true, Target::same_file,
                   locked ? Fail::none : Fail::cut_in_two, locked});
    }
  return v;
}

INSTANTIATE_TEST_SUITE_P(EachRoute, NoReplace, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& i) { return row_name(i.param); });

TEST_F(InFolder, LinkIsUndoneWhenTheSourceCannotBeUnlinked) {
  posix::calls.rename_exclusive = exclusive_einval;
  posix::calls.unlink = unlink_busy_source;
  rt::write_files(".", {{"from", "a"}});
  renumber::sys::Result r = renumber::sys::rename_noreplace("from", "to", no_waits);
  EXPECT_EQ(r.fail, Fail::busy);
  EXPECT_EQ(r.code, EBUSY);
  EXPECT_EQ(rt::read_folder("."), (rt::Files{{"from", "a"}}));
}

// A half-done rename that cannot drop its old name is not finished, on every
// route: the run must not count the file as moved while it has both names.
TEST_F(InFolder, HalfDoneRenameWhoseOldNameCannotGoIsRefused) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    afresh();
    ASSERT_EQ(renumber::sys::lock_folder({}), renumber::sys::FolderLock::held);
    exclusive_errno = route.exclusive_errno;
    link_errno = route.link_errno;
    if (exclusive_errno == -1) posix::calls.rename_exclusive = nullptr;
    if (exclusive_errno > 0) posix::calls.rename_exclusive = exclusive_refused;
    if (link_errno) posix::calls.link = link_refused;
    if (route.protected_source) protect(1, 4242, false);
    posix::calls.unlink = unlink_busy_source;
    rt::write_files(".", {{"from", "a"}});
    rt::fs::create_hard_link("from", "to");
    EXPECT_EQ(renumber::sys::rename_noreplace("from", "to", no_waits).fail, Fail::busy);
    EXPECT_EQ(rt::read_folder("."), (rt::Files{{"from", "a"}, {"to", "a"}}));
    ::unlink("from");
    ::unlink("to");
  }
}

// Where the link could not be undone, the result says that the file is
// under both names, and the line says so beside them.
TEST_F(InFolder, LinkThatCannotBeUndoneIsSaid) {
  posix::calls.rename_exclusive = exclusive_einval;
  posix::calls.unlink = [](const char*) {
    errno = EPERM;
    return -1;
  };
  rt::write_files(".", {{"from", "a"}});
  const renumber::sys::Result r = renumber::sys::rename_noreplace("from", "to", no_waits);
  EXPECT_EQ(r.fail, Fail::denied);
  EXPECT_TRUE(r.both_names);
  EXPECT_EQ(renumber::describe(r, renumber::TextForm{renumber::Language::korean, renumber::Encoding::utf8}),
            "권한이 없습니다, 파일이 두 이름으로 모두 남았습니다");
}

// An immutable source: link() refuses it, and so would the rename; the
// check and the plain rename are not tried.
TEST_F(InFolder, LinkEPERMOfAnImmutableSourceIsItsOwn) {
  if (geteuid() != 0) RT_SKIP(root) << "needs root, to make a file immutable";
  rt::write_files(".", {{"from", "a"}});
  if (std::system("chattr +i from 2>/dev/null") != 0)
    RT_SKIP(mount) << "the filesystem has no immutable flag";
  static int renames;
  renames = 0;
  posix::calls.rename_exclusive = exclusive_einval;
  posix::calls.rename = [](const char* a, const char* b) {
    ++renames;
    return ::rename(a, b);
  };
  const Fail fail = renumber::sys::rename_noreplace("from", "to", no_waits).fail;
  std::system("chattr -i from");
  EXPECT_EQ(fail, Fail::denied);
  EXPECT_EQ(renames, 0);
}

// link() said EPERM: under the folder's lock the file is renamed by a look
// and a plain rename all the same, as exFAT refuses every link with EPERM.
// Only an EPERM that the kernel's hard-link protection does not explain
// (every part of its rule) teaches the run that the filesystem has no links,
// so that it asks no more: the next file is not linked.
TEST_F(InFolder, LinkEPERMTeachesNoLinksWhereNoLookExplainsIt) {
  const struct {
    const char* name;
    int sysctl;
    uid_t user;  // the files are owned by 777
    bool fifo;
    mode_t mode;
    bool read_write;
    bool learned;                     // the filesystem has no links
    unsigned long long caps = ~0ULL;  // root's, in effect
  } rows[] = {
      {"protection_off", 0, 4242, false, 0600, false, true},
      {"root", 1, 0, false, 0600, false, true},
      {"root_without_CAP_FOWNER", 1, 0, false, 0600, false, false, ~kCapFowner},
      {"owner", 1, 777, false, 0600, false, true},
      {"source_the_user_may_read_and_write", 1, 4242, false, 0666, true, true},
      {"source_the_user_may_not_write", 1, 4242, false, 0644, false, false},
      {"set_user_id", 1, 4242, false, 04666, true, false},
      {"set_group_id_and_group_execute", 1, 4242, false, 02676, true, false},
      // Without group execute, set-group-ID marks mandatory locking only.
      {"set_group_id_alone", 1, 4242, false, 02666, true, true},
      // A link of anything but a regular file may be refused for itself.
      {"not_a_regular_file", 0, 4242, true, 0666, true, false},
  };
  static int links;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    afresh();
    ASSERT_EQ(renumber::sys::lock_folder({}), renumber::sys::FolderLock::held);
    posix::calls.rename_exclusive = exclusive_einval;
    link_errno = EPERM;
    links = 0;
    posix::calls.link = [](const char* from, const char* to) {
      ++links;
      return link_refused(from, to);
    };
    protect(row.sysctl, row.user, row.read_write, row.caps);
    if (row.fifo)
      ASSERT_EQ(mkfifo("from", 0666), 0);
    else
      rt::write_files(".", {{"from", "a"}});
    rt::write_files(".", {{"next", "b"}});
    ASSERT_EQ(chmod("from", row.mode), 0);
    EXPECT_EQ(renumber::sys::rename_noreplace("from", "to", no_waits).fail, Fail::none);
    EXPECT_EQ(posix::learned.no_links, row.learned);
    EXPECT_EQ(renumber::sys::rename_noreplace("next", "next_to", no_waits).fail, Fail::none);
    EXPECT_EQ(links, row.learned ? 1 : 2);
    EXPECT_EQ(access("from", F_OK), -1);
    EXPECT_EQ(access("to", F_OK), 0);
    for (const char* name : {"to", "next_to"}) unlink(name);
  }
}

// Another program can take the source between this run's link and its
// unlink: a user, or a run that cannot lock the folder, as this one may not
// either. The file stands under this run's new name, and perhaps under one
// that the other gave it; the new name stays, lock or no lock, and the run
// says what happened.
TEST_F(InFolder, SourceGoneBeforeItsUnlinkKeepsTheNewName) {
  static const char* elsewhere;
  const struct {
    const char* name;
    const char* other;  // a name the file gets meanwhile
  } rows[] = {{"removed", nullptr}, {"renamed_elsewhere", ".2.in"}};
  for (const auto& row : rows)
    for (bool locked : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (locked ? "" : "_unlocked"));
      afresh();
      if (locked) {
        ASSERT_EQ(renumber::sys::lock_folder({}), renumber::sys::FolderLock::held);
      }
      posix::calls.rename_exclusive = exclusive_einval;
      elsewhere = row.other;
      posix::calls.unlink = [](const char* p) {
        if (std::strcmp(p, "from") != 0) return ::unlink(p);
        if (elsewhere) ::link("from", elsewhere);
        ::unlink("from");
        errno = ENOENT;
        return -1;
      };
      rt::write_files(".", {{"from", "a"}});
      const renumber::sys::Result r = renumber::sys::rename_noreplace("from", "to", no_waits);
      EXPECT_EQ(r.fail, Fail::source_went);
      EXPECT_FALSE(r.both_names);
      rt::Files want = {{"to", "a"}};
      if (row.other) want[row.other] = "a";
      EXPECT_EQ(rt::read_folder("."), want);
      for (const char* name : {"to", ".2.in"}) ::unlink(name);
    }
}

// The folder's lock is tried without blocking, every 10 ms at first and
// then less often, up to every 200 ms, until it is had or the bound is
// spent; a second into the wait the run is told once. No lock is to be had
// where the folder cannot be opened or flock is refused: the descriptor is
// not kept then.
TEST_F(InFolder, LockIsTriedUntilHadOrTheWaitIsOver) {
  using renumber::sys::FolderLock;
  static int busy_tries, flock_errno, open_errno, opened, closed;
  static std::vector<int> sleeps;
  const struct {
    const char* name;
    int busy_tries;       // EWOULDBLOCK before it is had; -1: for ever
    int flock_errno = 0;  // once it is not busy, flock fails with this
    int open_errno = 0;
    FolderLock got = FolderLock::held;
    std::vector<int> sleeps = {};  // empty: not looked at, only their sum and longest
    bool said = false;
  } rows[] = {
      {"free", 0},
      {"let_go_in_a_moment", 3, 0, 0, FolderLock::held, {10, 20, 40}},
      {"let_go_at_a_second", 9, 0, 0, FolderLock::held, {10, 20, 40, 80, 160, 200, 200, 200, 200}},
      {"let_go_after_a_second",
       10,
       0,
       0,
       FolderLock::held,
       {10, 20, 40, 80, 160, 200, 200, 200, 200, 200},
       true},
      {"held_for_the_whole_wait", -1, 0, 0, FolderLock::held_by_another, {}, true},
      {"a_try_cut_short_by_a_signal", 1, EINTR, 0, FolderLock::held},
      {"flock_refused_ENOLCK", 0, ENOLCK, 0, FolderLock::cannot_be_had},
      {"flock_refused_EBADF", 0, EBADF, 0, FolderLock::cannot_be_had},
      {"folder_cannot_be_read", 0, 0, EACCES, FolderLock::cannot_be_had},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    afresh();
    busy_tries = row.busy_tries;
    flock_errno = row.flock_errno;
    open_errno = row.open_errno;
    opened = closed = 0;
    sleeps.clear();
    posix::calls.open = [](const char* name, int flags, mode_t mode) {
      if (open_errno) return errno = open_errno, -1;
      ++opened;
      return ::open(name, flags, mode);
    };
    posix::calls.close = [](int fd) {
      ++closed;
      return ::close(fd);
    };
    posix::calls.flock = [](int fd, int op) {
      if (busy_tries != 0) {
        if (busy_tries > 0) --busy_tries;
        return errno = EWOULDBLOCK, -1;
      }
      if (flock_errno) {
        const int err = flock_errno;
        if (err == EINTR) flock_errno = 0;
        return errno = err, -1;
      }
      return ::flock(fd, op);
    };
    posix::calls.sleep_ms = [](int ms) { sleeps.push_back(ms); };
    int said = 0;
    EXPECT_EQ(renumber::sys::lock_folder([&said] { ++said; }), row.got);
    EXPECT_EQ(said, row.said ? 1 : 0);
    if (!row.sleeps.empty()) {
      EXPECT_EQ(sleeps, row.sleeps);
    }
    int waited = 0, longest = 0;
    for (int ms : sleeps) waited += ms, longest = std::max(longest, ms);
    EXPECT_LE(longest, 200);
    if (row.got == FolderLock::held_by_another) {
      EXPECT_GE(waited, 30000);
      EXPECT_LT(waited, 30000 + 200);
    }
    // The descriptor is kept only while the lock is held.
    EXPECT_EQ(opened - closed, row.got == FolderLock::held ? 1 : 0);
    renumber::sys::unlock_folder();
    EXPECT_EQ(opened, closed);
  }
}

// The lock is the kernel's flock of the folder: another process that holds
// it keeps the run out until it lets go, and the run's keeps the other out
// until the run lets go.
TEST_F(InFolder, LockIsTheFoldersFlock) {
  using renumber::sys::FolderLock;
  posix::calls.lock_wait_ms = 50;
  const auto other_may_lock = [] {
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
      _exit(flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  ASSERT_EQ(renumber::sys::lock_folder({}), FolderLock::held);
  EXPECT_FALSE(other_may_lock());
  renumber::sys::unlock_folder();
  EXPECT_TRUE(other_may_lock());

  const int held = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  EXPECT_EQ(renumber::sys::lock_folder({}), FolderLock::held_by_another);
  close(held);
  EXPECT_EQ(renumber::sys::lock_folder({}), FolderLock::held);
}

// What the run learns of its folder it asks once: the kernel's rename that
// refused its flag, a link refused for the filesystem, the hard-link
// setting and the user. Each later file costs only the calls of its path:
// link and unlink, or a look and a rename.
TEST_F(InFolder, EachRefusalIsLearnedOncePerRun) {
  static std::map<std::string, int> calls_made;
  const struct {
    const char* name;
    int link_errno;                    // 0: the real link
    std::map<std::string, int> calls;  // for 10 files
  } rows[] = {
      {"link_path", 0, {{"rename_exclusive", 1}, {"link", 10}, {"unlink", 10}, {"lstat", 0}, {"rename", 0}}},
      {"look_path_after_EPERM",
       EPERM,
       {{"rename_exclusive", 1}, {"link", 1}, {"unlink", 0}, {"lstat", 11}, {"rename", 10}}},
      {"look_path_after_EOPNOTSUPP",
       EOPNOTSUPP,
       {{"rename_exclusive", 1}, {"link", 1}, {"unlink", 0}, {"lstat", 10}, {"rename", 10}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    afresh();
    ASSERT_EQ(renumber::sys::lock_folder({}), renumber::sys::FolderLock::held);
    calls_made.clear();
    link_errno = row.link_errno;
    posix::calls.rename_exclusive = [](const char*, const char*) {
      ++calls_made["rename_exclusive"];
      return errno = EINVAL, -1;
    };
    if (row.link_errno)
      posix::calls.link = [](const char* from, const char* to) {
        ++calls_made["link"];
        return link_refused(from, to);
      };
    else
      posix::calls.link = [](const char* from, const char* to) {
        ++calls_made["link"];
        return ::link(from, to);
      };
    posix::calls.unlink = [](const char* p) {
      ++calls_made["unlink"];
      return ::unlink(p);
    };
    posix::calls.lstat = [](const char* p, struct stat* st) {
      ++calls_made["lstat"];
      return ::lstat(p, st);
    };
    posix::calls.rename = [](const char* from, const char* to) {
      ++calls_made["rename"];
      return ::rename(from, to);
    };
    posix::calls.protected_hardlinks = [] {
      ++calls_made["protected_hardlinks"];
      return 1;
    };
    posix::calls.geteuid = [] {
      ++calls_made["geteuid"];
      return ::geteuid();
    };
    for (int i = 0; i < 10; ++i) rt::write_files(".", {{"from" + std::to_string(i), "a"}});
    for (int i = 0; i < 10; ++i) {
      const std::string from = "from" + std::to_string(i), to = "to" + std::to_string(i);
      EXPECT_EQ(renumber::sys::rename_noreplace(from.c_str(), to.c_str(), no_waits).fail, Fail::none);
    }
    std::map<std::string, int> want = row.calls;
    // The hard-link setting and the user, once, where an EPERM is to be read.
    want["protected_hardlinks"] = want["geteuid"] = row.link_errno == EPERM ? 1 : 0;
    for (auto& [call, count] : want) EXPECT_EQ(calls_made[call], count) << call;
    for (int i = 0; i < 10; ++i) ::unlink(("to" + std::to_string(i)).c_str());
  }
}

// A listing that breaks off half way is a failure, whatever it passed on.
TEST_F(InFolder, ListingThatBreaksOffFails) {
  rt::write_files(".", {{"01-01.txt", "a"}, {"01-02.txt", "b"}});
  static int entries;
  entries = 0;
  posix::calls.readdir = [](DIR* d) -> dirent* {
    if (++entries <= 2) return ::readdir(d);
    errno = EIO;
    return nullptr;
  };
  int seen = 0;
  EXPECT_FALSE(renumber::sys::list_folder([&](const renumber::sys::ListedEntry&) { ++seen; }));
  EXPECT_EQ(seen, 2);
  posix::calls.readdir = ::readdir;
  seen = 0;
  EXPECT_TRUE(renumber::sys::list_folder([&](const renumber::sys::ListedEntry&) { ++seen; }));
  EXPECT_EQ(seen, 4);  // with . and ..
}

// Each entry comes with its type: the listing's own where it gives one,
// else one lstat per entry, and the same either way.
TEST_F(InFolder, ListingTellsEachEntrysType) {
  using renumber::sys::EntryType;
  rt::write_files(".", {{"file", "a"}, {"folder", "<dir>"}});
  ASSERT_EQ(::symlink("nowhere", "link"), 0);
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  const std::map<std::string, EntryType> want = {{".", EntryType::folder},     {"..", EntryType::folder},
                                                 {"file", EntryType::file},    {"folder", EntryType::folder},
                                                 {"link", EntryType::symlink}, {"fifo", EntryType::other}};
  static int lstats;
  posix::calls.lstat = [](const char* p, struct stat* st) {
    ++lstats;
    return ::lstat(p, st);
  };
  for (bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "types listed" : "DT_UNKNOWN");
    if (!typed)
      posix::calls.readdir = [](DIR* d) -> dirent* {
        dirent* e = ::readdir(d);
        if (e) e->d_type = DT_UNKNOWN;
        return e;
      };
    lstats = 0;
    std::map<std::string, EntryType> got;
    EXPECT_TRUE(renumber::sys::list_folder(
        [&](const renumber::sys::ListedEntry& e) { got[std::string(e.name)] = e.type; }));
    EXPECT_EQ(got, want);
    if (!typed) {
      EXPECT_EQ(lstats, 6);
    }
  }
}

// The new .info survives a crash only once the folder that names it is on
// disk too: the file is synced before the rename, the folder after it.
TEST_F(InFolder, FolderIsSyncedOnceTheSummaryIsInPlace) {
  static std::vector<std::string> synced;  // each fsync, and what .info held then
  synced.clear();
  posix::calls.fsync = [](int fd) {
    struct stat st;
    fstat(fd, &st);
    synced.push_back((S_ISDIR(st.st_mode) ? "folder, .info: " : "file, .info: ") + rt::read_file(".info"));
    return ::fsync(fd);
  };
  rt::write_files(".", {{".info", "9\n2000\n"}});
  ASSERT_TRUE(renumber::sys::replace_text_file(".info", "3\n2000\n", no_waits).ok());
  EXPECT_EQ(synced, (std::vector<std::string>{"file, .info: 9\n2000\n", "folder, .info: 3\n2000\n"}));
}

// A filesystem that cannot sync a folder says so with one of a few errors:
// the summary in place is then written all the same. Any other error of the
// folder's sync is a failure, with the new .info in place.
TEST_F(InFolder, FolderThatCannotBeSyncedIsNoFailure) {
  static int folder_errno;
  posix::calls.fsync = [](int fd) {
    struct stat st;
    fstat(fd, &st);
    if (!S_ISDIR(st.st_mode)) return ::fsync(fd);
    errno = folder_errno;
    return -1;
  };
  const struct {
    int err;
    Fail fail;
  } rows[] = {{EINVAL, Fail::none},
              {ENOTSUP, Fail::none},
              {EOPNOTSUPP, Fail::none},
              {ENOSYS, Fail::none},
              {EIO, Fail::io}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::strerror(row.err));
    folder_errno = row.err;
    rt::write_files(".", {{".info", "9\n2000\n"}});
    EXPECT_EQ(renumber::sys::replace_text_file(".info", "3\n2000\n", no_waits).fail, row.fail);
    EXPECT_EQ(rt::read_folder("."), (rt::Files{{".info", "3\n2000\n"}}));
  }
}

// The summary keeps the old one's permissions, and the filesystem is asked
// for them only where the new file lacks them: FAT through FUSE keeps no
// modes and refuses every change (ENOSYS), bindfs --chmod-deny refuses it
// (EPERM). Where it is refused so, the new summary is put in place all the
// same, unless it would let anyone do what the old one did not. A failure
// never names a temporary file that is gone as one that stays.
TEST_F(InFolder, SummaryModeIsAskedForOnlyWhereItDiffers) {
  static int fchmod_errno;
  static int fchmods;
  posix::calls.fchmod = [](int fd, mode_t mode) {
    ++fchmods;
    if (fchmod_errno == 0) return ::fchmod(fd, mode);
    errno = fchmod_errno;
    return -1;
  };
  const struct Row {
    const char* name;
    mode_t old_mode;
    int fchmod_errno;
    int fchmods;
    Fail fail;
    mode_t new_mode;  // of the .info that stands after
  } rows[] = {
      {"same_mode_is_not_asked_for", 0644, ENOSYS, 0, Fail::none, 0644},
      {"other_mode_is_set", 0604, 0, 1, Fail::none, 0604},
      {"no_modes_kept", 0664, ENOSYS, 1, Fail::none, 0644},
      {"no_modes_kept_enotsup", 0664, ENOTSUP, 1, Fail::none, 0644},
      {"no_mode_may_be_set", 0664, EPERM, 1, Fail::none, 0644},
      // 0644 would let others read what they could not.
      {"refused_where_the_new_file_would_be_wider", 0600, ENOSYS, 1, Fail::other, 0600},
      {"other_refusal", 0604, EIO, 1, Fail::io, 0604},
  };
  const mode_t umask_was = umask(022);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fchmod_errno = row.fchmod_errno;
    fchmods = 0;
    rt::write_files(".", {{".info", "9\n2000\n"}});
    ASSERT_EQ(chmod(".info", row.old_mode), 0);
    const renumber::sys::Result r = renumber::sys::replace_text_file(".info", "3\n2000\n", no_waits);
    EXPECT_EQ(r.fail, row.fail);
    EXPECT_TRUE(r.temp_file.empty() || r.temp_file_removed) << r.temp_file;
    EXPECT_EQ(fchmods, row.fchmods);
    EXPECT_EQ(rt::read_folder("."),
              (rt::Files{{".info", row.fail == Fail::none ? "3\n2000\n" : "9\n2000\n"}}));
    struct stat st;
    ASSERT_EQ(stat(".info", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, row.new_mode);
  }
  umask(umask_was);
}

// Every call that the summary's temporary file makes goes through the seam:
// each failing in turn fails the summary, keeps the old one whole and
// leaves no temporary file, except the unlink that would remove it, whose
// file is then named.
bool is_temp(const char* name) { return std::string_view(name).find(".tmp") != std::string_view::npos; }

TEST_F(InFolder, TempFileCallsGoThroughTheSeam) {
  static std::string failing;
  posix::calls.open = [](const char* name, int flags, mode_t mode) {
    if (failing == "open" && is_temp(name)) return errno = EIO, -1;
    return ::open(name, flags, mode);
  };
  posix::calls.write = [](int fd, const void* p, size_t n) -> ssize_t {
    if (failing == "write") return errno = EIO, -1;
    return ::write(fd, p, n);
  };
  posix::calls.fchmod = [](int fd, mode_t mode) {
    if (failing == "fchmod") return errno = EIO, -1;
    return ::fchmod(fd, mode);
  };
  posix::calls.fsync = [](int fd) {
    if (failing == "fsync" || failing == "unlink") return errno = EIO, -1;
    return ::fsync(fd);
  };
  posix::calls.close = [](int fd) {
    const int r = ::close(fd);
    if (failing == "close") return errno = EIO, -1;
    return r;
  };
  posix::calls.rename = [](const char* from, const char* to) {
    if (failing == "rename" && is_temp(from)) return errno = EIO, -1;
    return ::rename(from, to);
  };
  posix::calls.unlink = [](const char* name) {
    if (failing == "unlink" && is_temp(name)) return errno = EIO, -1;
    return ::unlink(name);
  };
  for (const char* call : {"open", "write", "fchmod", "fsync", "close", "rename", "unlink"}) {
    SCOPED_TRACE(call);
    failing.clear();
    rt::write_files(".", {{".info", "9\n2000\n"}});
    // A mode that the new file lacks, so that it is asked for.
    ASSERT_EQ(chmod(".info", 0604), 0);
    failing = call;
    const renumber::sys::Result r = renumber::sys::replace_text_file(".info", "3\n2000\n", no_waits);
    failing.clear();
    EXPECT_EQ(r.fail, Fail::io);
    rt::Files left = rt::read_folder(".");
    EXPECT_EQ(left[".info"], "9\n2000\n");
    left.erase(".info");
    if (std::string(call) == "unlink") {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left.begin()->first, r.temp_file);
      rt::fs::remove(r.temp_file);
    } else {
      EXPECT_TRUE(left.empty());
    }
  }
}

}  // namespace
