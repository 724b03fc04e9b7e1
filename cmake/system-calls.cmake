# Which calls the POSIX build can use beyond POSIX itself. Sets
# system_calls to their compile definitions:
# - the no-replace rename (renameat2 on Linux, renamex_np on macOS); without
#   one the program renames through link then unlink, or check then rename;
# - what the dry run can ask about a file without changing it: statx's
#   attributes (immutable, append-only, mount root, each where the headers
#   know it), and Linux's statfs, which tells tmpfs and the filesystems of a
#   server apart.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

cmake_push_check_state(RESET)
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
# glibc 2.28 and later declare renameat2 in <stdio.h>; Linux 3.15 and later
# carry it out.
check_cxx_source_compiles([[
#include <fcntl.h>
#include <stdio.h>
int main() { return renameat2(AT_FDCWD, "a", AT_FDCWD, "b", RENAME_NOREPLACE); }
]] RENUMBER_CHECK_RENAMEAT2)
if(APPLE)
  check_cxx_source_compiles([[
#include <stdio.h>
int main() { return renamex_np("a", "b", RENAME_EXCL); }
]] RENUMBER_CHECK_RENAMEX_NP)
endif()
# statx, and each of its flags on its own: older headers that lack the mount
# root (before Linux 5.8) still tell immutable and append-only apart.
check_cxx_source_compiles([[
#include <fcntl.h>
#include <sys/stat.h>
int main() {
  struct statx s;
  return statx(AT_FDCWD, "a", AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID, &s) +
         static_cast<int>(s.stx_attributes & s.stx_attributes_mask);
}
]] RENUMBER_CHECK_STATX)
foreach(flag IMMUTABLE APPEND MOUNT_ROOT)
  check_cxx_source_compiles("
#include <fcntl.h>
#include <sys/stat.h>
int main() { return static_cast<int>(STATX_ATTR_${flag} != 0); }
" RENUMBER_CHECK_STATX_ATTR_${flag})
endforeach()
check_cxx_source_compiles([[
#include <linux/magic.h>
#include <sys/vfs.h>
int main() {
  struct statfs s;
  return statfs(".", &s) == 0 && s.f_type == TMPFS_MAGIC;
}
]] RENUMBER_CHECK_LINUX_STATFS)
cmake_pop_check_state()

set(system_calls "")
foreach(call RENAMEAT2 RENAMEX_NP STATX STATX_ATTR_IMMUTABLE STATX_ATTR_APPEND STATX_ATTR_MOUNT_ROOT
    LINUX_STATFS)
  if(RENUMBER_CHECK_${call})
    list(APPEND system_calls RENUMBER_HAVE_${call}=1)
  endif()
endforeach()
