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
      err << "renumber: " << (o.bad_is_operand ? text::no_operands : text::unknown_option) << o.bad << ". "
          << text::usage << '\n';
      return finish_output(out, err, kRefused);
    case Options::run:
      break;
  }
  InputBuffer input;
  std::istream in(&input);
  const Direction dir = o.undo ? Direction::undo : Direction::forward;
  // Asked before the run: a window of the program's own closes with it, and
  // its lines with it, unless the run ends by waiting for Enter.
  const bool own_window = sys::window_closes_at_end();
  Tally tally;
  int status;
  if (o.dry_run) {
    LookingFolder folder(out);
    status = run(in, out, err, folder, dir, &tally);
  } else {
    DiskFolder folder;
    status = run(in, out, err, folder, dir, &tally);
  }
  if (own_window) {
    write_closing_line(out, tally, o.dry_run);
    sys::wait_for_enter();
  }
  return status;
}
