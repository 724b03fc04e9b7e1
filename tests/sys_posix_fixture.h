// The folder that each test of the POSIX seam runs in, and the seam's
// system calls put back as they were after it.
#pragma once

#include <gtest/gtest.h>

#include "harness.h"
#include "sys_folder.h"
#include "sys_posix.h"

namespace seam_test {

class InFolder : public testing::Test {
 protected:
  void SetUp() override {
    old_ = rt::fs::current_path();
    rt::fs::current_path(dir_.work());
    renumber::sys::posix::learned = {};
  }
  void TearDown() override {
    renumber::sys::unlock_folder();
    rt::fs::current_path(old_);
    renumber::sys::posix::calls = renumber::sys::posix::real_calls;
    renumber::sys::posix::learned = {};
  }
  // The seam's calls and what a run has learned, as a run starts.
  static void afresh() {
    renumber::sys::unlock_folder();
    renumber::sys::posix::calls = renumber::sys::posix::real_calls;
    renumber::sys::posix::learned = {};
  }
  rt::TempDir dir_;
  rt::fs::path old_;
};

}  // namespace seam_test
