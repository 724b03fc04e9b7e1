// A FUSE filesystem that a test mounts, whose daemon ends with the test's
// process however that ends, and the images that FAT and exFAT are mounted
// from.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "harness.h"

namespace rt {

// Call first in a test that mounts: a mount namespace of the test's own, so
// that its mounts are seen by nothing else and go with its last process.
// False where the kernel refuses it.
bool own_mount_namespace();

// The daemon of one FUSE mount, run in the foreground as this process's own
// child: the kernel kills it (PR_SET_PDEATHSIG) as soon as the thread that
// started it ends, so a test that is killed, even by SIGKILL, leaves no
// daemon behind, and no copy of the machine's mounts with it.
class FuseDaemon {
 public:
  // Starts `words` (a daemon told to stay in the foreground) and waits up to
  // 10 s until `mountpoint` is a FUSE mount. Its output goes nowhere.
  FuseDaemon(const std::vector<std::string>& words, const fs::path& mountpoint);
  // Unmounts, ends the daemon and waits for it.
  ~FuseDaemon();
  FuseDaemon(const FuseDaemon&) = delete;
  FuseDaemon& operator=(const FuseDaemon&) = delete;

  bool mounted() const { return mounted_; }
  pid_t pid() const { return pid_; }

 private:
  fs::path mountpoint_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

// Whether bindfs is installed and /dev/fuse may be opened, as a bindfs
// mount needs.
bool bindfs_can_mount();

// bindfs from `under` onto `mountpoint`, in the foreground.
std::vector<std::string> bindfs_words(const fs::path& under, const fs::path& mountpoint);

// A loop device over an image file, detached by the kernel once the last
// one to hold it open lets go (LO_FLAGS_AUTOCLEAR): the daemon that mounts
// it, or this object if nothing does.
class LoopDevice {
 public:
  explicit LoopDevice(const fs::path& image);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  // Empty where no device could be had.
  const std::string& path() const { return path_; }
  // Lets go of the device, once the daemon holds it.
  void release();

 private:
  std::string path_;
  int fd_ = -1;
};

// The filesystems that users keep on USB sticks, mounted through FUSE.
enum class Stick { fat, exfat };

// An image of `stick` of 32 MiB at `image`, mounted on `mountpoint` through
// its FUSE daemon (fusefat, exfat-fuse), with the mount `options` if any
// (exFAT: "uid=0,gid=0,dmask=000,fmask=022"). Why it cannot be, where it
// cannot.
class StickMount {
 public:
  StickMount(Stick stick, const fs::path& image, const fs::path& mountpoint, const std::string& options = "");
  // "" where it is mounted, or why not.
  const std::string& why_not() const { return why_not_; }

 private:
  std::string why_not_;
  std::unique_ptr<LoopDevice> loop_;
  std::unique_ptr<FuseDaemon> daemon_;
};

}  // namespace rt
