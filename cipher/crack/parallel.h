// The analysis's own threads: at most four, as many as the processors
// allotted, the caller's among them; none takes a signal.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "cipher/threads.h"

namespace crack {

// Keys up to this long are scored and fitted several lengths at once.
constexpr size_t iParallelLength = 64;

// Runs fn(i) for each i below n on up to four threads, this one among
// them. The first exception any of them throws is thrown here once all
// have ended.
template <typename F>
void eachparallel(size_t n, const F& fn) {
  const size_t iWorkers = std::min<size_t>(n, std::clamp(processors(), 1U, 4U));
  std::atomic<size_t> iNext{0};
  std::mutex mutex;
  std::exception_ptr error;
  const auto run = [&] {
    try {
      for (size_t i = 0; (i = iNext.fetch_add(1)) < n;) {
        fn(i);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex);
      if (!error) {
        error = std::current_exception();
      }
      iNext = n;
    }
  };
  {
    std::vector<std::jthread> threads;
    try {
      for (size_t k = 1; k < iWorkers; ++k) {
        threads.push_back(quietthread(run));
      }
    } catch (...) {
      // Fewer threads than hoped: this one does the rest.
    }
    run();
  }
  if (error) {
    std::rethrow_exception(error);
  }
}

// Runs fn(i) for each index i of sLengths: the short lengths on several
// threads at once, the long ones, whose tables for every key byte are
// memory enough, one by one.
template <typename F>
void eachlength(const std::vector<size_t>& sLengths, const F& fn) {
  std::vector<size_t> sShort;
  for (size_t i = 0; i < sLengths.size(); ++i) {
    if (sLengths[i] <= iParallelLength) {
      sShort.push_back(i);
    } else {
      fn(i);
    }
  }
  eachparallel(sShort.size(), [&](size_t k) { fn(sShort[k]); });
}

}  // namespace crack
