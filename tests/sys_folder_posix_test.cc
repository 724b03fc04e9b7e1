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

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "reasons.h"
#include "sys_folder.h"
#include "sys_posix.h"
#include "sys_posix_fixture.h"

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
// unlink take over, and link refused with `link_errno` too, which leaves the
// check and the plain rename.
struct Route {
  const char* name;
  int exclusive_errno;  // 0: the real call; -1: the system has none
  int link_errno;       // 0: the real call
  // Whether the kernel's hard-link protection explains link's EPERM: on,
  // for another user's source that the user may not read and write.
  bool protected_source = false;
  Fail refused = Fail::none;  // what a rename onto nothing ends with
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
    {"check_after_link_EPERM", EINVAL, EPERM},
    {"check_after_link_EOPNOTSUPP", EINVAL, EOPNOTSUPP},
    {"check_after_link_ENOSYS", EINVAL, ENOSYS},
    // A link refused for this one file says nothing of the filesystem: the
    // check and the plain rename would leave room for a file made meanwhile
    // to be replaced.
    {"denied_after_link_EPERM_of_the_protection", EINVAL, EPERM, true, Fail::denied},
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
};

// Unique for each row, as gtest names and CTest names must be.
std::string row_name(const Row& r) { return std::string(r.route.name) + "_" + r.name; }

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

std::vector<Row> rows() {
  std::vector<Row> v;
  for (const Route& route : kRoutes) {
    v.push_back({route, "moves", true, Target::none, route.refused});
    v.push_back({route, "keeps_an_existing_file", true, Target::file, Fail::exists});
    v.push_back({route, "keeps_a_dangling_symlink", true, Target::dangling_symlink, Fail::exists});
    v.push_back({route, "keeps_a_folder", true, Target::folder, Fail::exists});
    v.push_back({route, "missing_source_beside_a_target", false, Target::file, Fail::missing});
    v.push_back({route, "missing_source_alone", false, Target::none, Fail::missing});
    // A rename cut in two between its link and its unlink, or a link that
    // an NFS server made and then answered with EEXIST.
    v.push_back({route, "finishes_a_half_done_rename", true, Target::same_file, Fail::none});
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
    posix::calls = posix::real_calls;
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
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a file immutable";
  rt::write_files(".", {{"from", "a"}});
  if (std::system("chattr +i from 2>/dev/null") != 0) GTEST_SKIP() << "the filesystem has no immutable flag";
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

// link() said EPERM: the kernel's hard-link protection explains it, and the
// file is left under its name, only when every part of its rule holds;
// otherwise the filesystem has no hard links and the check and the plain
// rename go on.
TEST_F(InFolder, LinkEPERMIsReadByTheKernelsRule) {
  const struct {
    const char* name;
    int sysctl;
    uid_t user;  // the files are owned by 777
    bool fifo;
    mode_t mode;
    bool read_write;
    Fail fail;
    unsigned long long caps = ~0ULL;  // root's, in effect
  } rows[] = {
      {"protection_off", 0, 4242, false, 0600, false, Fail::none},
      {"root", 1, 0, false, 0600, false, Fail::none},
      {"root_without_CAP_FOWNER", 1, 0, false, 0600, false, Fail::denied, ~kCapFowner},
      {"owner", 1, 777, false, 0600, false, Fail::none},
      {"source_the_user_may_read_and_write", 1, 4242, false, 0666, true, Fail::none},
      {"source_the_user_may_not_write", 1, 4242, false, 0644, false, Fail::denied},
      {"set_user_id", 1, 4242, false, 04666, true, Fail::denied},
      {"set_group_id_and_group_execute", 1, 4242, false, 02676, true, Fail::denied},
      // Without group execute, set-group-ID marks mandatory locking only.
      {"set_group_id_alone", 1, 4242, false, 02666, true, Fail::none},
      {"not_a_regular_file", 1, 4242, true, 0666, true, Fail::denied},
  };
  for (const auto& row : rows) {
    posix::calls = posix::real_calls;
    posix::calls.rename_exclusive = exclusive_einval;
    link_errno = EPERM;
    posix::calls.link = link_refused;
    protect(row.sysctl, row.user, row.read_write, row.caps);
    if (row.fifo)
      ASSERT_EQ(mkfifo("from", 0666), 0);
    else
      rt::write_files(".", {{"from", "a"}});
    ASSERT_EQ(chmod("from", row.mode), 0);
    EXPECT_EQ(renumber::sys::rename_noreplace("from", "to", no_waits).fail, row.fail) << row.name;
    const bool moved = row.fail == Fail::none;
    EXPECT_EQ(access("from", F_OK) == 0, !moved) << row.name;
    EXPECT_EQ(access("to", F_OK) == 0, moved) << row.name;
    unlink("from");
    unlink("to");
  }
}

// Another run can take the source between this run's link and its unlink.
// If it finished this rename, or the old name went for another reason, the
// new name stays, as long as it is still the file that was linked: anything
// else under it is not this run's to remove. If the other run gave the file
// a name of its own, which it never removes, this run drops its name and
// says under which one the file is; only names that runs give count, so a
// link of the user's own does not take the file from this run.
TEST_F(InFolder, SourceGoneBeforeItsUnlink) {
  static bool replaced_meanwhile, one_number, to_stays, unlistable;
  static const char* elsewhere;
  const struct {
    const char* name;
    bool replaced;
    Fail fail;
    const char* to;
    const char* other = nullptr;     // a name the file gets meanwhile
    bool stale_count = false;        // lstat counts a name more, as FUSE's cache may
    bool listed_one_number = false;  // the listing gives every entry one number
    bool to_cannot_go = false;       // the unlink of `to` is refused
    bool both_names = false;
    bool other_first = false;  // the other name is there before this run's link
    bool unlistable = false;   // the folder cannot be listed
  } rows[] = {
      {"finished_by_another_run", false, Fail::none, "file a"},
      // The file's last name is kept whatever a cached count says.
      {"finished_by_another_run_seen_through_a_stale_count", false, Fail::none, "file a", nullptr, true},
      {"target_replaced_meanwhile", true, Fail::missing, "file c"},
      {"renamed_elsewhere_by_another_run", false, Fail::linked_elsewhere, "nothing", ".2.in"},
      {"renamed_elsewhere_seen_through_a_stale_count", false, Fail::linked_elsewhere, "nothing", ".2.in",
       true},
      {"renamed_elsewhere_in_a_listing_of_one_number", false, Fail::linked_elsewhere, "nothing", ".2.in",
       false, true},
      // The other run linked before this one looked at the source, so the
      // file's count of names already held the other run's.
      {"renamed_elsewhere_by_a_run_that_linked_first", false, Fail::linked_elsewhere, "nothing", ".2.in",
       false, false, false, false, true},
      {"linked_by_the_user", false, Fail::none, "file a", "backup"},
      {"renamed_elsewhere_and_the_new_name_cannot_go", false, Fail::linked_elsewhere, "file a", ".2.in",
       false, false, true, true},
      // No other name can be seen: this run's stays, and the run says the
      // old one went, though the file may stand under the other run's too.
      {"renamed_elsewhere_in_a_folder_that_cannot_be_listed", false, Fail::missing, "file a", ".2.in", false,
       false, false, false, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    posix::calls = posix::real_calls;
    posix::calls.rename_exclusive = exclusive_einval;
    if (row.stale_count)
      posix::calls.lstat = [](const char* p, struct stat* st) {
        const int r = ::lstat(p, st);
        if (r == 0) ++st->st_nlink;
        return r;
      };
    one_number = row.listed_one_number;
    unlistable = row.unlistable;
    posix::calls.readdir = [](DIR* d) -> dirent* {
      if (unlistable) {
        errno = EACCES;
        return nullptr;
      }
      dirent* e = ::readdir(d);
      if (e && one_number) e->d_ino = 0xffffffff;
      return e;
    };
    replaced_meanwhile = row.replaced;
    elsewhere = row.other_first ? nullptr : row.other;
    to_stays = row.to_cannot_go;
    posix::calls.unlink = [](const char* p) {
      if (std::strcmp(p, "to") == 0 && to_stays) {
        errno = EPERM;
        return -1;
      }
      if (std::strcmp(p, "from") != 0) return ::unlink(p);
      if (elsewhere) ::link("from", elsewhere);
      ::unlink("from");
      if (replaced_meanwhile) {
        rt::write_files(".", {{"other", "c"}});
        ::rename("other", "to");
      }
      errno = ENOENT;
      return -1;
    };
    rt::write_files(".", {{"from", "a"}});
    if (row.other_first) ::link("from", row.other);
    const renumber::sys::Result r = renumber::sys::rename_noreplace(
        "from", "to", no_waits, [](std::string_view name) { return name != "backup"; });
    EXPECT_EQ(r.fail, row.fail);
    EXPECT_EQ(r.both_names, row.both_names);
    EXPECT_EQ(r.entry, row.fail == Fail::linked_elsewhere ? row.other : "");
    EXPECT_EQ(entry("from"), "nothing");
    EXPECT_EQ(entry("to"), row.to);
    if (row.other) {
      EXPECT_EQ(entry(row.other), "file a");
    }
    ::unlink("to");
    if (row.other) ::unlink(row.other);
  }
}

// Two runs that both lost the source, each holding the file under a name of
// its own, must not each drop theirs for the other's. The other run here
// looks at both names and drops its own a moment later, unless it finds
// this run's gone; it asks for the folder's lock once this run has lost the
// source, which this run holds from before its unlink, so it looks only
// after this run has dropped its name, and keeps its own, the file's last.
TEST_F(InFolder, TwoRunsThatLostTheSourceTakeTurns) {
  static int go[2], looked[2];
  if (pipe(go) != 0 || pipe(looked) != 0) std::abort();
  posix::calls.rename_exclusive = exclusive_einval;
  // The other run starts before this one can hold the lock, so that it
  // holds none of this one's descriptors.
  posix::calls.link = [](const char* from, const char* to) {
    if (fork() == 0) {
      char c;
      if (read(go[0], &c, 1) != 1) _exit(2);
      const int folder = ::open(".", O_RDONLY | O_DIRECTORY);
      flock(folder, LOCK_EX);
      struct stat a, b;
      const bool both = ::lstat("to", &a) == 0 && ::lstat(".2.in", &b) == 0 && a.st_ino == b.st_ino;
      if (write(looked[1], &c, 1) != 1) _exit(2);
      if (both) {
        usleep(200000);
        ::unlink(".2.in");
      }
      _exit(0);
    }
    return ::link(from, to);
  };
  posix::calls.unlink = [](const char* p) {
    if (std::strcmp(p, "from") != 0) return ::unlink(p);
    ::link("from", ".2.in");
    ::unlink("from");
    char c = 1;
    if (write(go[1], &c, 1) != 1) std::abort();
    // Time for the other run to look, were it not kept waiting.
    pollfd seen = {looked[0], POLLIN, 0};
    poll(&seen, 1, 100);
    errno = ENOENT;
    return -1;
  };
  rt::write_files(".", {{"from", "a"}});
  const renumber::sys::Result r = renumber::sys::rename_noreplace("from", "to", no_waits);
  int status = 0;
  while (wait(&status) > 0) {
  }
  for (int fd : {go[0], go[1], looked[0], looked[1]}) close(fd);
  EXPECT_EQ(r.fail, Fail::linked_elsewhere);
  EXPECT_EQ(r.entry, ".2.in");
  EXPECT_EQ(rt::read_folder("."), (rt::Files{{".2.in", "a"}}));
}

// Another run may take this run's new name away between its link and its
// unlink, as the undo of the same file does when it finds both names and
// takes them for a rename cut in two: the old name is then the file's last,
// and stays.
TEST_F(InFolder, NewNameTakenAwayBeforeTheUnlinkKeepsTheOldName) {
  posix::calls.rename_exclusive = exclusive_einval;
  posix::calls.link = [](const char* from, const char* to) {
    const int r = ::link(from, to);
    ::unlink(to);
    return r;
  };
  rt::write_files(".", {{"from", "a"}});
  const renumber::sys::Result r = renumber::sys::rename_noreplace("from", "to", no_waits);
  EXPECT_EQ(r.fail, Fail::missing);
  EXPECT_EQ(rt::read_folder("."), (rt::Files{{"from", "a"}}));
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
    EXPECT_TRUE(r.entry.empty() || r.entry_removed) << r.entry;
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
      EXPECT_EQ(left.begin()->first, r.entry);
      rt::fs::remove(r.entry);
    } else {
      EXPECT_TRUE(left.empty());
    }
  }
}

}  // namespace
