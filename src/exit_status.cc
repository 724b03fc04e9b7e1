// The end of output on every exit path.
#include "exit_status.h"

#include "reasons.h"

namespace renumber {

int finish_output(Out& out, Out& err, int status) {
  out.flush();
  if (out.failed()) write_error(err, text::output_failed, describe(out.failure(), err.form()));
  err.flush();
  if (status == kDone && (out.failed() || err.failed())) status = kFailed;
  return status;
}

}  // namespace renumber
