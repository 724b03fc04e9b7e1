// POSIX: root's powers as this process holds them, read from /proc through
// the seam, so that the tests can give them any value.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sys_posix.h"

namespace renumber {
namespace sys {
namespace posix {

namespace {

// The capabilities' bits in CapEff, as Linux numbers them.
constexpr int CAP_FOWNER = 3;         // other users' files, the sticky rule
constexpr int CAP_SYS_RESOURCE = 24;  // the blocks kept back for root

}  // namespace

Powers powers() {
  Powers p;
  const std::string status = calls.read_system_file("/proc/self/status");
  const std::size_t at = status.find("\nCapEff:");
  if (at == std::string::npos) return p;
  const unsigned long long caps = std::strtoull(status.c_str() + at + 8, nullptr, 16);
  p.fowner = (caps >> CAP_FOWNER) & 1;
  p.sys_resource = (caps >> CAP_SYS_RESOURCE) & 1;
  // The first namespace maps all 2^32 ids onto themselves in one line.
  unsigned long long inside = 1, outside = 1, count = 0;
  std::sscanf(calls.read_system_file("/proc/self/uid_map").c_str(), "%llu %llu %llu", &inside, &outside,
              &count);
  p.whole_system = inside == 0 && outside == 0 && count == 4294967295ULL;
  p.overflow_uid =
      static_cast<uid_t>(std::atoi(calls.read_system_file("/proc/sys/kernel/overflowuid").c_str()));
  p.overflow_gid =
      static_cast<gid_t>(std::atoi(calls.read_system_file("/proc/sys/kernel/overflowgid").c_str()));
  return p;
}

}  // namespace posix
}  // namespace sys
}  // namespace renumber
