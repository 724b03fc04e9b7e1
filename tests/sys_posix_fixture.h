// The folder that each test of the POSIX seam runs in, and the seam's
// system calls put back as they were after it.
#pragma once

#include <gtest/gtest.h>

#include "harness.h"
#include "sys_posix.h"

namespace seam_test {

class InFolder : public testing::Test {
 protected:
  void SetUp() override {
    old_ = rt::fs::current_path();
    rt::fs::current_path(dir_.work());
  }
  void TearDown() override {
    rt::fs::current_path(old_);
    renumber::sys::posix::calls = renumber::sys::posix::real_calls;
  }
  rt::TempDir dir_;
  rt::fs::path old_;
};

}  // namespace seam_test
