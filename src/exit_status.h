// The program's exit statuses, and the flush of both streams that every exit
// takes, so that a failed write is never lost behind a status of 0.
#pragma once

#include "text_io.h"

namespace renumber {

// An interrupt that stopped the run ends it by its own signal on POSIX,
// which the shell shows as 128 + its number; Windows exits with 130.
enum Exit { kDone = 0, kFailed = 1, kRefused = 2, kInterrupted = 130 };

// Whether stdout carries the job itself (help, version, a check, a dry
// run's plan), so that a reader that stops early is no failure.
enum class StdoutIs { a_side_channel, the_job };

// Writes what is left on both streams and reports a failed stdout on
// stderr; `status`, or 1 if a stream failed where all else went through.
// Stdout that is the job and whose reader has gone ends quietly instead.
int finish_output(Out& out, Out& err, int status, StdoutIs stdout_is = StdoutIs::a_side_channel);

}  // namespace renumber
