// This thread's affinity narrowed to its first processor while the object
// lives; threads it starts meanwhile take the same.
#pragma once

#include <sched.h>

class oneprocessor {
 public:
  oneprocessor() {
    sched_getaffinity(0, sizeof old_, &old_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int i = 0; i < CPU_SETSIZE; ++i) {
      if (CPU_ISSET(i, &old_)) {
        CPU_SET(i, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  oneprocessor(const oneprocessor&) = delete;
  oneprocessor& operator=(const oneprocessor&) = delete;
  ~oneprocessor() { sched_setaffinity(0, sizeof old_, &old_); }

 private:
  cpu_set_t old_{};
};
