// The threads of the analysis: as many as the processors allotted, none
// taking a signal.
#include "cipher/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <csignal>
#include <mutex>
#include <set>
#include <stdexcept>

#include "cipher/crack/parallel.h"
#include "oneprocessor.h"

namespace {

TEST(Threads, OneAllottedProcessorRunsTheAnalysisOnTheCallingThread) {
  const oneprocessor one;
  EXPECT_EQ(processors(), 1U);
  std::mutex mutex;
  std::set<std::thread::id> sSeen;
  crack::eachparallel(32, [&](size_t /*i*/) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // long enough for any other thread to take a turn
    const std::lock_guard<std::mutex> lock(mutex);
    sSeen.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(sSeen, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(Threads, TheFirstErrorOfAnyThreadIsThrownOnceAllEnd) {
  EXPECT_THROW(crack::eachparallel(100,
                                   [](size_t i) {
                                     if (i == 37) {
                                       throw std::runtime_error("stage failed");
                                     }
                                   }),
               std::runtime_error);
}

TEST(Threads, AQuietThreadTakesNoSignalsAndLeavesTheCallersMaskAlone) {
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  bool bBlocked = false;
  quietthread([&] {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    bBlocked = sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1;
  }).join();
  EXPECT_TRUE(bBlocked);
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGINT), sigismember(&before, SIGINT));
}

}  // namespace
