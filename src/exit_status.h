// The program's exit statuses, and the flush of both streams that every exit
// takes, so that a failed write is never lost behind a status of 0.
#pragma once

#include "text_io.h"

namespace renumber {

enum Exit { kDone = 0, kFailed = 1, kRefused = 2 };

// Writes what is left on both streams and reports a failed stdout on
// stderr; `status`, or 1 if a stream failed where all else went through.
int finish_output(Out& out, Out& err, int status);

}  // namespace renumber
