// The command line: a few options, no operands.
#pragma once

#include <string>

namespace renumber {

struct Options {
  // auto_with_undo: an undo cannot take its counts from the folder, since it
  // needs those of the run that it undoes.
  enum Action { run, help, version, bad_usage, auto_with_undo } action = run;
  bool dry_run = false;      // look only; show the plan
  bool undo = false;         // rename the targets back to their sources
  bool auto_counts = false;  // only the first question is asked; the folder gives the rest
  std::string bad;           // the argument that made the usage bad
  bool bad_is_operand = false;
};

Options parse_options(int argc, const char* const* argv);

}  // namespace renumber
