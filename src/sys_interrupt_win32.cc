// Windows: Ctrl-C, Ctrl-Break and the console's close, caught by a console
// control handler, which Windows calls on a thread of its own.
#include "sys_interrupt.h"
#include "sys_win32.h"

namespace renumber {
namespace sys {

namespace {

// Set by the handler's thread, read by the run's.
volatile LONG requested = 0;
// Set with `requested`, so that a wait ends as the interrupt comes; made at
// the first catch and kept for the process's life.
HANDLE stop_event = nullptr;
bool caught = false;

// The console's close, and the end of the session, which Windows tells
// console programs alike.
bool closes(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !closes(event)) return FALSE;
  const bool second = InterlockedExchange(&requested, 1) != 0;
  SetEvent(stop_event);
  if (!closes(event)) {
    // FALSE hands the second on to the default handler, which ends the
    // process at once.
    return second ? FALSE : TRUE;
  }
  // Windows ends the process as soon as this returns (or some seconds later
  // whatever it does): it waits here while the run stops between two
  // renames and writes its line, and the run's end then ends the process.
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void catch_interrupts() {
  InterlockedExchange(&requested, 0);
  if (!stop_event) stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (stop_event) ResetEvent(stop_event);
  // A Ctrl-C that the process ignores from its start (a process group of
  // its own) never reaches a handler: Windows keeps it ignored.
  caught = stop_event && SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool release_interrupts() {
  if (caught) SetConsoleCtrlHandler(on_console_event, FALSE);
  caught = false;
  // A console's close may still wait in its handler: the process ends with
  // the run.
  const bool came = InterlockedExchange(&requested, 0) != 0;
  if (stop_event) ResetEvent(stop_event);
  return came;
}

bool interrupt_requested() { return InterlockedCompareExchange(&requested, 0, 0) != 0; }

bool wait_unless_interrupted(unsigned ms) {
  if (interrupt_requested()) return false;
  // Uncaught (the dry run), nothing can cut it short: the seam's own sleep,
  // which the Windows checks replace.
  if (!caught) {
    win32::calls.sleep(ms);
    return true;
  }
  return WaitForSingleObject(stop_event, ms) != WAIT_OBJECT_0;
}

int end_by_interrupt() { return 130; }

}  // namespace sys
}  // namespace renumber
