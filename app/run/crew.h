// The threads of a run: a stop that every stage sees, the first error of
// any stage, and hand-offs of block numbers from one stage to the next.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/ends/source.h"
#include "app/sys/fdowner.h"

// What the stages share: whether the run is stopping, and its first error.
class crewstate {
 public:
  crewstate();
  // Records e as the run's error unless an earlier one is there, and stops the run.
  void fail(std::exception_ptr e) noexcept;
  // Stops every stage: waits return, and reads that wait on a pipe give up.
  void stop() noexcept;
  bool stopping() const { return bStop_.load(std::memory_order_acquire); }
  // Throws the first recorded error, if any.
  void rethrow() const;
  // Readable once the run is stopping, for poll.
  int stopfd() const { return stopFd_.get(); }

 private:
  std::atomic<bool> bStop_{false};
  mutable std::mutex mutex_;
  std::exception_ptr error_;
  fdowner stopFd_;
};

// Block numbers passed in order from one stage to the next.
class handoff {
 public:
  explicit handoff(crewstate& state) : state_(state) {}
  void put(int iBlock);
  // Returns the next block number; throws stopped when the run stops first.
  int take();
  // Wakes every waiting take, to see the stop.
  void wake();

 private:
  crewstate& state_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<int> blocks_;
};

// Threads that take no signals (the main thread takes them all) and are
// stopped and joined when the crew goes, whatever ends the run.
class crew {
 public:
  explicit crew(crewstate& state, std::vector<handoff*> hops) : state_(state), hops_(std::move(hops)) {}
  crew(const crew&) = delete;
  crew& operator=(const crew&) = delete;
  ~crew();
  // Starts fn on a thread of its own; an exception it throws is the run's error.
  void start(std::function<void()> fn);
  // Runs fn on the calling thread as one more stage, then stops and joins
  // the others; throws the run's first error, whichever stage raised it.
  void runhere(const std::function<void()>& fn);
  // Stops the stages and waits for them to end.
  void finish() noexcept;

 private:
  crewstate& state_;
  std::vector<handoff*> hops_;
  std::vector<std::jthread> threads_;
};
