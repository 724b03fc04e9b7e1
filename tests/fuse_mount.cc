// FUSE mounts whose daemons end with the test, and the images of USB sticks.
#include "fuse_mount.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace rt {

namespace {

// Mounts FUSE filesystems by forking the daemon as a child and polling the mountpoint's filesystem
// type until it reads as FUSE. StickMount builds on this: it makes and formats an image, puts a
// loop device under it for exFAT, then hands the finished command line to FuseDaemon. No step
// reports failure by throwing a message of its own: callers ask mounted(), path() or why_not()
// after construction.
constexpr long kFuseMagic = 0x65735546;

bool is_fuse(const fs::path& p) {
  struct statfs st;
  return statfs(p.c_str(), &st) == 0 && st.f_type == kFuseMagic;
}

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

bool fuse_device_usable() { return access("/dev/fuse", R_OK | W_OK) == 0; }

}  // namespace

bool own_mount_namespace() {
  // A new namespace keeps the propagation of the mounts it copies, so under a shared / a test's
  // mounts would still reach the outside; making the whole tree private stops that.
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

FuseDaemon::FuseDaemon(const std::vector<std::string>& words, const fs::path& mountpoint)
    : mountpoint_(mountpoint) {
  // Taken before the fork, because a parent that dies before the prctl call triggers no signal and
  // shows only as a changed getppid().
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Ends with the test's thread, and at once if that has ended already.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    exec_words(words);
  }
  if (pid_ < 0) return;
  for (int waited = 0; waited < 10000 && !mounted_; waited += 10) {
    mounted_ = is_fuse(mountpoint_);
    // A daemon that exits early is reaped here and ends the wait at once, not after the full 1000
    // rounds of 10 ms.
    if (mounted_ || waitpid(pid_, nullptr, WNOHANG) == pid_) break;
    usleep(10000);
  }
  if (!mounted_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    // As after a failed fork, -1 tells the destructor that there is nothing to unmount or kill.
    pid_ = -1;
  }
}

FuseDaemon::~FuseDaemon() {
  if (pid_ < 0) return;
  // MNT_DETACH takes the mount away even while files on it are open, where a plain unmount would
  // fail as busy.
  umount2(mountpoint_.c_str(), MNT_DETACH);
  kill(pid_, SIGTERM);
  if (!reaped_within(pid_, 2000)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool bindfs_can_mount() { return have("bindfs") && fuse_device_usable(); }

std::vector<std::string> bindfs_words(const fs::path& under, const fs::path& mountpoint) {
  return {"bindfs", "-f", under.string(), mountpoint.string()};
}

LoopDevice::LoopDevice(const fs::path& image) {
  const int image_fd = open(image.c_str(), O_RDWR | O_CLOEXEC);
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  // Another test may take the free device first: then the next is tried.
  for (int tries = 0; image_fd >= 0 && control >= 0 && tries < 20 && fd_ < 0; ++tries) {
    // This only reports a free number and reserves nothing, so LOOP_CONFIGURE below can still lose
    // the device to another process.
    const int n = ioctl(control, LOOP_CTL_GET_FREE);
    if (n < 0) break;
    const std::string path = "/dev/loop" + std::to_string(n);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    loop_config config{};
    config.fd = static_cast<unsigned>(image_fd);
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
      // Kept open on purpose: with autoclear set, closing the last descriptor would detach the
      // image again.
      fd_ = fd;
      path_ = path;
    } else {
      close(fd);
    }
  }
  if (control >= 0) close(control);
  if (image_fd >= 0) close(image_fd);
}

LoopDevice::~LoopDevice() { release(); }

void LoopDevice::release() {
  if (fd_ >= 0) close(fd_);
  // Makes a second call harmless, as when the destructor follows an explicit release.
  fd_ = -1;
}

StickMount::StickMount(Stick stick, const fs::path& image, const fs::path& mountpoint,
                       const std::string& options) {
  const bool fat = stick == Stick::fat;
  const char* daemon = fat ? "fusefat" : "mount.exfat-fuse";
  const char* mkfs = fat ? "mkfs.vfat" : "mkfs.exfat";
  if (!have(daemon) || !have(mkfs)) {
    why_not_ = std::string("needs ") + daemon + " and " + mkfs + " (.ci/run installs them)";
    return;
  }
  if (!fuse_device_usable()) {
    why_not_ = "needs /dev/fuse";
    return;
  }
  write_files(image.parent_path(), {{image.filename().string(), ""}});
  fs::resize_file(image, std::uintmax_t{32} << 20);
  const std::string made = std::string(mkfs) + " '" + image.string() + "' >/dev/null 2>&1";
  if (std::system(made.c_str()) != 0) {
    why_not_ = std::string(mkfs) + " failed";
    return;
  }
  std::vector<std::string> words;
  if (fat) {
    // rw+: fusefat mounts read-only unless told otherwise.
    words = {daemon, "-f", "-o", "rw+", image.string(), mountpoint.string()};
  } else {
    // exfat-fuse wants a block device; -d keeps it in the foreground.
    loop_ = std::make_unique<LoopDevice>(image);
    if (loop_->path().empty()) {
      why_not_ = "no loop device to be had";
      return;
    }
    words = {daemon, "-d", loop_->path(), mountpoint.string()};
  }
  // Goes right after the program name, so fusefat with options "X" runs as: fusefat -o X -f -o rw+
  // image mountpoint.
  if (!options.empty()) words.insert(words.begin() + 1, {"-o", options});
  daemon_ = std::make_unique<FuseDaemon>(words, mountpoint);
  // Only now, since the FuseDaemon constructor returns once the mount is up or has failed;
  // released earlier, the device could vanish before the daemon opened it.
  if (loop_) loop_->release();
  if (!daemon_->mounted()) why_not_ = std::string(daemon) + " did not mount the image";
}

}  // namespace rt
