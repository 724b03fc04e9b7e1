#include <istream>

#include "options.h"
#include "renumber.h"
#include "sys.h"

int main(int argc, char** argv) {
  using namespace renumber;
  sys::init();
  Out out(1, sys::stream_encoding(1));
  Out err(2, sys::stream_encoding(2));
  const Options o = parse_options(argc, argv);
  switch (o.action) {
    case Options::help:
      out << text::help;
      return finish_output(out, err, kDone);
    case Options::version:
      out << "renumber " << RENUMBER_VERSION << '\n';
      return finish_output(out, err, kDone);
    case Options::bad_usage:
      err << "renumber: " << (o.bad_is_operand ? text::no_operands : text::unknown_option) << quoted(o.bad)
          << ". " << text::usage << '\n';
      return finish_output(out, err, kRefused);
    case Options::auto_with_undo:
      err << "renumber: " << text::auto_with_undo << ". " << text::usage << '\n';
      return finish_output(out, err, kRefused);
    case Options::run:
      break;
  }
  InputBuffer input(o.auto_counts ? InputBuffer::Reads::byte_by_byte : InputBuffer::Reads::in_chunks);
  std::istream in(&input);
  const Direction dir = o.undo ? Direction::undo : Direction::forward;
  // Typed answers end the last question's line with their echo; answers from
  // a pipe or a file leave it open, and on a terminal it is ended for them.
  Prompts prompts = Prompts::shown;
  if (o.quiet)
    prompts = Prompts::hidden;
  else if (sys::is_terminal(1) && !sys::is_terminal(0))
    prompts = Prompts::shown_then_ended;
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
