// The command that gives a run's accepted answers again: what a person
// copies to run the same answers, or to undo them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "questions.h"
#include "sys_streams.h"

namespace renumber {

using sys::Shell;

// Which run the command starts with the answers.
enum class Rerun {
  typed,  // the same run, every answer piped in: echo 1 13 3 1 4 7 2 | renumber -q
  undo,   // its undo: echo 1 13 3 1 4 7 2 | renumber -uq
  auto_,  // -a again, only the kind piped in: echo 1 | renumber -aq
};

// A folder as `shell` reads it back as one word. `holds` is false where the
// quotes do not keep the name as it is: on Windows a `"`, a `%` (cmd expands
// it) or a `$` or backquote (PowerShell does), and on either a control
// character, which is shown as \xHH so that it cannot act on the terminal.
struct Quoted {
  std::string word;
  bool holds = true;
};
Quoted shell_quoted(std::string_view folder, Shell shell);

// The command line, with no line end, that pipes `a` as accepted into
// renumber in the form `rerun` names: the kind as 1 or 2, then the stated
// number of files, the number of tasks, the first task and each task's
// count (the kind alone for Rerun::auto_). A folder, when given, stands last
// as the run's operand, quoted for `shell`, after -- when it starts with -.
std::string answers_command(const Answers& a, Rerun rerun, const std::optional<std::string_view>& folder,
                            Shell shell);

}  // namespace renumber
