// The program's exit statuses, and the flush of both streams that every exit
// takes, so that a failed write is never lost behind a status of 0.
#pragma once

#include "text_io.h"

namespace renumber {

// An interrupt that stopped the run ends it by its own signal on POSIX,
// which the shell shows as 128 + its number; Windows exits with 130.
enum Exit { kDone = 0, kFailed = 1, kRefused = 2, kInterrupted = 130 };

// What a stdout whose reader has gone (a closed pipe) comes to: a failure,
// or a quiet end where stdout carries the job itself (help, version, a
// check, a dry run's plan), as a reader may stop once it has read enough.
enum class StdoutReaderGone { is_a_failure, ends_quietly };

// Writes what is left on both streams and reports a failed stdout on
// stderr; `status`, or 1 if a stream failed where all else went through.
int finish_output(Out& out, Out& err, int status,
                  StdoutReaderGone reader_gone = StdoutReaderGone::is_a_failure);

}  // namespace renumber
