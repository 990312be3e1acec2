// The console as a sink: the result as one hex line on standard output,
// after a notice.
#pragma once

#include <unistd.h>

#include <cstdint>

#include "app/ends/pagebuffer.h"
#include "app/ends/sink.h"

class consolesink final : public sink {
 public:
  // bNotice: the notice is said as it opens (a later message's line follows the first's without one).
  explicit consolesink(size_t iBlockSize, bool bNotice = true) : iBlockSize_(iBlockSize), bNotice_(bNotice) {}
  bool hex() const override { return true; }
  bool console() const override { return true; }
  void open(int64_t iExpected) override;
  void write(const char* data, size_t n) override;
  void close() override;
  int fd() const override { return STDOUT_FILENO; }
  void abandon() noexcept override;

 private:
  size_t iBlockSize_;
  bool bNotice_;
  pagebuffer holdstore_;
  char* hold_ = nullptr;  // bytes held back so that writes end on page boundaries
  bool bWholePages_ = false;
  size_t iHeld_ = 0;
  uint64_t iOffset_ = 0;  // where standard output stands in its file
};
