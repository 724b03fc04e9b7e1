// The command line: a few options, and at most one operand, the folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "texts.h"

namespace renumber {

struct Options {
  // auto_with_undo: an undo cannot take its counts from the folder, since it
  // needs those of the run that it undoes.
  // check_with_other: a check changes nothing, so nothing that renames, or
  // lists the renames, goes with it.
  enum Action { run, help, version, bad_usage, auto_with_undo, check_series, check_with_other } action = run;
  bool dry_run = false;      // look only; show the plan
  bool undo = false;         // rename the targets back to their sources
  bool auto_counts = false;  // only the first question is asked; the folder gives the rest
  bool quiet = false;        // ask nothing aloud: the answers come from a pipe or a file
  bool check = false;        // rename nothing; say whether the folder's series is whole
  bool verbose = false;      // list each rename done on stdout
  std::string bad_argument;  // the first that made the usage bad
  bool bad_is_operand = false;
  // Every operand, in order: the first is the folder to work in; a second
  // makes the usage bad.
  std::vector<std::string> operands;

  // The folder that the run works in, as if it had started there, if one
  // was given.
  const std::string* folder() const { return operands.empty() ? nullptr : &operands.front(); }
};

// `args` are the words after the program's name. Options may stand before
// or after the operand, and "--" ends them: every word after it is an
// operand. Only ASCII letters name options, so an argument that is not
// plain ASCII is never taken for one.
Options parse_options(const std::vector<std::string>& args);

// `arg` as a message shows it: in '...', with \' and \\ for a quote and a
// backslash, and every byte that is not printable ASCII as \xHH, so that
// the message stays valid text in any encoding and an empty argument shows.
std::string quoted(std::string_view arg);

// A folder's name as a message in `form` shows it: as quoted() does, but a
// Korean text in UTF-8 keeps each character that a terminal shows as
// itself (Hangul, for one), so that a folder named in Korean reads as its
// name. Controls and the marks that hide or turn text stay escaped.
std::string quoted_name(std::string_view name, TextForm form);

}  // namespace renumber
