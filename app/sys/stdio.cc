#include "app/sys/stdio.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/sys/paths.h"

namespace {

// Descriptors the tool may take for its own: it opens far fewer at once.
constexpr int iOwnDescriptors = 64;

// Whether each descriptor it scanned was closed when the run began. The
// scan goes on until iOwnDescriptors closed ones are found: every descriptor
// the tool opens takes the lowest free number, so one above the scan was
// never the tool's.
std::vector<bool> bClosedAtStart;

bool isclosed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// Says on standard error, where it is open, that the closed stream fd
// cannot be held by /dev/null, and ends the run: nothing else is set up yet.
[[noreturn]] void cannotholdplace(int fd, int iError) {
  constexpr std::array<const char*, 3> sStreams{"standard input", "standard output", "standard error"};
  const std::string sLine = std::string("rkxor: ") + sStreams.at(static_cast<size_t>(fd)) +
                            " is closed and /dev/null cannot be opened in its place: " + std::strerror(iError) + "\n";
  // Where standard error is the stream closed, the status alone tells.
  [[maybe_unused]] const ssize_t iWritten = write(STDERR_FILENO, sLine.data(), sLine.size());
  std::_Exit(1);
}

}  // namespace

void guardstdio() {
  const long iLimit = sysconf(_SC_OPEN_MAX);
  int iClosed = 0;
  for (int fd = 0; iClosed < iOwnDescriptors && (iLimit < 0 || fd < iLimit); ++fd) {
    const bool bClosed = isclosed(fd);
    bClosedAtStart.push_back(bClosed);
    iClosed += bClosed ? 1 : 0;
  }
  for (int fd = 0; fd <= 2; ++fd) {
    if (closedatstart(fd)) {
      // Opened against its use, so that reads or writes on it still fail.
      const int iOpened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (iOpened != fd) {
        cannotholdplace(fd, errno);
      }
    }
  }
}

bool closedatstart(int fd) {
  return fd >= 0 && static_cast<size_t>(fd) < bClosedAtStart.size() && bClosedAtStart[static_cast<size_t>(fd)];
}

fdowner sharedescriptor(int fd, const std::string& sName) {
  if (closedatstart(fd)) {
    fail(sName, EBADF);
  }
  const int iCopy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (iCopy < 0) {
    fail(sName, errno);
  }
  return fdowner(iCopy);
}

fdowner openinput(const std::string& sPath) {
  const std::string sName = displayname(sPath, STDIN_FILENO);
  const int iShared = descriptorpath(sPath, STDIN_FILENO);
  if (iShared >= 0) {
    return sharedescriptor(iShared, sName);
  }
  fdowner fd(open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    fail(sName, errno);
  }
  posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}
