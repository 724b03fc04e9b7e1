// The command line: a few options, no operands.
#pragma once

#include <string>

namespace renumber {

struct Options {
  enum Action { run, help, version, bad_usage } action = run;
  bool dry_run = false;  // look only; show the plan
  bool undo = false;     // rename the targets back to their sources
  std::string bad;       // the argument that made the usage bad
  bool bad_is_operand = false;
};

Options parse_options(int argc, const char* const* argv);

}  // namespace renumber
