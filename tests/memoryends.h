// The pipeline's two ends in memory, for tests and the fuzzer: a message
// read a few bytes at a time, and a sink that records what it was asked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/ends/sink.h"
#include "app/ends/source.h"

// A sink in memory: the bytes written, and the calls in order ("open ",
// "close"); bWrittenUnopened once a write comes before open.
class memorysink final : public sink {
 public:
  explicit memorysink(bool bHex) : bHex_(bHex) {}
  bool hex() const override { return bHex_; }
  bool console() const override { return false; }
  void open(int64_t iExpected) override {
    sCalls += "open ";
    iExpected_ = iExpected;
  }
  void write(const char* data, size_t n) override {
    bWrittenUnopened = bWrittenUnopened || sCalls.empty();
    sData.append(data, n);
  }
  void close() override { sCalls += "close"; }
  int fd() const override { return -1; }

  std::string sCalls;
  std::string sData;
  int64_t iExpected_ = 0;
  bool bWrittenUnopened = false;

 private:
  bool bHex_;
};

// A message in memory, read at most iStep bytes at a time; a read at
// iFailAt (when given) fails as a disk would.
class memorysource final : public source {
 public:
  explicit memorysource(std::string sBytes, size_t iStep = 13, size_t iFailAt = std::string::npos)
      : sBytes_(std::move(sBytes)), iStep_(iStep), iFailAt_(iFailAt) {
    sName_ = "memory";
    iSize_ = static_cast<int64_t>(sBytes_.size());
  }
  int fd() const override { return -1; }

 protected:
  size_t read(char* buf, size_t n, int /*iStopFd*/) override {
    if (iAt_ >= iFailAt_) {
      throw std::runtime_error("memory: Input/output error");
    }
    const size_t iGot = std::min({n, iStep_, sBytes_.size() - iAt_});
    sBytes_.copy(buf, iGot, iAt_);
    iAt_ += iGot;
    return iGot;
  }

 private:
  std::string sBytes_;
  size_t iStep_;
  size_t iFailAt_;
  size_t iAt_ = 0;
};
