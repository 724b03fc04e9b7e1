// Usage: renumber_tests [gtest flags] [--under-wine] [--renumber WORD...]
// Every argument after --renumber is one word of the command that starts the
// program under test, taken as it is, blanks and all. Without --renumber,
// RENUMBER_CMD in the environment names the program to run, and without that
// the program built beside these tests is run. --under-wine says that the
// command runs the Windows build under Wine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"

int main(int argc, char** argv) {
  int own = argc;  // where the command starts; gtest sees the arguments before it
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--renumber") == 0) {
      own = i;
      break;
    }
  for (int i = own + 1; i < argc; ++i) rt::command.emplace_back(argv[i]);
  if (own < argc && rt::command.empty()) {
    std::fprintf(stderr, "renumber_tests: --renumber needs the command after it\n");
    return 2;
  }
  if (rt::command.empty()) {
    const char* env = std::getenv("RENUMBER_CMD");
    rt::command.emplace_back(env && *env ? env : RENUMBER_DEFAULT_CMD);
  }

  int kept = 1;
  for (int i = 1; i < own; ++i) {
    if (std::strcmp(argv[i], "--under-wine") == 0) {
      rt::set_under_wine(true);
    } else if (std::strncmp(argv[i], "--renumber=", 11) == 0) {
      // The old one-string form split paths with blanks; refuse it rather
      // than test some other program.
      std::fprintf(stderr, "renumber_tests: use --renumber WORD... instead of %s\n", argv[i]);
      return 2;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argv[kept] = nullptr;
  testing::InitGoogleTest(&kept, argv);
  return RUN_ALL_TESTS();
}
