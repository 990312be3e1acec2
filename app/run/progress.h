// A progress line for long runs, as zstd and dd status=progress show it: on
// standard error when that is a terminal, once the run has taken a second,
// redrawn at most ten times a second and erased when the run ends.
#pragma once

#include <chrono>
#include <cstdint>

class progress {
 public:
  // iTotal is the input's size, or negative when it is not known. No line
  // is shown until show allows it.
  explicit progress(int64_t iTotal);
  progress(const progress&) = delete;
  progress& operator=(const progress&) = delete;
  // Erases the line, if it was drawn.
  ~progress();
  // Counts n more bytes of input done, redrawing when it is time to.
  void advance(uint64_t n);
  // Erases the line now, before the run's last words.
  void erase();
  // Says whether a line may be shown at all.
  void show(bool bShown) { bShown_ = bShown; }

 private:
  using clock = std::chrono::steady_clock;
  bool bShown_ = false;
  bool bDrawn_ = false;
  int64_t iTotal_;
  uint64_t iDone_ = 0;
  clock::time_point start_;
  clock::time_point next_;
};

// Returns whether a progress line may be shown while the data is written to
// iDataFd (-1: nowhere one can see): standard error is a terminal, and the
// data does not go to that terminal, or to the controlling one.
bool progresswanted(int iDataFd);
