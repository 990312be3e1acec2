#include "app/sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "app/console.h"
#include "app/quote.h"

namespace {

// Write-back is started every this many bytes, and waited on two steps behind.
constexpr uint64_t iWriteBackStep = uint64_t{8} << 20;

bool samefile(int a, const std::string& sPath) {
  struct stat stA {};
  struct stat stB {};
  return fstat(a, &stA) == 0 && stat(sPath.c_str(), &stB) == 0 && sameinode(stA, stB);
}

// Drops the cached pages of the file about to be replaced: written back
// clean pages cost the new file's write-back nothing, yet crowd it out.
void dropcache(const std::string& sPath) {
  const fdowner fd(open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() >= 0) {
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
  }
}

// Starts the disk writing what has been written, and waits for what was
// written two steps ago, so that the final flush waits only for the tail.
void writeback(sink& out) {
  const int fd = out.fd;
  while (out.iWritten >= out.iStarted + iWriteBackStep) {
    if (sync_file_range(fd, static_cast<off_t>(out.iStarted), iWriteBackStep, SYNC_FILE_RANGE_WRITE) != 0) {
      fail(out.sName, errno);
    }
    out.iStarted += iWriteBackStep;
    if (out.iStarted >= out.iSettled + 3 * iWriteBackStep) {
      if (sync_file_range(fd, static_cast<off_t>(out.iSettled), iWriteBackStep,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
        fail(out.sName, errno);
      }
      posix_fadvise(fd, static_cast<off_t>(out.iSettled), iWriteBackStep, POSIX_FADV_DONTNEED);
      out.iSettled += iWriteBackStep;
    }
  }
}

}  // namespace

void opensink(sink& out, target& dest, int64_t iExpected, int iInput, size_t iBlockSize) {
  if (dest.kind == outputkind::console) {
    say("No file path provided, outputting to stdout in hex");
    out.fd = STDOUT_FILENO;
    // Standard output may be a file, now part way into a page, and a write
    // that starts off a page boundary costs a good deal more. So where it is
    // a file, each write stops at a page boundary and the rest waits for the
    // next block.
    const off_t iAt = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    out.bWholePages = iAt > 0 && iAt % static_cast<off_t>(iPage) != 0;
    out.iOffset = iAt > 0 ? static_cast<uint64_t>(iAt) : 0;
    out.holdstore = makepagebuffer(2 * iBlockSize + iPage);
    out.hold = out.holdstore.data;
    // A standard output that is a file we are writing at its end gets its
    // blocks reserved ahead, as an output file does, without changing its size.
    struct stat st {};
    if (iExpected > 0 && iAt >= 0 && fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == iAt &&
        (fcntl(STDOUT_FILENO, F_GETFL) & O_APPEND) == 0) {
      (void)fallocate(STDOUT_FILENO, FALLOC_FL_KEEP_SIZE, iAt, iExpected + 1);
    }
    return;
  }
  out.out =
      dest.kind == outputkind::descriptor ? directoutput(std::move(dest.direct), dest.sName) : openoutput(dest.sPath);
  out.fd = out.out.fd.get();
  if (out.out.sDest.empty()) {
    return;  // written where it stands
  }
  if (iExpected > 0) {
    // One extent, reserved at once; where the file system cannot, go on without.
    out.bPreallocated = fallocate(out.fd, 0, 0, iExpected) == 0;
  }
  if (out.out.bReplaces) {
    out.bWriteBack = true;
    if (!samefile(iInput, out.out.sDest)) {
      dropcache(out.out.sDest);
    }
  }
}

void writeout(sink& out, const char* data, size_t n) {
  if (n > 0) {
    out.cLast = data[n - 1];
  }
  if (!out.bWholePages) {
    writeall(out.fd, data, n, out.sName);
    out.iWritten += n;
    if (out.bWriteBack) {
      writeback(out);
    }
    return;
  }
  std::memcpy(out.hold + out.iHeld, data, n);
  const size_t iTotal = out.iHeld + n;
  const size_t iPastPage = (out.iOffset + iTotal) % iPage;
  const size_t iWrite = iTotal >= iPastPage ? iTotal - iPastPage : 0;
  writeall(out.fd, out.hold, iWrite, out.sName);
  out.iOffset += iWrite;
  out.iHeld = iTotal - iWrite;
  std::memmove(out.hold, out.hold + iWrite, out.iHeld);
}

void closesink(sink& out) {
  if (out.bConsole) {
    out.hold[out.iHeld] = '\n';
    writeall(STDOUT_FILENO, out.hold, out.iHeld + 1, out.sName);
    return;
  }
  if (out.bPreallocated && ftruncate(out.fd, static_cast<off_t>(out.iWritten)) != 0) {
    fail(out.sName, errno);
  }
  // Data shown on the terminal the confirmation goes to, without a line end
  // of its own: the confirmation starts on the next line.
  const bool bMidLine = out.iWritten > 0 && out.cLast != '\n' && isatty(out.fd) != 0 && isatty(consolefd()) != 0;
  finishoutput(out.out);
  // Committed first, so that the confirmation is only ever told of a
  // destination that holds the result.
  commitoutput(out.out);
  std::string sLine = bMidLine ? "\n" : "";
  sLine += "*crypted output has been written to ";
  sLine += quotename(out.sPath);
  confirm(sLine);
}
