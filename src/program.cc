// The program: the options, and the run or the answer they ask for.
#include "program.h"

#include <istream>
#include <string>
#include <vector>

#include "check.h"
#include "folder.h"
#include "options.h"
#include "run.h"
#include "sys_folder.h"
#include "sys_interrupt.h"
#include "sys_streams.h"
#include "text_io.h"

namespace {

using namespace renumber;

// How the run goes, as the options and the standard streams have it. A
// window of the program's own closes when the program ends, and the run's
// lines with it: such a run shows its closing line, then waits for Enter.
Settings settings_for(const Options& o, bool on_terminal, bool own_window) {
  Settings s;
  s.dir = o.undo ? Direction::undo : Direction::forward;
  s.prompts = o.quiet ? Prompts::hidden : Prompts::shown;
  s.counts_from = o.auto_counts ? CountsFrom::folder : CountsFrom::answers;
  s.on_terminal = on_terminal;
  s.typed = sys::is_terminal(0);
  // Answers from a pipe or a file, questions on a screen: nothing else
  // shows the answers there.
  s.echo_answers = !o.quiet && sys::shows_on_screen(1) && !sys::shows_on_screen(0);
  s.echo_typed_ahead = !o.quiet && sys::shows_on_screen(1) && s.typed;
  s.closing_line = (on_terminal && !o.quiet) || own_window;
  s.dry_run = o.dry_run;
  s.verbose = o.verbose && !o.dry_run;
  return s;
}

// The run on the folder, real or looked at.
int run_in_folder(const Options& o, Out& out, Out& err, bool own_window) {
  const bool on_terminal = sys::is_terminal(1);
  // Typed answers are echoed where the questions are shown, and the echo
  // of a line end ends the question's line.
  Out* echo = on_terminal && sys::is_terminal(0) ? &out : nullptr;
  InputBuffer input(o.auto_counts ? InputBuffer::Reads::byte_by_byte : InputBuffer::Reads::in_chunks, echo);
  std::istream in(&input);
  Settings s = settings_for(o, on_terminal, own_window);
  if (const std::string* folder = o.folder()) s.folder = *folder;
  if (o.dry_run) {
    // First of all, so that it comes before the plan wherever stderr goes.
    // It is advice, not a failure: a stderr closed at the start, which
    // nobody reads, does not turn it into one.
    if (!sys::was_closed(2) && sys::folder_is_remote()) {
      write_error(err, text::dry_run_cannot_see);
    }
    DryRunFolder folder(out);
    return run(in, out, err, folder, s);
  }
  DiskFolder folder;
  return run(in, out, err, folder, s);
}

// Whether every operand is all digits and names no folder: answers given
// as arguments, which come on standard input instead.
bool answers_as_operands(const std::vector<std::string>& operands) {
  for (const std::string& a : operands)
    if (a.empty() || a.find_first_not_of("0123456789") != std::string::npos || sys::is_folder(a))
      return false;
  return true;
}

// The line of a command line that is refused; its status.
int refuse_usage(const Options& o, Out& err) {
  if (o.action == Options::bad_usage && o.bad_is_operand && answers_as_operands(o.operands))
    // The hint is what --help would be looked up for.
    write_error(err, text::extra_operand, quoted(o.bad_argument), "; ", text::answers_on_stdin);
  else if (o.action == Options::bad_usage)
    write_error(err, o.bad_is_operand ? text::extra_operand : text::unknown_option, quoted(o.bad_argument),
                ". ", text::see_help);
  else if (o.action == Options::auto_with_undo)
    write_error(err, text::not_together, "-a, -u. ", text::see_help);
  else
    // The option that renames, or lists the renames, named beside -c as the
    // -au refusal names its pair.
    write_error(err, text::not_together, "-c, ",
                o.dry_run       ? "-n"
                : o.undo        ? "-u"
                : o.auto_counts ? "-a"
                                : "-v",
                ". ", text::see_help);
  return kRefused;
}

// Makes the folder operand the current folder; false, said on `err` with
// the OS's reason, when it cannot be entered.
bool enter(const std::string& folder, Out& err) {
  const sys::Result r = sys::enter_folder(folder);
  if (r.ok()) return true;
  if (answers_as_operands({folder}))
    write_error(err, quoted_name(folder, err.form()), ": ", text::cannot_enter, describe(r, err.form()), "; ",
                text::answers_on_stdin);
  else
    write_error(err, quoted_name(folder, err.form()), ": ", text::cannot_enter, describe(r, err.form()));
  return false;
}

// What the options ask for, from the answer to the exit status.
int act(const Options& o, Out& out, Out& err, bool own_window) {
  switch (o.action) {
    case Options::help:
      out << text::help << (sys::shell() == sys::Shell::posix ? text::help_posix : text::help_windows);
      return finish_output(out, err, kDone, StdoutReaderGone::ends_quietly);
    case Options::version:
      out << "renumber " << RENUMBER_VERSION << '\n';
      return finish_output(out, err, kDone, StdoutReaderGone::ends_quietly);
    case Options::bad_usage:
    case Options::auto_with_undo:
    case Options::check_with_other:
      return finish_output(out, err, refuse_usage(o, err));
    case Options::check_series:
    case Options::run:
      break;
  }
  if (o.folder() && !enter(*o.folder(), err)) return finish_output(out, err, kRefused);
  if (o.action == Options::check_series) {
    DiskFolder folder;
    return finish_output(out, err, check_folder(folder, out, err, sys::is_terminal(1) && !o.quiet),
                         StdoutReaderGone::ends_quietly);
  }
  return run_in_folder(o, out, err, own_window);
}

}  // namespace

int renumber::program(int argc, char** argv) {
  sys::init();
  StreamWriter stdout_stream(1), stderr_stream(2);
  Out out(stdout_stream, {sys::language(), sys::stream_encoding(1)});
  Out err(stderr_stream, {sys::language(), sys::stream_encoding(2)});
  const Options o = parse_options(sys::arguments(argc, argv));
  // Failures and refusals start on a line of their own on the screen, and
  // after the renames listed before them.
  if (sys::is_terminal(1) || o.verbose) err.share_screen_with(out);
  // A window of the program's own closes as the program ends, and its lines
  // with it: every exit waits for Enter there, a refused command line's too.
  const bool own_window = sys::window_closes_at_end();
  const int status = act(o, out, err, own_window);
  // An interrupt asks the window to close: no wait for Enter.
  if (own_window && status != kInterrupted) {
    out.end_line();
    out << text::press_enter << '\n';
    out.flush();
    sys::wait_for_enter();
  }
  return status == kInterrupted ? sys::end_by_interrupt() : status;
}
