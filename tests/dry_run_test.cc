// The dry run foresees the real run: each folder state is made twice, in two
// identical folders, and the same answers are given to a dry run in one and
// a real run in the other. Both must end with the same status and the same
// lines on stderr, and the dry run must change nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
  root,            // the test's own user, root
  runner,          // kRunner, through setpriv
  namespace_root,  // kRunner as the root of a user namespace of its own
};

struct State {
  const char* name;
  // Makes the state; returns why it cannot be made here, or "".
  std::string (*make)(Making& m);
  As as;
  bool link_fallback;  // the copy of the program that renames down the link fallback
  // A reason the real run must give, so that a state that did not come
  // about cannot pass for one that the dry run foresaw; and the one it gives
  // down the link fallback, where that differs.
  const char* real_says;
  const char* link_says = nullptr;
  // Made as root with Linux calls (flags, mounts, other users); a table of
  // states for another platform sets this false.
  bool linux_root = true;
};

void PrintTo(const State& s, std::ostream* os) { *os << s.name; }

// Every state is one of two files of task 1 and an old summary, with these
// answers.
const char* const kAnswers = "1 2 1 1 2";
void sources(Making& m) {
  rt::write_files(m.work(), {{"01-01.txt", "a"}, {"01-02.txt", "b"}, {".info", "9\n2000\n"}});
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
     As::root, false, kDenied},
    {"append_only_folder",
     [](Making& m) -> std::string {
       sources(m);
       return m.set_flag(m.work(), FS_APPEND_FL) ? "" : "the filesystem has no append-only flag";
     },
     As::root, false, kDenied},
    // From the same filesystem, so that the device numbers cannot tell.
    {"file_bind_mounted_on_a_source",
     [](Making& m) -> std::string {
       sources(m);
       rt::write_files(m.work(), {{"other", "c"}});
       return m.mount(m.at("other"), m.at("01-01.txt"), nullptr, MS_BIND) ? "" : "cannot bind-mount";
     },
     As::root, false, kBusy, kCrossDevice},
    {"file_bind_mounted_on_the_summary",
     [](Making& m) -> std::string {
       sources(m);
       rt::write_files(m.work(), {{"other", "c"}});
       return m.mount(m.at("other"), m.at(".info"), nullptr, MS_BIND) ? "" : "cannot bind-mount";
     },
     As::root, false, kBusy},
    // The kernel says read-only before it looks at the names.
    {"read_only_mount_with_a_taken_target",
     [](Making& m) -> std::string {
       sources(m);
       rt::write_files(m.work(), {{".1.in", "taken"}});
       return m.read_only() ? "" : "cannot bind-mount read-only";
     },
     As::root, false, kReadOnly},
    {"no_free_blocks",
     [](Making& m) -> std::string {
       std::string why = small_tmpfs(m, "size=64k");
       m.fill();
       return why;
     },
     As::root, false, kNoSpace},
    {"no_free_inodes",
     [](Making& m) -> std::string {
       std::string why = small_tmpfs(m, "nr_inodes=8");
       for (int i = 0; i < 8; ++i) rt::write_files(m.work(), {{"f" + std::to_string(i), ""}});
       return why;
     },
     As::root, false, kNoSpace},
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
     As::runner, false, kDenied},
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
     As::namespace_root, false, kDenied},
    // Root may use the blocks kept for it, but ext4 keeps some back even
    // from root, and counts them as free.
    {"full_ext4_as_root",
     [](Making& m) -> std::string {
       const std::string image = (m.work().parent_path() / "ext4.img").string();
       const std::string make = "truncate -s 16M '" + image + "' && mkfs.ext4 -q '" + image + "' 2>/dev/null";
       if (std::system(make.c_str()) != 0) return "cannot make an ext4 image";
       if (!m.loop_mount(image)) return "cannot mount a loop device";
       sources(m);
       m.fill();
       return "";
     },
     As::root, false, kNoSpace},
    {"summary_read_only_to_its_owner",
     [](Making& m) -> std::string {
       sources(m);
       for (const char* name : {".", "01-01.txt", "01-02.txt"}) m.own(name, kRunner, 0755);
       m.own(".info", kRunner, 0444);
       return "";
     },
     As::runner, false, kDenied},
    {"immutable_summary",
     [](Making& m) -> std::string {
       sources(m);
       return m.set_flag(m.at(".info"), FS_IMMUTABLE_FL) ? "" : "the filesystem has no immutable flag";
     },
     As::root, false, kDenied},
    // fs.protected_hardlinks refuses to link a file of another user that the
    // runner may not write; the link fallback then keeps both names.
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
     As::runner, true, kDenied},
};

class ProgramDryRunForesees : public testing::TestWithParam<State> {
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
  std::vector<std::string> words(const State& s, const rt::TempDir& t) {
    std::vector<std::string> w =
        s.link_fallback ? std::vector<std::string>{RENUMBER_LINK_PATH_CMD} : rt::command;
    if (s.as == As::root) return w;
    if (s.as == As::namespace_root) w.insert(w.begin(), {"unshare", "--user", "--map-root-user"});
    return rt::as_user(t, w, kRunner);
  }

  rt::TempDir dry_, real_;
  std::vector<std::function<void()>> undo_;
};

TEST_P(ProgramDryRunForesees, WhatTheRealRunMeets) {
  const State& s = GetParam();
  if (s.linux_root && rt::under_wine())
    GTEST_SKIP() << "made with Linux calls; the Windows states are a table of their own";
  if (s.linux_root && geteuid() != 0)
    GTEST_SKIP() << "needs root, to set flags, mount and run as other users";
  for (rt::TempDir* t : {&dry_, &real_}) {
    Making m(*t, undo_);
    const std::string why = s.make(m);
    if (!why.empty()) GTEST_SKIP() << why;
  }
  const Files before = rt::read_folder(dry_.work());
  ASSERT_EQ(rt::read_folder(real_.work()), before);

  std::vector<std::string> dry = words(s, dry_);
  dry.push_back("-n");
  const rt::Outcome looked = rt::finish(dry_, rt::start(dry_, kAnswers, dry));
  const rt::Outcome done = rt::finish(real_, rt::start(real_, kAnswers, words(s, real_)));

  const bool links = s.link_fallback || !renumber::sys::posix::real_calls.rename_exclusive;
  const char* says = links && s.link_says ? s.link_says : s.real_says;
  EXPECT_NE(done.err.find(rt::cp949(says)), std::string::npos) << done.err;
  EXPECT_EQ(looked.status, done.status) << "dry run:\n" << looked.err << "real run:\n" << done.err;
  EXPECT_EQ(looked.err, done.err);
  EXPECT_EQ(rt::read_folder(dry_.work()), before);
  // A run that ends, whatever it met, leaves no file of its own behind.
  for (const auto& entry : rt::read_folder(real_.work()))
    EXPECT_FALSE(rt::summary_leftover(entry.first)) << entry.first;
}

INSTANTIATE_TEST_SUITE_P(EachState, ProgramDryRunForesees, testing::ValuesIn(kStates),
                         [](const testing::TestParamInfo<State>& i) { return std::string(i.param.name); });

}  // namespace
