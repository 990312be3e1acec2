// An output file as a sink, raw or hex text: written safely, durably where
// it replaces a file, or through a descriptor where it stands.
#pragma once

#include <cstdint>
#include <string>

#include "app/ends/sink.h"
#include "app/ends/target.h"
#include "app/output/output.h"

class filesink final : public sink {
 public:
  // iInput is the message's descriptor, whose file is never dropped from the cache.
  filesink(target dest, bool bHex, int iInput) : dest_(std::move(dest)), bHex_(bHex), iInput_(iInput) {}
  bool hex() const override { return bHex_; }
  bool console() const override { return false; }
  void open(int64_t iExpected) override;
  void write(const char* data, size_t n) override;
  void finish() override;
  void close() override;
  int fd() const override { return fd_; }

 private:
  void writeback();

  target dest_;
  bool bHex_;
  int iInput_;
  outfile out_;
  int fd_ = -1;
  uint64_t iWritten_ = 0;    // bytes written to the output
  char cLast_ = 0;           // the last byte written
  bool bReserved_ = false;   // space was asked for ahead, so the file must be cut to what was written
  bool bFinished_ = false;   // ready to commit
  bool bMidLine_ = false;    // the data ends mid-line on the terminal the confirmation goes to
  bool bWriteBack_ = false;  // start the write-back as the data is written
  uint64_t iStarted_ = 0;    // write-back started up to here
  uint64_t iSettled_ = 0;    // on disk, and out of the cache, up to here
};
