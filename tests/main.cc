// Usage: renumber_tests [gtest flags] [--renumber="WORDS"], where WORDS start
// the program under test; RENUMBER_CMD in the environment does the same, and
// without either the program built beside these tests is run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "harness.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string cmd = RENUMBER_DEFAULT_CMD;
  if (const char* env = std::getenv("RENUMBER_CMD")) cmd = env;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--renumber=", 0) == 0) cmd = a.substr(11);
  }
  std::istringstream words(cmd);
  for (std::string w; words >> w;) rt::command.push_back(w);
  return RUN_ALL_TESTS();
}
