// The interrupts of a run: SIGINT, SIGTERM and SIGHUP on POSIX, and Ctrl-C,
// Ctrl-Break and the console's close on Windows (sys_interrupt_posix.cc,
// sys_interrupt_win32.cc). While they are caught, the first only asks the
// run to stop at its next safe point, between two renames; a second one
// ends the run at once, as it would without them.
#pragma once

namespace renumber {
namespace sys {

// From now until release_interrupts(), each interrupt that was not ignored
// at the start (nohup, a background job) asks the run to stop. Clears an
// earlier request.
void catch_interrupts();

// Gives each interrupt back the action it had before catch_interrupts();
// whether one came meanwhile. The request is cleared, and only
// end_by_interrupt() still knows which one it was.
bool release_interrupts();

// Whether an interrupt has come since catch_interrupts(), while caught;
// from any thread.
bool interrupt_requested();

// Waits `ms` milliseconds, or less where an interrupt is requested before
// or meanwhile; false if one was. On Windows it waits on an event while
// interrupts are caught, not in Sleep, so that it ends as the interrupt
// comes; uncaught (the dry run), nothing can cut it short, and it sleeps.
bool wait_unless_interrupted(unsigned ms);

// Ends the process as the interrupt that release_interrupts() told of would have, once the run has
// stopped and said so: on POSIX the signal's default action comes back and
// the signal is raised again, so that the shell sees 128 + its number and a
// calling script stops as it would for any program. What returns is the
// status to exit with where the process outlives that: on Windows, always
// 130 (a console's close, held in its handler meanwhile, then ends it).
int end_by_interrupt();

}  // namespace sys
}  // namespace renumber
