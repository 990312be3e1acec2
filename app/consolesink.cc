#include "app/consolesink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "app/console.h"
#include "app/files.h"

namespace {

const char* const sName = "standard output";

}  // namespace

void consolesink::open(int64_t iExpected) {
  say("No file path provided, outputting to stdout in hex");
  // Standard output may be a file, now part way into a page, and a write
  // that starts off a page boundary costs a good deal more. So where it is
  // a file, each write stops at a page boundary and the rest waits for the
  // next block.
  const off_t iAt = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  bWholePages_ = iAt > 0 && iAt % static_cast<off_t>(iPage) != 0;
  iOffset_ = iAt > 0 ? static_cast<uint64_t>(iAt) : 0;
  holdstore_ = makepagebuffer(2 * iBlockSize_ + iPage);
  hold_ = holdstore_.data;
  // A standard output that is a file we are writing at its end gets its
  // blocks reserved ahead, as an output file does, without changing its size.
  struct stat st {};
  if (iExpected > 0 && iAt >= 0 && fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == iAt &&
      (fcntl(STDOUT_FILENO, F_GETFL) & O_APPEND) == 0) {
    (void)fallocate(STDOUT_FILENO, FALLOC_FL_KEEP_SIZE, iAt, iExpected + 1);
  }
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
