#include "cipher/threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <csignal>

namespace {

// Blocks every signal on this thread while it lives, so that a thread
// started meanwhile inherits that mask; then restores the old one.
class allblocked {
 public:
  allblocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  allblocked(const allblocked&) = delete;
  allblocked& operator=(const allblocked&) = delete;
  ~allblocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_{};
};

}  // namespace

unsigned processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    return 1;
  }
  return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

std::jthread quietthread(std::function<void()> fn) {
  const allblocked blocked;
  return std::jthread(std::move(fn));
}
