// The looks, each rule of theirs driven through the seam: the flags, owners,
// mounts and free space that the kernel would show are faked over a real
// folder, so that any user can make states that only root could make for
// real. The dry run's answer for a rename (the kernel's no-replace rename,
// and the link fallback) and for the summary, and beside it the real run's
// where it asks the same looks before it links.
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "harness.h"
#include "sys_folder.h"
#include "sys_posix.h"
#include "sys_posix_fixture.h"

namespace {

// The budget for waits on held files, which the POSIX seam never spends.
renumber::sys::HeldWaits no_waits;

namespace posix = renumber::sys::posix;
using renumber::sys::Fail;
using seam_test::InFolder;

constexpr unsigned long long kAllCaps = ~0ULL;
constexpr unsigned long long kCapFowner = 1ULL << 3, kCapSysResource = 1ULL << 24;
constexpr std::uint64_t kImmutable = STATX_ATTR_IMMUTABLE, kAppend = STATX_ATTR_APPEND,
                        kMountRoot = STATX_ATTR_MOUNT_ROOT;

// The real owner of the folder's files (not root, so that root's powers
// can be faked over them), whom the world below calls "another user".
uid_t owner_uid;
gid_t owner_gid;

// What the seam shows the looks.
struct World {
  uid_t user;               // geteuid()
  unsigned long long caps;  // CapEff
  bool whole_system;        // the first user namespace, which maps every id
  uid_t overflow_uid;
  gid_t overflow_gid;
  // The folder, and whether the user may write it.
  uid_t folder_owner;
  bool sticky, writable;
  bool unreadable;  // the folder cannot be read, so it cannot be locked
  std::uint64_t folder_attrs;
  bool other_device;  // the folder's st_dev differs from its entries'
  // The entries, each the owner's; the source may be the user's.
  bool own_source;
  std::uint64_t source_attrs, summary_attrs;
  bool attrs_reported;  // statx reports the flags and the mount root
  bool source_rw;       // whether the user may read and write the source
  int protected_hardlinks;
  // The mount.
  bool read_only;
  fsblkcnt_t blocks, bfree, bavail;
  fsfilcnt_t files, ffree, favail;
  long type;     // statfs's f_type
  bool removed;  // the folder itself, while the run stands in it
};

World w;

World plain() {
  World v{};
  v.user = owner_uid + 1;
  v.whole_system = true;
  v.overflow_uid = owner_uid;
  v.overflow_gid = owner_gid;
  v.folder_owner = owner_uid;
  v.writable = v.attrs_reported = v.source_rw = true;
  v.blocks = 1000, v.bfree = 500, v.bavail = 400;
  v.files = 1000, v.ffree = 500, v.favail = 500;
  v.type = EXT4_SUPER_MAGIC;
  return v;
}

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

int fake_lstat(const char* name, struct stat* st) {
  if (::lstat(name, st) != 0) return -1;
  if (is(name, ".")) {
    st->st_uid = w.folder_owner;
    if (w.sticky) st->st_mode |= S_ISVTX;
    if (w.other_device) ++st->st_dev;
    if (w.removed) st->st_nlink = 0;
  } else if (is(name, "from") && w.own_source) {
    st->st_uid = w.user;
  }
  return 0;
}

int fake_statx(int dirfd, const char* name, int flags, unsigned int mask, struct statx* sx) {
  if (::statx(dirfd, name, flags, mask, sx) != 0) return -1;
  // The flags are set even where the mask hides them, as a look must heed
  // the mask.
  sx->stx_attributes_mask = w.attrs_reported ? kImmutable | kAppend | kMountRoot : 0;
  sx->stx_attributes = is(name, ".")       ? w.folder_attrs
                       : is(name, "from")  ? w.source_attrs
                       : is(name, ".info") ? w.summary_attrs
                                           : 0;
  if (is(name, ".")) {
    sx->stx_uid = w.folder_owner;
    if (w.sticky) sx->stx_mode |= S_ISVTX;
  }
  return 0;
}

int fake_statvfs(const char* name, struct statvfs* vfs) {
  if (::statvfs(name, vfs) != 0) return -1;
  vfs->f_flag = w.read_only ? vfs->f_flag | ST_RDONLY : vfs->f_flag & ~static_cast<unsigned long>(ST_RDONLY);
  vfs->f_blocks = w.blocks, vfs->f_bfree = w.bfree, vfs->f_bavail = w.bavail;
  vfs->f_files = w.files, vfs->f_ffree = w.ffree, vfs->f_favail = w.favail;
  return 0;
}

int fake_statfs(const char* name, struct statfs* fs) {
  if (::statfs(name, fs) != 0) return -1;
  fs->f_type = w.type;
  return 0;
}

int fake_faccessat(int dirfd, const char* name, int mode, int flags) {
  if ((is(name, ".") && !w.writable) || (is(name, ".") && (mode & R_OK) && w.unreadable) ||
      (is(name, "from") && !w.source_rw)) {
    errno = EACCES;
    return -1;
  }
  return ::faccessat(dirfd, name, mode, flags);
}

std::string fake_system_file(const char* path) {
  if (is(path, "/proc/self/status")) {
    char text[64];
    std::snprintf(text, sizeof text, "Name:\tx\nCapEff:\t%016llx\n", w.caps);
    return text;
  }
  if (is(path, "/proc/self/uid_map"))
    return w.whole_system ? "         0          0 4294967295\n" : "         0      23456          1\n";
  if (is(path, "/proc/sys/kernel/overflowuid")) return std::to_string(w.overflow_uid) + "\n";
  if (is(path, "/proc/sys/kernel/overflowgid")) return std::to_string(w.overflow_gid) + "\n";
  return "";
}

void fake_the_world() {
  posix::calls.lstat = fake_lstat;
  posix::calls.statx = fake_statx;
  posix::calls.statvfs = fake_statvfs;
  posix::calls.statfs = fake_statfs;
  posix::calls.faccessat = fake_faccessat;
  posix::calls.read_system_file = fake_system_file;
  posix::calls.geteuid = [] { return w.user; };
  posix::calls.protected_hardlinks = [] { return w.protected_hardlinks; };
}

// What stands in the folder besides .info: the source "from", and under
// the target's name "to" nothing, another file, or the source (a rename cut
// in two).
enum class Layout { plain, missing_source, taken_target, half_done, symlink_source };

// Made as any user; root hands the files to nobody, so that they are not
// root's own.
void lay_out(Layout layout) {
  rt::write_files(".", {{".info", "9\n2000\n"}});
  if (layout == Layout::symlink_source) {
    ASSERT_EQ(::symlink("nowhere", "from"), 0);
  } else if (layout != Layout::missing_source) {
    rt::write_files(".", {{"from", "a"}});
  }
  if (layout == Layout::taken_target) rt::write_files(".", {{"to", "b"}});
  if (layout == Layout::half_done) {
    ASSERT_EQ(::link("from", "to"), 0);
  }
  if (::geteuid() == 0)
    for (const char* name : {".info", "from", "to"}) ::lchown(name, 65534, 65534);
  struct stat st;
  ASSERT_EQ(::lstat(".info", &st), 0);
  owner_uid = st.st_uid;
  owner_gid = st.st_gid;
}

// Whether the real run's link fallback is tried beside the dry run: where
// it asks the same looks before it links, or once link() has said EPERM.
enum class Real { untried, links, link_refused };

struct Row {
  const char* name;
  void (*shape)(World&);
  Fail native, link, summary;  // the dry run's answers
  Layout layout = Layout::plain;
  Real real = Real::untried;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

const Row kRows[] = {
    {"nothing_in_the_way", [](World&) {}, Fail::none, Fail::none, Fail::none, Layout::plain, Real::links},
    {"missing_source", [](World&) {}, Fail::missing, Fail::missing, Fail::none, Layout::missing_source},
    {"taken_target", [](World&) {}, Fail::exists, Fail::exists, Fail::none, Layout::taken_target},
    // The real run finishes it; the link fallback's refusals are for a link
    // still to be made.
    {"half_done_rename_of_a_protected_source_on_a_full_tmpfs",
     [](World& v) {
       v.protected_hardlinks = 1, v.source_rw = false;
       v.type = TMPFS_MAGIC, v.ffree = v.favail = 0;
     },
     Fail::none, Fail::none, Fail::no_space, Layout::half_done},

    {"read_only_mount", [](World& v) { v.read_only = true; }, Fail::read_only, Fail::read_only,
     Fail::read_only},
    {"read_only_mount_with_a_taken_target", [](World& v) { v.read_only = true; }, Fail::exists, Fail::exists,
     Fail::read_only, Layout::taken_target},
    {"folder_the_user_may_not_write", [](World& v) { v.writable = false; }, Fail::denied, Fail::denied,
     Fail::denied},
    // Removed by another shell: nothing can be made in it any more.
    {"folder_removed", [](World& v) { v.removed = true; }, Fail::missing, Fail::missing, Fail::missing},

    // Flags, from statx.
    {"immutable_folder", [](World& v) { v.folder_attrs = kImmutable; }, Fail::denied, Fail::denied,
     Fail::denied, Layout::plain, Real::links},
    {"append_only_folder", [](World& v) { v.folder_attrs = kAppend; }, Fail::denied, Fail::denied,
     Fail::denied, Layout::plain, Real::links},
    {"immutable_source", [](World& v) { v.source_attrs = kImmutable; }, Fail::denied, Fail::denied,
     Fail::none, Layout::plain, Real::link_refused},
    {"append_only_source", [](World& v) { v.source_attrs = kAppend; }, Fail::denied, Fail::denied, Fail::none,
     Layout::plain, Real::link_refused},
    {"immutable_summary", [](World& v) { v.summary_attrs = kImmutable; }, Fail::none, Fail::none,
     Fail::denied},
    {"append_only_summary", [](World& v) { v.summary_attrs = kAppend; }, Fail::none, Fail::none,
     Fail::denied},
    // bindfs: statx reports no flags, so none are seen.
    {"flags_that_statx_does_not_report",
     [](World& v) {
       v.attrs_reported = false;
       v.folder_attrs = kAppend, v.source_attrs = v.summary_attrs = kImmutable | kMountRoot;
     },
     Fail::none, Fail::none, Fail::none, Layout::plain, Real::links},

    // Something mounted on an entry: statx's mount root, or else a device
    // other than the folder's, which a symlink does not have of its own.
    {"mount_on_the_source", [](World& v) { v.source_attrs = kMountRoot; }, Fail::busy, Fail::cross_device,
     Fail::none},
    {"mount_on_the_summary", [](World& v) { v.summary_attrs = kMountRoot; }, Fail::none, Fail::none,
     Fail::busy},
    {"entries_on_another_device_where_statx_tells_no_mount_root",
     [](World& v) { v.attrs_reported = false, v.other_device = true; }, Fail::busy, Fail::cross_device,
     Fail::busy},
    {"symlink_source_on_another_device", [](World& v) { v.attrs_reported = false, v.other_device = true; },
     Fail::none, Fail::none, Fail::busy, Layout::symlink_source},

    // The sticky rule, for the source and for the summary (another user's
    // in every row).
    {"sticky_folder_with_another_users_source", [](World& v) { v.sticky = true; }, Fail::denied, Fail::denied,
     Fail::denied, Layout::plain, Real::links},
    {"sticky_folder_with_the_users_own_source", [](World& v) { v.sticky = true, v.own_source = true; },
     Fail::none, Fail::none, Fail::denied, Layout::plain, Real::links},
    {"sticky_folder_of_the_user", [](World& v) { v.sticky = true, v.folder_owner = v.user; }, Fail::none,
     Fail::none, Fail::none, Layout::plain, Real::links},
    {"sticky_folder_as_root", [](World& v) { v.sticky = true, v.user = 0, v.caps = kAllCaps; }, Fail::none,
     Fail::none, Fail::none, Layout::plain, Real::links},
    {"sticky_folder_as_root_without_CAP_FOWNER",
     [](World& v) { v.sticky = true, v.user = 0, v.caps = ~kCapFowner; }, Fail::denied, Fail::denied,
     Fail::denied, Layout::plain, Real::links},
    // The root of a user namespace holds no power over the users it does
    // not map, which it sees as the overflow ids.
    {"sticky_folder_as_the_root_of_a_user_namespace",
     [](World& v) { v.sticky = true, v.user = 0, v.caps = kAllCaps, v.whole_system = false; }, Fail::denied,
     Fail::denied, Fail::denied, Layout::plain, Real::links},
    {"sticky_folder_as_the_root_of_a_user_namespace_that_maps_the_owner",
     [](World& v) {
       v.sticky = true, v.user = 0, v.caps = kAllCaps, v.whole_system = false;
       v.overflow_uid = v.overflow_gid = 4000000;
     },
     Fail::none, Fail::none, Fail::none, Layout::plain, Real::links},

    // No free space: the blocks kept back from users are root's, or a
    // holder's of CAP_SYS_RESOURCE, in the first user namespace; what ext4
    // keeps even from root is not seen.
    {"no_free_blocks", [](World& v) { v.bfree = v.bavail = 0; }, Fail::none, Fail::none, Fail::no_space},
    {"no_free_blocks_as_root", [](World& v) { v.bfree = v.bavail = 0, v.user = 0, v.caps = kAllCaps; },
     Fail::none, Fail::none, Fail::no_space},
    {"blocks_kept_for_root_as_a_user", [](World& v) { v.bavail = 0; }, Fail::none, Fail::none,
     Fail::no_space},
    {"blocks_kept_for_root_as_root", [](World& v) { v.bavail = 0, v.user = 0, v.caps = kAllCaps; },
     Fail::none, Fail::none, Fail::none},
    {"blocks_kept_for_root_as_root_without_CAP_SYS_RESOURCE",
     [](World& v) { v.bavail = 0, v.user = 0, v.caps = ~kCapSysResource; }, Fail::none, Fail::none,
     Fail::none},
    {"blocks_kept_for_root_as_a_user_with_CAP_SYS_RESOURCE",
     [](World& v) { v.bavail = 0, v.caps = kCapSysResource; }, Fail::none, Fail::none, Fail::none},
    {"blocks_kept_for_root_as_the_root_of_a_user_namespace",
     [](World& v) { v.bavail = 0, v.user = 0, v.caps = kAllCaps, v.whole_system = false; }, Fail::none,
     Fail::none, Fail::no_space},
    // Only ext2/3/4 keep blocks back for root: on btrfs and xfs what users
    // lack, root lacks too.
    {"no_blocks_for_users_as_root_on_btrfs",
     [](World& v) { v.bavail = 0, v.user = 0, v.caps = kAllCaps, v.type = BTRFS_SUPER_MAGIC; }, Fail::none,
     Fail::none, Fail::no_space},
    {"no_blocks_for_users_as_root_on_xfs",
     [](World& v) { v.bavail = 0, v.user = 0, v.caps = kAllCaps, v.type = XFS_SUPER_MAGIC; }, Fail::none,
     Fail::none, Fail::no_space},
    {"no_inodes_for_users_as_root_on_xfs",
     [](World& v) { v.favail = 0, v.user = 0, v.caps = kAllCaps, v.type = XFS_SUPER_MAGIC; }, Fail::none,
     Fail::none, Fail::no_space},
    {"no_free_inodes", [](World& v) { v.ffree = v.favail = 0; }, Fail::none, Fail::none, Fail::no_space},
    {"inodes_kept_for_root_as_a_user", [](World& v) { v.favail = 0; }, Fail::none, Fail::none,
     Fail::no_space},
    {"inodes_kept_for_root_as_root", [](World& v) { v.favail = 0, v.user = 0, v.caps = kAllCaps; },
     Fail::none, Fail::none, Fail::none},
    // tmpfs counts a link against its inodes.
    {"no_free_inodes_on_tmpfs", [](World& v) { v.ffree = v.favail = 0, v.type = TMPFS_MAGIC; }, Fail::none,
     Fail::no_space, Fail::no_space},
    {"inodes_kept_for_root_on_tmpfs_as_a_user", [](World& v) { v.favail = 0, v.type = TMPFS_MAGIC; },
     Fail::none, Fail::no_space, Fail::no_space},
    // A filesystem that counts neither (a tmpfs without limits) sets none.
    {"filesystem_that_counts_nothing",
     [](World& v) {
       v.blocks = v.bfree = v.bavail = v.files = v.ffree = v.favail = 0;
       v.type = TMPFS_MAGIC;
     },
     Fail::none, Fail::none, Fail::none},

    // The kernel's hard-link protection, on the link fallback only: the
    // file is renamed by a look and a plain rename, under the folder's lock.
    {"protected_source", [](World& v) { v.protected_hardlinks = 1, v.source_rw = false; }, Fail::none,
     Fail::none, Fail::none, Layout::plain, Real::link_refused},
    {"protected_source_in_a_folder_that_cannot_be_locked",
     [](World& v) { v.protected_hardlinks = 1, v.source_rw = false, v.unreadable = true; }, Fail::none,
     Fail::needs_lock, Fail::none, Layout::plain, Real::link_refused},
    // Only the lock's holder finishes a rename cut in two.
    {"half_done_rename_in_a_folder_that_cannot_be_locked", [](World& v) { v.unreadable = true; },
     Fail::cut_in_two, Fail::cut_in_two, Fail::none, Layout::half_done, Real::links},
};

class Looks : public InFolder, public testing::WithParamInterface<Row> {};

TEST_P(Looks, ForeseeWhatTheirRuleSays) {
  const Row& r = GetParam();
  lay_out(r.layout);
  w = plain();
  r.shape(w);
  fake_the_world();
  // Never called: it only tells the looks that the kernel has its own.
  posix::calls.rename_exclusive = [](const char*, const char*) {
    errno = ENOSYS;
    return -1;
  };
  EXPECT_EQ(posix::looks::foresee_rename_afresh("from", "to").fail, r.native) << "the kernel's rename";
  posix::calls.rename_exclusive = nullptr;
  EXPECT_EQ(posix::looks::foresee_rename_afresh("from", "to").fail, r.link) << "the link fallback";
  EXPECT_EQ(renumber::sys::foresee_replace(".info", no_waits).fail, r.summary) << "the summary";
  if (r.real == Real::untried) return;

  if (r.real == Real::link_refused)
    posix::calls.link = [](const char*, const char*) {
      errno = EPERM;
      return -1;
    };
  // The real run holds the folder's lock wherever the folder can be read.
  if (!w.unreadable) {
    ASSERT_EQ(renumber::sys::lock_folder({}), renumber::sys::FolderLock::held);
  }
  const rt::Files before = rt::read_folder(".");
  EXPECT_EQ(renumber::sys::rename_noreplace("from", "to", no_waits).fail, r.link)
      << "the real run's link fallback";
  rt::Files after = before;
  if (r.link == Fail::none) after.emplace("to", after.extract("from").mapped());
  EXPECT_EQ(rt::read_folder("."), after);
}

INSTANTIATE_TEST_SUITE_P(EachRule, Looks, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// Whether a server decides on its own, told by the filesystem's type, which
// a 32-bit f_type may hold sign-extended.
TEST_F(InFolder, RemoteFolderIsToldByItsFilesystemsType) {
  const struct {
    const char* name;
    long type;
    bool remote;
  } rows[] = {
      {"fuse", 0x65735546L, true},
      {"nfs", 0x6969L, true},
      {"smb", 0x517BL, true},
      {"cifs", 0xFF534D42L, true},
      {"cifs_in_a_32_bit_word", static_cast<std::int32_t>(0xFF534D42U), true},
      {"smb2", 0xFE534D42L, true},
      {"9p", 0x01021997L, true},
      {"ext4", EXT4_SUPER_MAGIC, false},
      {"tmpfs", TMPFS_MAGIC, false},
  };
  posix::calls.statfs = fake_statfs;
  for (const auto& row : rows) {
    w.type = row.type;
    EXPECT_EQ(renumber::sys::folder_is_remote(), row.remote) << row.name;
  }
  posix::calls.statfs = [](const char*, struct statfs*) {
    errno = ENOSYS;
    return -1;
  };
  EXPECT_FALSE(renumber::sys::folder_is_remote()) << "statfs refused";
}

}  // namespace
