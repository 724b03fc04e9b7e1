#include "folder.h"

#include <gtest/gtest.h>

namespace {

// A name must never be passed over when the OS could still find a task's
// file under it, and never count for a task when it cannot be one.
TEST(ParseSourceName, MatchesWhatTheFilesystemMightMatch) {
  struct Row {
    const char* name;
    bool ok;
    int task;
    long long index;
  } rows[] = {
      {"01-01.txt", true, 1, 1},
      {"12-103.txt", true, 12, 103},
      {"00-07.TXT", true, 0, 7},
      {"0001-0005.Txt", true, 1, 5},
      {"99-2147483647.txt", true, 99, 2147483647},
      {"05-99999999999999999999.txt", true, 5, 2147483647},
      {"100-01.txt", false, 0, 0},
      {"01-01.txt.bak", false, 0, 0},
      {"01-01.tx", false, 0, 0},
      {"01_01.txt", false, 0, 0},
      {"-01.txt", false, 0, 0},
      {"01-.txt", false, 0, 0},
      {".1.in", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Row& r : rows) {
    int task = -1;
    long long index = -1;
    ASSERT_EQ(renumber::parse_source_name(r.name, task, index), r.ok) << r.name;
    if (r.ok) {
      EXPECT_EQ(task, r.task) << r.name;
      EXPECT_EQ(index, r.index) << r.name;
    }
  }
}

}  // namespace
