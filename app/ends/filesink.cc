#include "app/ends/filesink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "app/sys/console.h"
#include "app/sys/fdowner.h"
#include "app/sys/io.h"
#include "app/sys/paths.h"
#include "app/sys/quote.h"

namespace {

// Write-back is started every this many bytes, and waited on two steps behind.
constexpr uint64_t iWriteBackStep = uint64_t{8} << 20;

// Outputs this small are not reserved: they take a write or two, whose
// blocks the file system allocates together anyway, and the reservation's
// three calls would cost more than the writing.
constexpr int64_t iSmallOutput = int64_t{64} << 10;

bool samefile(int a, int b) {
  struct stat stA {};
  struct stat stB {};
  return fstat(a, &stA) == 0 && fstat(b, &stB) == 0 && sameinode(stA, stB);
}

// Returns whether iBytes fit in what the file system behind fd has free for
// us, with room to spare: a reservation never fills it.
bool fits(int fd, int64_t iBytes) {
  struct statvfs fs {};
  if (fstatvfs(fd, &fs) != 0 || fs.f_frsize == 0) {
    return false;
  }
  const uint64_t iBlocks = static_cast<uint64_t>(iBytes) / fs.f_frsize + 1;
  return iBlocks <= fs.f_bavail - fs.f_bavail / 16;
}

}  // namespace

void filesink::open(int64_t iExpected) {
  out_ = dest_.kind == outputkind::descriptor ? directoutput(std::move(dest_.direct), dest_.sName)
                                              : openoutput(dest_.sPath);
  fd_ = out_.fd();
  if (out_.direct()) {
    return;  // written where it stands
  }
  if (iExpected > iSmallOutput && fits(fd_, iExpected)) {
    // One extent, reserved at once; where the file system cannot, go on
    // without. A reservation that fails may still hold part of it, so the
    // file is cut to what was written either way; a file abandoned goes
    // with its reservation.
    bReserved_ = true;
    (void)fallocate(fd_, 0, 0, iExpected);
  }
  if (out_.replaces()) {
    bWriteBack_ = true;
    // Drops the cached pages of the file about to be replaced, unless it is
    // the message: written back clean pages cost the new file's write-back
    // nothing, yet crowd it out.
    const fdowner old = out_.readreplaced();
    if (old.get() >= 0 && !samefile(iInput_, old.get())) {
      posix_fadvise(old.get(), 0, 0, POSIX_FADV_DONTNEED);
    }
  }
}

// Starts the disk writing what has been written, and waits for what was
// written two steps ago, so that the final flush waits only for the tail.
void filesink::writeback() {
  while (iWritten_ >= iStarted_ + iWriteBackStep) {
    if (sync_file_range(fd_, static_cast<off_t>(iStarted_), iWriteBackStep, SYNC_FILE_RANGE_WRITE) != 0) {
      fail(dest_.sName, errno);
    }
    iStarted_ += iWriteBackStep;
    if (iStarted_ >= iSettled_ + 3 * iWriteBackStep) {
      if (sync_file_range(fd_, static_cast<off_t>(iSettled_), iWriteBackStep,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
        fail(dest_.sName, errno);
      }
      posix_fadvise(fd_, static_cast<off_t>(iSettled_), iWriteBackStep, POSIX_FADV_DONTNEED);
      iSettled_ += iWriteBackStep;
    }
  }
}

void filesink::write(const char* data, size_t n) {
  if (n > 0) {
    cLast_ = data[n - 1];
  }
  writeall(fd_, data, n, dest_.sName);
  iWritten_ += n;
  if (bWriteBack_) {
    writeback();
  }
}

void filesink::finish() {
  if (bFinished_) {
    return;
  }
  if (bReserved_ && ftruncate(fd_, static_cast<off_t>(iWritten_)) != 0) {
    fail(dest_.sName, errno);
  }
  // Data shown on the terminal the confirmation goes to, without a line end
  // of its own: the confirmation starts on the next line.
  bMidLine_ = iWritten_ > 0 && cLast_ != '\n' && isatty(fd_) != 0 && isatty(consolefd()) != 0;
  finishoutput(out_);
  bFinished_ = true;
}

void filesink::close() {
  finish();
  // Committed first, so that the confirmation is only ever told of a
  // destination that holds the result.
  commitoutput(out_);
  std::string sLine = bMidLine_ ? "\n" : "";
  sLine += "*crypted output has been written to ";
  sLine += quotename(dest_.sPath);
  confirm(sLine);
}
