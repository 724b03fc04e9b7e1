// The program's start: the options, and the run or the answer they ask for.
#include <istream>

#include "dry_run.h"
#include "options.h"
#include "run.h"
#include "sys.h"

namespace {

using namespace renumber;

// Typed answers end the last question's line with their echo; answers from
// a pipe or a file leave it open, and on a terminal it is ended for them.
Prompts prompts_for(const Options& o) {
  if (o.quiet) return Prompts::hidden;
  if (sys::is_terminal(1) && !sys::is_terminal(0)) return Prompts::shown_then_ended;
  return Prompts::shown;
}

// The run on the folder, real or looked at; in a window of the program's
// own, it then says how it went and waits for Enter.
int run_in_folder(const Options& o, Out& out, Out& err) {
  InputBuffer input(o.auto_counts ? InputBuffer::Reads::byte_by_byte : InputBuffer::Reads::in_chunks);
  std::istream in(&input);
  const Direction dir = o.undo ? Direction::undo : Direction::forward;
  const Prompts prompts = prompts_for(o);
  const Counts counts = o.auto_counts ? Counts::from_folder : Counts::asked;
  // --auto ends each line it answers itself, so the plan needs no line of
  // its own to start on.
  const bool line_open = prompts == Prompts::shown && counts == Counts::asked;
  // Asked before the run: a window of the program's own closes with it, and
  // its lines with it, unless the run ends by waiting for Enter.
  const bool own_window = sys::window_closes_at_end();
  Tally tally;
  int status;
  if (o.dry_run) {
    if (sys::folder_is_remote()) {
      err << "renumber: " << text::dry_run_cannot_see << '\n';
      err.flush();
    }
    LookingFolder folder(out, line_open);
    status = run(in, out, err, folder, dir, prompts, counts, &tally);
  } else {
    DiskFolder folder;
    status = run(in, out, err, folder, dir, prompts, counts, &tally);
  }
  if (own_window) {
    write_closing_line(out, tally, o.dry_run);
    sys::wait_for_enter();
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  sys::init();
  StreamWriter stdout_stream(1), stderr_stream(2);
  Out out(stdout_stream, sys::stream_encoding(1));
  Out err(stderr_stream, sys::stream_encoding(2));
  const Options o = parse_options(argc, argv);
  switch (o.action) {
    case Options::help:
      out << text::help;
      return finish_output(out, err, kDone);
    case Options::version:
      out << "renumber " << RENUMBER_VERSION << '\n';
      return finish_output(out, err, kDone);
    case Options::bad_usage:
      err << "renumber: " << (o.bad_is_operand ? text::no_operands : text::unknown_option)
          << quoted(o.bad_argument) << ". " << text::usage << '\n';
      return finish_output(out, err, kRefused);
    case Options::auto_with_undo:
      err << "renumber: " << text::auto_with_undo << ". " << text::usage << '\n';
      return finish_output(out, err, kRefused);
    case Options::run:
      break;
  }
  return run_in_folder(o, out, err);
}
