// The end of output on every exit path.
#include "exit_status.h"

#include "text_io.h"

namespace renumber {

int finish_output(Out& out, Out& err, int status, StdoutReaderGone reader_gone) {
  out.flush();
  const bool quiet_end =
      reader_gone == StdoutReaderGone::ends_quietly && out.failed() && sys::no_reader(out.failure());
  const bool out_failed = out.failed() && !quiet_end;
  if (out_failed) write_error(err, text::output_failed, describe(out.failure(), err.form()));
  err.flush();
  // A stderr closed at start was never meant to be read: on a run that went
  // through, only notes could have gone there.
  const bool err_failed = err.failed() && err.failure().fail != sys::Fail::closed;
  if (status == kDone && (out_failed || err_failed)) status = kFailed;
  return status;
}

}  // namespace renumber
