#include "app/ends/consolesink.h"

#include <unistd.h>

#include <cstring>

#include "app/sys/console.h"
#include "app/sys/io.h"

namespace {

const char* const sName = "standard output";

}  // namespace

void consolesink::open(int64_t /*iExpected*/) {
  if (bNotice_) {
    say("No file path provided, outputting to stdout in hex");
  }
  // Standard output may be a file, now part way into a page, and a write
  // that starts off a page boundary costs a good deal more. So where it is
  // a file, each write stops at a page boundary and the rest waits for the
  // next block.
  const off_t iAt = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  bWholePages_ = iAt > 0 && iAt % static_cast<off_t>(iPage) != 0;
  iOffset_ = iAt > 0 ? static_cast<uint64_t>(iAt) : 0;
  holdstore_ = makepagebuffer(2 * iBlockSize_ + iPage);
  hold_ = holdstore_.data;
  // Nothing is reserved ahead in standard output's file, as cat reserves
  // nothing: blocks past its end could not be given back after a SIGKILL.
}

void consolesink::write(const char* data, size_t n) {
  if (!bWholePages_) {
    writeall(STDOUT_FILENO, data, n, sName);
    return;
  }
  std::memcpy(hold_ + iHeld_, data, n);
  const size_t iTotal = iHeld_ + n;
  const size_t iPastPage = (iOffset_ + iTotal) % iPage;
  const size_t iWrite = iTotal >= iPastPage ? iTotal - iPastPage : 0;
  writeall(STDOUT_FILENO, hold_, iWrite, sName);
  iOffset_ += iWrite;
  iHeld_ = iTotal - iWrite;
  std::memmove(hold_, hold_ + iWrite, iHeld_);
}

void consolesink::close() {
  hold_[iHeld_] = '\n';
  writeall(STDOUT_FILENO, hold_, iHeld_ + 1, sName);
}

void consolesink::abandon() noexcept {
  if (hold_ == nullptr || iHeld_ == 0) {
    return;
  }
  try {
    writeall(STDOUT_FILENO, hold_, iHeld_, sName);
  } catch (...) {
    // The fault that cut the output short is the one reported.
  }
  iHeld_ = 0;
}
