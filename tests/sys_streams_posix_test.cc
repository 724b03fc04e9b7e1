// Writing a descriptor to its end, for the standard streams and the
// summary alike.
#include <gtest/gtest.h>

#include <cerrno>

#include "harness.h"
#include "sys_folder.h"
#include "sys_posix.h"
#include "sys_posix_fixture.h"
#include "sys_streams.h"

namespace {

// The budget for waits on held files, which the POSIX seam never spends.
renumber::sys::HeldWaits no_waits;

namespace posix = renumber::sys::posix;
using renumber::sys::Fail;
using seam_test::InFolder;

// A write that takes nothing and reports nothing, as a faulty FUSE server
// can answer, is a failure of the device: trying again would never end.
TEST_F(InFolder, WriteThatTakesNothingIsAnIoFailure) {
  static int writes;
  posix::calls.write = [](int, const void*, size_t) -> ssize_t {
    if (++writes > 1000) {  // stops a loop that would otherwise never end
      errno = EFAULT;
      return -1;
    }
    return 0;
  };
  writes = 0;
  EXPECT_EQ(renumber::sys::write_stream(1, "x").fail, Fail::io);
  EXPECT_EQ(writes, 1);
  rt::write_files(".", {{".info", "9\n2000\n"}});
  writes = 0;
  EXPECT_EQ(renumber::sys::replace_text_file(".info", "3\n2000\n", no_waits).fail, Fail::io);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(rt::read_folder("."), (rt::Files{{".info", "9\n2000\n"}}));
}

}  // namespace
