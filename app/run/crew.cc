#include "app/run/crew.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "cipher/threads.h"

crewstate::crewstate() : stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (stopFd_.get() < 0) {
    ::fail("eventfd", errno);
  }
}

void crewstate::fail(std::exception_ptr e) noexcept {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) {
      error_ = std::move(e);
    }
  }
  stop();
}

void crewstate::stop() noexcept {
  if (!bStop_.exchange(true, std::memory_order_acq_rel)) {
    const uint64_t iOne = 1;
    // Nothing more can be done if it fails: the waits still see bStop_.
    if (write(stopFd_.get(), &iOne, sizeof iOne) < 0) {
      return;
    }
  }
}

void crewstate::rethrow() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (error_) {
    std::rethrow_exception(error_);
  }
}

void handoff::put(int iBlock) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    blocks_.push_back(iBlock);
  }
  ready_.notify_one();
}

int handoff::take() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [&] { return !blocks_.empty() || state_.stopping(); });
  if (state_.stopping()) {
    throw stopped{};
  }
  const int iBlock = blocks_.front();
  blocks_.pop_front();
  return iBlock;
}

void handoff::wake() {
  // Taking the lock orders the wake after a waiter's test of the stop.
  { const std::lock_guard<std::mutex> lock(mutex_); }
  ready_.notify_all();
}

void crew::start(std::function<void()> fn) {
  threads_.push_back(quietthread([this, fn = std::move(fn)] {
    try {
      fn();
    } catch (const stopped&) {
      // Another stage stopped the run; its error is the one reported.
    } catch (...) {
      state_.fail(std::current_exception());
      for (handoff* hop : hops_) {
        hop->wake();
      }
    }
  }));
}

void crew::runhere(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const stopped&) {
    finish();
    state_.rethrow();  // the stage that stopped the run
    throw std::logic_error("the run stopped with no error");
  } catch (...) {
    state_.fail(std::current_exception());
    finish();
    state_.rethrow();  // the first error, which may be another stage's
  }
  finish();
}

void crew::finish() noexcept {
  state_.stop();
  for (handoff* hop : hops_) {
    hop->wake();
  }
  for (std::jthread& thread : threads_) {
    if (thread.joinable()) {
      thread.join();
    }
  }
  threads_.clear();
}

crew::~crew() { finish(); }
