// One run from the first question to the exit status: its steps in order,
// what refuses it, and what is left on the streams at its end.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "exit_status.h"
#include "folder.h"
#include "listing.h"
#include "pass.h"
#include "questions.h"
#include "text_io.h"

namespace renumber {

// What the user sees of the questions on stdout.
enum class Prompts {
  shown,   // each one, the last left open for the answer after it
  hidden,  // none: the answers come from a pipe or a file (-q)
};

// Where a run takes each task's count of files from: the answers, or the
// source files present (--auto).
enum class CountsFrom { answers, folder };

// How a run goes, as the options and the standard streams have it.
struct Settings {
  Direction dir = Direction::forward;
  Prompts prompts = Prompts::shown;
  CountsFrom counts_from = CountsFrom::answers;
  // Stdout is a terminal: no line of the questions is left open there.
  bool on_terminal = false;
  // Stdin is a terminal: someone types the answers, and an answer that
  // cannot be taken is asked again rather than refusing the run.
  bool typed = false;
  // A run that is not refused ends with the closing line; `dry_run` makes
  // it say what would be.
  bool closing_line = false;
  bool dry_run = false;
  // Each rename done is listed on stdout, as the dry run lists its plan.
  bool verbose = false;
  // The questions show on a screen and the answers come from elsewhere: each
  // answer taken is written after its question, as a transcript.
  bool echo_answers = false;
  // The questions show on a screen and someone types the answers: an answer
  // typed ahead, on an earlier question's line, is written after its own.
  bool echo_typed_ahead = false;
  // The folder operand, as given, where the run was told its folder: the
  // command that gives the answers again names it.
  std::optional<std::string> folder;
};

// The listing that the pass goes by, in the run's direction: a forward run
// lists the folder even when the counts add up to nothing, so that the
// files the answers leave out can be named (--auto has listed it already);
// an undo with nothing to rename back does not list it.
struct RunListing {
  std::optional<SourceListing> sources;
  std::optional<TargetListing> targets;

  void list(const Answers& a, Direction dir, Folder& folder);
  const PassListing* for_pass() const;
  // A listing that went through and shows none of the run's files.
  bool none_here(const Answers& a) const;
};

// The whole run. A forward run whose folder could be listed ends by naming
// the source files present that the answers leave out.
int run(std::istream& in, Out& out, Out& err, Folder& folder, const Settings& settings = {});

// The one line a run ends with on a terminal: how many files were renamed
// (in a dry run: would be), to which targets, how many not, and how many
// the answers left out.
void write_closing_line(Out& out, const Tally& tally, bool dry_run);

}  // namespace renumber
