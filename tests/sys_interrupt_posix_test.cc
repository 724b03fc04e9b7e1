// The POSIX interrupts in this process: what catching them changes, what a
// signal does while they are caught, and the wait that ends as one comes,
// which the run's waits use.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "sys_interrupt.h"

namespace {

namespace sys = renumber::sys;

struct sigaction action_of(int sig) {
  struct sigaction a {};
  sigaction(sig, nullptr, &a);
  return a;
}

TEST(Interrupts, EachSignalOnlyAsksAndItsActionComesBack) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const struct sigaction before = action_of(sig);
    sys::catch_interrupts();
    EXPECT_FALSE(sys::interrupt_requested());
    // Without the handler, this would end the test program.
    raise(sig);
    EXPECT_TRUE(sys::interrupt_requested());
    EXPECT_TRUE(sys::release_interrupts());
    EXPECT_FALSE(sys::interrupt_requested());
    EXPECT_EQ(action_of(sig).sa_handler, before.sa_handler);
  }
  sys::catch_interrupts();
  EXPECT_FALSE(sys::release_interrupts());
}

TEST(Interrupts, OneIgnoredAtTheStartStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGHUP, &ignore, &before);
  sys::catch_interrupts();
  EXPECT_EQ(action_of(SIGHUP).sa_handler, SIG_IGN);
  raise(SIGHUP);
  EXPECT_FALSE(sys::release_interrupts());
  sigaction(SIGHUP, &before, nullptr);
}

// The wait ends as the signal comes, sent to this thread as it waits, and
// at once where one has come before it.
TEST(Interrupts, WaitEndsAsOneComes) {
  sys::catch_interrupts();
  EXPECT_TRUE(sys::wait_unless_interrupted(1));
  const pthread_t waiting = pthread_self();
  std::thread sender([waiting] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(waiting, SIGINT);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sys::wait_unless_interrupted(20000));
  sender.join();
  EXPECT_FALSE(sys::wait_unless_interrupted(20000));
  // Far below either wait, which would each take the whole of it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(sys::release_interrupts());
}

}  // namespace
