// POSIX: SIGINT, SIGTERM and SIGHUP caught by a handler that only notes the
// first, and the signal raised again by its default action at the end.
#include <signal.h>
#include <sys/select.h>

#include <csignal>
#include <cstddef>
#include <iterator>

#include "sys_interrupt.h"

namespace renumber {
namespace sys {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kCount = std::size(kSignals);

// The action each signal had before it was caught, and whether it is.
struct sigaction before[kCount];
bool caught[kCount];

// The first signal that came while caught, 0 before any; and the one that
// release_interrupts() last told of.
volatile std::sig_atomic_t requested = 0;
int came = 0;

void set_default(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
}

// The three signals, for a handler's mask and a wait.
sigset_t all_three() {
  sigset_t s;
  sigemptyset(&s);
  for (int sig : kSignals) sigaddset(&s, sig);
  return s;
}

extern "C" void on_interrupt(int sig) {
  if (requested == 0) {
    requested = sig;
    return;
  }
  // The second ends the run at once: a rename stuck on a server that has
  // gone can still be stopped. The signal stays blocked until the handler
  // returns, and then takes its default action.
  set_default(sig);
  raise(sig);
}

bool ignored(const struct sigaction& a) { return (a.sa_flags & SA_SIGINFO) == 0 && a.sa_handler == SIG_IGN; }

}  // namespace

void catch_interrupts() {
  requested = 0;
  struct sigaction on {};
  on.sa_handler = on_interrupt;
  on.sa_mask = all_three();
  // A system call that the first signal meets goes on: the run stops after
  // it, between two renames.
  on.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kCount; ++i) {
    caught[i] = false;
    if (sigaction(kSignals[i], nullptr, &before[i]) != 0 || ignored(before[i])) continue;
    caught[i] = sigaction(kSignals[i], &on, nullptr) == 0;
  }
}

bool release_interrupts() {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (caught[i]) sigaction(kSignals[i], &before[i], nullptr);
    caught[i] = false;
  }
  // After the handlers have gone: one that comes now takes its own action.
  came = requested;
  requested = 0;
  return came != 0;
}

bool interrupt_requested() { return requested != 0; }

bool wait_unless_interrupted(unsigned ms) {
  // Blocked from the look at the flag until pselect lets them in, so that
  // none comes between the two and goes unseen for the whole wait.
  const sigset_t three = all_three();
  sigset_t open;
  sigprocmask(SIG_BLOCK, &three, &open);
  if (requested == 0) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    pselect(0, nullptr, nullptr, nullptr, &left, &open);
  }
  sigprocmask(SIG_SETMASK, &open, nullptr);
  return requested == 0;
}

int end_by_interrupt() {
  const int sig = came;
  if (sig == 0) return 130;
  set_default(sig);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  // Only where the signal's default action does not end the process.
  return 128 + sig;
}

}  // namespace sys
}  // namespace renumber
