// The dry run foresees the real run: each folder state is made twice, in two
// identical folders, and the same answers are given to a dry run in one and
// a real run in the other, once with the kernel's no-replace rename and once
// down the link fallback. Where one thing stands in the way, both must end
// with the same status and the same lines on stderr; where several do, the
// same files must fail, each for one of the reasons that apply. The dry run
// must change nothing, and the real run must leave every file under one name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fuse_mount.h"
#include "harness.h"
#include "sys_posix.h"
#include "test_data.h"

namespace {

using rt::Files;
using rt::kBusy;
using rt::kCrossDevice;
using rt::kDenied;
using rt::kNoSpace;
using rt::kReadOnly;

// The users a state is made for: the one who runs the program, and someone
// else who owns some of its entries.
constexpr uid_t kRunner = 23456, kOther = 12345;

// Whether the build can tell a mount root, which headers older than Linux
// 5.8 cannot; a file mounted on a name is foreseen only where it can.
#if defined(RENUMBER_HAVE_STATX_ATTR_MOUNT_ROOT)
constexpr bool kSeesMountRoots = true;
#else
constexpr bool kSeesMountRoots = false;
#endif

// One folder being made into a state. Whatever a TempDir cannot remove by
// itself (flags, mounts) is undone by the fixture.
class Making {
 public:
  Making(const rt::TempDir& t, std::vector<std::function<void()>>& undo) : t_(t), undo_(undo) {}

  rt::fs::path work() const { return t_.work(); }
  rt::fs::path at(const char* name) const { return t_.work() / name; }

  // chattr: FS_IMMUTABLE_FL or FS_APPEND_FL on `p`; false where the
  // filesystem has no such flags.
  bool set_flag(const rt::fs::path& p, int flag) {
    if (!change_flags(p, flag, true)) return false;
    undo_.push_back([p, flag] { change_flags(p, flag, false); });
    return true;
  }
  bool mount(const rt::fs::path& source, const rt::fs::path& target, const char* type, unsigned long flags,
             const char* options = nullptr) {
    if (::mount(source.c_str(), target.c_str(), type, flags, options) != 0) return false;
    undo_.push_back([target] { umount2(target.c_str(), MNT_DETACH); });
    return true;
  }
  // An image file mounted on the folder through a loop device.
  bool loop_mount(const std::string& image) {
    const std::string cmd = "mount -o loop '" + image + "' '" + work().string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return false;
    const rt::fs::path target = work();
    undo_.push_back([target] { umount2(target.c_str(), MNT_DETACH); });
    return true;
  }
  // bindfs from the folder `under`, beside this one, onto this one: a FUSE
  // mount, on which statx reports no flags.
  bool bindfs(const rt::fs::path& under) {
    if (!rt::bindfs_can_mount()) return false;
    // The daemon, the test's own child, ends with the undo or with the test.
    auto daemon = std::make_shared<rt::FuseDaemon>(rt::bindfs_words(under, work()), work());
    if (!daemon->mounted()) return false;
    undo_.push_back([daemon]() mutable { daemon.reset(); });
    return true;
  }
  // A bind mount of the folder onto itself, read-only.
  bool read_only() {
    return mount(work(), work(), nullptr, MS_BIND) &&
           ::mount(nullptr, work().c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  void own(const char* name, uid_t uid, mode_t mode) {
    EXPECT_EQ(lchown(at(name).c_str(), uid, uid), 0) << name;
    EXPECT_EQ(chmod(at(name).c_str(), mode), 0) << name;
  }
  // Fills the filesystem of the folder until writing fails.
  void fill() {
    std::ofstream f(at("filler"), std::ios::binary);
    const std::string block(4096, 'x');
    while (f.write(block.data(), static_cast<std::streamsize>(block.size())) && f.flush()) {
    }
  }

 private:
  static bool change_flags(const rt::fs::path& p, int flag, bool on) {
    int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | flag : flags & ~flag;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
  }

  const rt::TempDir& t_;
  std::vector<std::function<void()>>& undo_;
};

// How the program is run on a state.
enum class As {
  root,                       // the test's own user, root
  root_without_sys_resource,  // root with CAP_SYS_RESOURCE dropped
  runner,                     // kRunner, through setpriv
  namespace_root,             // kRunner as the root of a user namespace of its own
};

// What the dry run can know of a state.
enum class Sight {
  foreseen,  // everything the real run meets
  // Root finds only the blocks ext4 keeps for it: whether ext4 lets root
  // have them is not to be seen, and the dry run foresees success.
  reserve_missed,
  // A FUSE mount: the dry run says that it cannot see what the server
  // refuses, and foresees what its looks show.
  warned,
};

struct State {
  const char* name;
  // Makes the state; returns why it cannot be made here, or "".
  std::string (*make)(Making& m);
  As as;
  // A reason the real run must give ("" where it succeeds), so that a state
  // that did not come about cannot pass for one that the dry run foresaw;
  // and the one it gives down the link fallback, where that differs.
  const char* real_says;
  const char* link_says = nullptr;
  // Where a second thing stands in the way, the reason it would be told by.
  const char* also = nullptr;
  Sight sight = Sight::foreseen;
  // Made as root with Linux calls (flags, mounts, other users); a table of
  // states for another platform sets this false.
  bool linux_root = true;
};

void PrintTo(const State& s, std::ostream* os) { *os << s.name; }

// The program that renames: the one built, or its copy that renames down
// the link fallback.
enum class Path { native, link };

// Every state is one of two files of task 1 and an old summary, with these
// answers.
const char* const kAnswers = "1 2 1 1 2";
void sources(Making& m) {
  rt::write_files(m.work(), {{"01-01.txt", "a"}, {"01-02.txt", "b"}, {".info", "9\n2000\n"}});
}

// Flag `flag` on a folder beside this one that holds the sources, mounted
// here through bindfs.
std::string bindfs_over(Making& m, int flag) {
  const rt::fs::path under = m.work().parent_path() / "under";
  rt::fs::create_directory(under);
  rt::write_files(under, {{"01-01.txt", "a"}, {"01-02.txt", "b"}, {".info", "9\n2000\n"}});
  if (!m.set_flag(under, flag)) return "the filesystem has no such flag";
  return m.bindfs(under) ? "" : "needs bindfs and /dev/fuse";
}

// An ext4 image of `mib` MiB, mounted on the folder.
std::string loop_ext4(Making& m, int mib) {
  const std::string image = (m.work().parent_path() / "ext4.img").string();
  const std::string make = "truncate -s " + std::to_string(mib) + "M '" + image + "' && mkfs.ext4 -q -F '" +
                           image + "' 2>/dev/null";
  if (std::system(make.c_str()) != 0) return "cannot make an ext4 image";
  if (!m.loop_mount(image)) return "mounting a loop device is not permitted here";
  return "";
}

// A tmpfs of its own on the folder, with `options`, holding the sources.
std::string small_tmpfs(Making& m, const char* options) {
  if (!m.mount("tmpfs", m.work(), "tmpfs", 0, options)) return "cannot mount a tmpfs";
  sources(m);
  return "";
}

const State kStates[] = {
    {"immutable_source",
     [](Making& m) -> std::string {
       sources(m);
       return m.set_flag(m.at("01-01.txt"), FS_IMMUTABLE_FL) ? "" : "the filesystem has no immutable flag";
     },
     As::root, kDenied},
    {"append_only_folder",
     [](Making& m) -> std::string {
       sources(m);
       return m.set_flag(m.work(), FS_APPEND_FL) ? "" : "the filesystem has no append-only flag";
     },
     As::root, kDenied},
    // From the same filesystem, so that the device numbers cannot tell.
    {"file_bind_mounted_on_a_source",
     [](Making& m) -> std::string {
       sources(m);
       if (!kSeesMountRoots) return "built without statx's mount root flag";
       rt::write_files(m.work(), {{"other", "c"}});
       return m.mount(m.at("other"), m.at("01-01.txt"), nullptr, MS_BIND) ? "" : "cannot bind-mount";
     },
     As::root, kBusy, kCrossDevice},
    {"file_bind_mounted_on_the_summary",
     [](Making& m) -> std::string {
       sources(m);
       if (!kSeesMountRoots) return "built without statx's mount root flag";
       rt::write_files(m.work(), {{"other", "c"}});
       return m.mount(m.at("other"), m.at(".info"), nullptr, MS_BIND) ? "" : "cannot bind-mount";
     },
     As::root, kBusy},
    // Read-only, and a target taken: either may be told.
    {"read_only_mount_with_a_taken_target",
     [](Making& m) -> std::string {
       sources(m);
       rt::write_files(m.work(), {{".1.in", "taken"}});
       return m.read_only() ? "" : "cannot bind-mount read-only";
     },
     As::root, kReadOnly, nullptr, "같은 이름의 파일이 이미 있습니다"},
    {"no_free_blocks",
     [](Making& m) -> std::string {
       std::string why = small_tmpfs(m, "size=64k");
       m.fill();
       return why;
     },
     As::root, kNoSpace},
    {"no_free_inodes",
     [](Making& m) -> std::string {
       std::string why = small_tmpfs(m, "nr_inodes=8");
       for (int i = 0; i < 8; ++i) rt::write_files(m.work(), {{"f" + std::to_string(i), ""}});
       return why;
     },
     As::root, kNoSpace},
    // Another user's entries in a sticky folder: a source, and a summary
    // that the runner may write to but not replace.
    {"sticky_folder_with_entries_of_another_user",
     [](Making& m) -> std::string {
       sources(m);
       m.own("01-01.txt", kOther, 0666);
       m.own("01-02.txt", kRunner, 0644);
       m.own(".info", kOther, 0666);
       EXPECT_EQ(chmod(m.work().c_str(), 01777), 0);
       return "";
     },
     As::runner, kDenied},
    // The root of a user namespace has no power over the files of users
    // that the namespace does not map: the sticky rule holds for it.
    {"sticky_folder_as_the_root_of_a_user_namespace",
     [](Making& m) -> std::string {
       sources(m);
       m.own("01-01.txt", kOther, 0666);
       m.own("01-02.txt", kOther, 0666);
       m.own(".info", kOther, 0666);
       EXPECT_EQ(chmod(m.work().c_str(), 01777), 0);
       return "";
     },
     As::namespace_root, kDenied},
    // Root may use the blocks kept for it, but ext4 keeps some back even
    // from root, and counts them as free: a miss the documents name.
    {"full_ext4_as_root",
     [](Making& m) -> std::string {
       std::string why = loop_ext4(m, 16);
       if (!why.empty()) return why;
       sources(m);
       m.fill();
       return "";
     },
     As::root, kNoSpace, nullptr, nullptr, Sight::reserve_missed},
    // Filled by a user until none is left for users: root, even without
    // CAP_SYS_RESOURCE, may use ext4's reserve (resuid).
    {"ext4_full_for_users_as_root_without_sys_resource",
     [](Making& m) -> std::string {
       std::string why = loop_ext4(m, 8);
       if (!why.empty()) return why;
       sources(m);
       m.own(".", kRunner, 0755);
       const std::string fill = "cd '" + m.work().string() +
                                "' && setpriv --reuid=" + std::to_string(kRunner) +
                                " --regid=" + std::to_string(kRunner) +
                                " --clear-groups sh -c 'dd if=/dev/zero of=filler bs=64k 2>/dev/null; sync;"
                                " while [ $(stat -f -c %a .) -gt 0 ] && "
                                "dd if=/dev/zero bs=1024 count=1 2>/dev/null >>filler; do sync; done; sync'";
       std::system(fill.c_str());
       struct statvfs vfs;
       if (statvfs(m.work().c_str(), &vfs) != 0 || vfs.f_bavail != 0 || vfs.f_bfree == 0)
         return "could not fill the ext4 image for users only";
       return "";
     },
     As::root_without_sys_resource, ""},
    {"summary_read_only_to_its_owner",
     [](Making& m) -> std::string {
       sources(m);
       for (const char* name : {".", "01-01.txt", "01-02.txt"}) m.own(name, kRunner, 0755);
       m.own(".info", kRunner, 0444);
       return "";
     },
     As::runner, kDenied},
    {"immutable_summary",
     [](Making& m) -> std::string {
       sources(m);
       return m.set_flag(m.at(".info"), FS_IMMUTABLE_FL) ? "" : "the filesystem has no immutable flag";
     },
     As::root, kDenied},
    // fs.protected_hardlinks refuses to link a file of another user that the
    // runner may not write; the link fallback then renames it by a look and
    // a plain rename, under the folder's lock.
    {"link_fallback_on_a_protected_source",
     [](Making& m) -> std::string {
       if (rt::read_file("/proc/sys/fs/protected_hardlinks") != "1\n") return "fs.protected_hardlinks is off";
       sources(m);
       m.own(".", 0, 0777);
       m.own("01-01.txt", kOther, 0644);
       m.own("01-02.txt", kRunner, 0644);
       m.own(".info", kRunner, 0644);
       return "";
     },
     As::runner, ""},
    // A folder as a source, in a folder the runner may change but not read:
    // no link can be made to a folder, so the link fallback is left with a
    // look and a plain rename, which only the folder's lock makes safe, and
    // the run is refused at that first rename.
    {"folder_source_in_a_folder_the_user_may_not_read",
     [](Making& m) -> std::string {
       rt::write_files(
           m.work(),
           {{"01-01.txt", "<dir>"}, {"01-01.txt/sub", "<dir>"}, {"01-02.txt", "b"}, {".info", "9\n2000\n"}});
       m.own("01-01.txt", kRunner, 0755);
       for (const char* name : {"01-02.txt", ".info"}) m.own(name, kRunner, 0644);
       m.own(".", kRunner, 0300);
       return "";
     },
     As::runner, "", "이 폴더를 잠글 수 없고"},
    // The W_OK look lets an append-only summary by; replacing it is refused.
    {"append_only_summary",
     [](Making& m) -> std::string {
       sources(m);
       return m.set_flag(m.at(".info"), FS_APPEND_FL) ? "" : "the filesystem has no append-only flag";
     },
     As::root, kDenied},
    // The user's own folder, append-only: its flags are read without
    // opening it, which reading is refused for.
    {"append_only_folder_the_user_may_not_read",
     [](Making& m) -> std::string {
       sources(m);
       for (const char* name : {"01-01.txt", "01-02.txt", ".info"}) m.own(name, kRunner, 0644);
       m.own(".", kRunner, 0300);
       return m.set_flag(m.work(), FS_APPEND_FL) ? "" : "the filesystem has no append-only flag";
     },
     As::runner, kDenied},
    {"folder_the_user_may_not_read",
     [](Making& m) -> std::string {
       sources(m);
       for (const char* name : {"01-01.txt", "01-02.txt", ".info"}) m.own(name, kRunner, 0644);
       m.own(".", kRunner, 0300);
       return "";
     },
     As::runner, ""},
    // As root the folder's mode refuses nothing.
    {"folder_the_user_may_not_write",
     [](Making& m) -> std::string {
       sources(m);
       for (const char* name : {"01-01.txt", "01-02.txt", ".info"}) m.own(name, kRunner, 0644);
       m.own(".", kRunner, 0555);
       return "";
     },
     As::runner, kDenied},
    // bindfs over an append-only folder: link() goes through, and neither
    // name may then leave.
    {"bindfs_over_an_append_only_folder",
     [](Making& m) -> std::string { return bindfs_over(m, FS_APPEND_FL); }, As::root, kDenied, nullptr,
     nullptr, Sight::warned},
    {"bindfs_over_an_immutable_folder",
     [](Making& m) -> std::string { return bindfs_over(m, FS_IMMUTABLE_FL); }, As::root, kDenied, nullptr,
     nullptr, Sight::warned},
};

// Each file that a run's stderr names, with the reason told for it; a line
// for a range of the two sources names both.
std::map<std::string, std::string> reason_by_file(const std::string& err) {
  std::map<std::string, std::string> by_file;
  std::size_t at = 0;
  for (std::size_t end; (end = err.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = err.substr(at, end - at);
    const std::string prefix = "renumber: ";
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    const std::size_t head_end = line.find(": ");
    const std::string head = line.substr(0, head_end);
    const std::string reason = head_end == std::string::npos ? "" : line.substr(line.rfind(": ") + 2);
    if (head.find(" ~ ") != std::string::npos) {
      by_file["01-01.txt"] = by_file["01-02.txt"] = reason;
    } else {
      by_file[head.substr(0, head.find(" -> "))] = reason;
    }
  }
  return by_file;
}

// The groups of names in `dir` that are one file (a file bind-mounted on
// another shows twice with one name each).
std::vector<std::set<std::string>> names_of_one_file(const rt::fs::path& dir) {
  std::map<ino_t, std::set<std::string>> by_inode;
  for (const auto& e : rt::fs::directory_iterator(dir)) {
    struct stat st;
    if (lstat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1)
      by_inode[st.st_ino].insert(e.path().filename().string());
  }
  std::vector<std::set<std::string>> shared;
  for (const auto& [inode, names] : by_inode)
    if (names.size() > 1) shared.push_back(names);
  return shared;
}

class ProgramDryRunForesees : public testing::TestWithParam<std::tuple<State, Path>> {
 protected:
  static void SetUpTestSuite() {
    // Mounts made here stay with this process and vanish with it, whatever
    // becomes of the test.
    if (geteuid() == 0 && !rt::under_wine() && unshare(CLONE_NEWNS) == 0)
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
  }
  void TearDown() override {
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }

  // The command for `s`, run as the user it names.
  std::vector<std::string> words(const State& s, Path path, const rt::TempDir& t) {
    std::vector<std::string> w =
        path == Path::link ? std::vector<std::string>{RENUMBER_LINK_PATH_CMD} : rt::command;
    if (s.as == As::root) return w;
    if (s.as == As::root_without_sys_resource) {
      w.insert(w.begin(), {"setpriv", "--inh-caps=-sys_resource", "--bounding-set=-sys_resource"});
      return w;
    }
    if (s.as == As::namespace_root) w.insert(w.begin(), {"unshare", "--user", "--map-root-user"});
    return rt::as_user(t, w, kRunner);
  }

  rt::TempDir dry_, real_;
  std::vector<std::function<void()>> undo_;
};

TEST_P(ProgramDryRunForesees, WhatTheRealRunMeets) {
  const auto& [s, path] = GetParam();
  if (s.linux_root && rt::under_wine())
    RT_SKIP(windows) << "made with Linux calls; the Windows states are a table of their own";
  if (s.linux_root && geteuid() != 0)
    RT_SKIP(root) << "needs root, to set flags, mount and run as other users";
  for (rt::TempDir* t : {&dry_, &real_}) {
    Making m(*t, undo_);
    const std::string why = s.make(m);
    // What a state cannot make here is a mount, or a flag or a size of the
    // filesystem.
    if (!why.empty()) RT_SKIP(mount) << why;
  }
  const Files before = rt::read_folder(dry_.work());
  ASSERT_EQ(rt::read_folder(real_.work()), before);

  std::vector<std::string> dry = words(s, path, dry_);
  dry.push_back("-n");
  rt::Outcome looked = rt::finish(dry_, rt::start(dry_, kAnswers, dry));
  looked.err = rt::as_the_real_run_says(looked.err);
  const rt::Outcome done = rt::finish(real_, rt::start(real_, kAnswers, words(s, path, real_)));
  EXPECT_EQ(rt::read_folder(dry_.work()), before);

  const bool links = path == Path::link || !renumber::sys::posix::real_calls.rename_exclusive;
  const std::string says = rt::cp949(links && s.link_says ? s.link_says : s.real_says);
  if (says.empty())
    EXPECT_EQ(done.status, 0) << done.err;
  else
    EXPECT_NE(done.err.find(says), std::string::npos) << done.err;

  switch (s.sight) {
    case Sight::foreseen:
      EXPECT_EQ(looked.status, done.status) << "dry run:\n" << looked.err << "real run:\n" << done.err;
      if (!s.also) {
        EXPECT_EQ(looked.err, done.err);
        break;
      }
      {
        const auto dry_reasons = reason_by_file(looked.err), real_reasons = reason_by_file(done.err);
        std::set<std::string> dry_files, real_files;
        for (const auto& [file, reason] : dry_reasons) dry_files.insert(file);
        for (const auto& [file, reason] : real_reasons) real_files.insert(file);
        EXPECT_EQ(dry_files, real_files) << "dry run:\n" << looked.err << "real run:\n" << done.err;
        const std::set<std::string> apply = {says, rt::cp949(s.also)};
        for (const auto* reasons : {&dry_reasons, &real_reasons})
          for (const auto& [file, reason] : *reasons)
            if (file != ".info") {
              EXPECT_TRUE(apply.count(reason)) << file << ": " << reason;
            }
      }
      break;
    case Sight::reserve_missed:
      // Nothing but the note on the count that .info would change to.
      EXPECT_EQ(looked.status, 0);
      EXPECT_EQ(looked.err, rt::cp949("renumber: .info: 파일 수가 바뀌었습니다: 9 -> 2\n"));
      break;
    case Sight::warned: {
      const std::string warning = rt::cp949(rt::kCannotSee);
      EXPECT_EQ(looked.err.substr(0, warning.size()), warning);
      EXPECT_EQ(looked.err.find(warning, 1), std::string::npos) << "said more than once";
      break;
    }
  }

  // Every file under one name, and no file of the run's own left behind;
  // where statx hides the flags, each name left over is given on stderr.
  for (const auto& names : names_of_one_file(real_.work())) {
    const std::string both = rt::cp949("파일이 두 이름으로 모두 남았습니다");
    EXPECT_EQ(s.sight, Sight::warned) << *names.begin() << " is under " << names.size() << " names";
    for (const std::string& name : names) EXPECT_NE(done.err.find(name), std::string::npos) << name;
    EXPECT_NE(done.err.find(both), std::string::npos) << done.err;
  }
  for (const auto& entry : rt::read_folder(real_.work())) {
    if (!rt::summary_leftover(entry.first)) continue;
    EXPECT_EQ(s.sight, Sight::warned) << entry.first << " left behind";
    EXPECT_NE(done.err.find(entry.first), std::string::npos) << entry.first << " left behind unnamed";
  }
}

INSTANTIATE_TEST_SUITE_P(EachState, ProgramDryRunForesees,
                         testing::Combine(testing::ValuesIn(kStates),
                                          testing::Values(Path::native, Path::link)),
                         [](const testing::TestParamInfo<std::tuple<State, Path>>& i) {
                           return std::string(std::get<0>(i.param).name) +
                                  (std::get<1>(i.param) == Path::link ? "_link_path" : "_native");
                         });

}  // namespace
