# Which no-replace rename call the POSIX build can use. Sets rename_calls to
# the compile definitions for it; empty means the generic path (link then
# unlink, or check then rename), which is also what RENUMBER_GENERIC_POSIX asks for.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

set(rename_calls "")
if(RENUMBER_GENERIC_POSIX)
  message(STATUS "No-replace rename: generic POSIX path (RENUMBER_GENERIC_POSIX)")
  return()
endif()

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
cmake_pop_check_state()

if(RENUMBER_CHECK_RENAMEAT2)
  list(APPEND rename_calls RENUMBER_HAVE_RENAMEAT2=1)
endif()
if(RENUMBER_CHECK_RENAMEX_NP)
  list(APPEND rename_calls RENUMBER_HAVE_RENAMEX_NP=1)
endif()
