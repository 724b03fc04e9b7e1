// The table of whole runs: the folder before, the answers and the arguments,
// then the streams, the status and the folder after. Each file instantiates
// the rows of what it tests under one name, so that a row keeps its name
// wherever it stands.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

namespace rt {

struct Case {
  const char* name;
  Files before;
  std::string input;
  std::string out;  // expected stdout, already CP949
  Files after;      // the whole folder afterwards
  int status;
  std::string err = "";                // expected stderr, UTF-8
  std::vector<std::string> args = {};  // after the program's name
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

inline std::string case_name(const testing::TestParamInfo<Case>& i) { return i.param.name; }

// Defined in blackbox_test.cc: runs the case and compares all of it.
class ProgramRun : public testing::TestWithParam<Case> {};

// What ends every line that refuses the command line.
inline const std::string kUsage = "renumber --help 를 보십시오\n";

}  // namespace rt
