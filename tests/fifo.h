// The two ends a test puts on a FIFO the tool reads or writes: a feeder and
// a drain, each on a thread of its own that the object stops and joins.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

// Until bDone, opens the FIFO at sPath for iMode and closes it at once, so
// that a thread waiting in open for the other end goes on (a reader to find
// the end, a writer to find no reader); for a test that failed before the
// tool opened its end.
inline void letgo(const std::string& sPath, int iMode, const std::atomic<bool>& bDone) {
  while (!bDone) {
    const int fd = open(sPath.c_str(), iMode | O_NONBLOCK);
    if (fd >= 0) {
      close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Opens the FIFO at sPath for writing, then writes sData iRepeat times in
// pieces of iStep bytes, pause after each, until stopped; then holds the
// FIFO open for up to hold, or until stopped, and closes it. A reader that
// has gone ends the writing quietly (EPIPE, with SIGPIPE held back on the
// feeder's thread).
class fifofeeder {
 public:
  fifofeeder(std::string sPath, std::string sData, size_t iStep, std::chrono::milliseconds pause, int iRepeat = 1,
             std::chrono::milliseconds hold = std::chrono::milliseconds(0))
      : sPath_(sPath), thread_([this, sPath = std::move(sPath), sData = std::move(sData), iStep, pause, iRepeat, hold] {
          sigset_t pipe;
          sigemptyset(&pipe);
          sigaddset(&pipe, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
          const int fd = open(sPath.c_str(), O_WRONLY);
          bool bGone = fd < 0 || waitfor(std::chrono::milliseconds(0));
          for (int i = 0; i < iRepeat && !bGone; ++i) {
            for (size_t iAt = 0; iAt < sData.size() && !bGone; iAt += iStep) {
              const size_t n = std::min(iStep, sData.size() - iAt);
              bGone = write(fd, sData.data() + iAt, n) != static_cast<ssize_t>(n) || waitfor(pause);
            }
          }
          (void)waitfor(hold);
          if (fd >= 0) {
            close(fd);
          }
          bDone_ = true;
        }) {}
  fifofeeder(const fifofeeder&) = delete;
  fifofeeder& operator=(const fifofeeder&) = delete;
  ~fifofeeder() { join(); }

  // Ends the writing and the hold early.
  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      bStop_ = true;
    }
    stopped_.notify_all();
  }
  // Stops the feeder and waits for it to close the FIFO; a feeder still
  // waiting for a reader is let go by one that comes and goes at once.
  void join() {
    stop();
    if (thread_.joinable()) {
      letgo(sPath_, O_RDONLY, bDone_);
      thread_.join();
    }
  }

 private:
  // Waits for up to d; returns whether the feeder was stopped.
  bool waitfor(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lock(mutex_);
    return stopped_.wait_for(lock, d, [this] { return bStop_; });
  }

  std::string sPath_;
  std::atomic<bool> bDone_{false};
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool bStop_ = false;
  std::thread thread_;  // last: started once the members it uses are made
};

// Opens the FIFO at sPath for reading and reads it to its end, 64 KiB at a
// time, pause after each read; take returns all it read.
class fifodrain {
 public:
  explicit fifodrain(std::string sPath, std::chrono::milliseconds pause = std::chrono::milliseconds(0))
      : sPath_(sPath), thread_([this, sPath = std::move(sPath), pause] {
          const int fd = open(sPath.c_str(), O_RDONLY);
          if (fd < 0) {
            bDone_ = true;
            return;
          }
          std::string sBuf(1 << 16, '\0');
          for (ssize_t iGot = 0; (iGot = read(fd, sBuf.data(), sBuf.size())) > 0;) {
            sData_.append(sBuf, 0, static_cast<size_t>(iGot));
            std::this_thread::sleep_for(pause);
          }
          close(fd);
          bDone_ = true;
        }) {}
  fifodrain(const fifodrain&) = delete;
  fifodrain& operator=(const fifodrain&) = delete;
  // A drain still waiting for a writer is let go by one that comes and goes at once.
  ~fifodrain() {
    if (thread_.joinable()) {
      letgo(sPath_, O_WRONLY, bDone_);
      thread_.join();
    }
  }

  // Waits for the writer to close the FIFO; returns what was read.
  std::string take() {
    if (thread_.joinable()) {
      thread_.join();
    }
    return sData_;
  }

 private:
  std::string sPath_;
  std::atomic<bool> bDone_{false};
  std::string sData_;
  std::thread thread_;  // last: started once the members it uses are made
};
