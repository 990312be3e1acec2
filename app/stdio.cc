#include "app/stdio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/paths.h"

namespace {

unsigned iClosedAtStart = 0;  // bit fd set for each of fd 0-2 closed at start

}  // namespace

void guardstdio() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // Opened against its use, so that reads or writes on it still fail.
      const int iOpened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (iOpened != fd) {
        std::_Exit(1);
      }
      iClosedAtStart |= 1U << static_cast<unsigned>(fd);
    }
  }
}

bool closedatstart(int fd) { return fd >= 0 && fd <= 2 && (iClosedAtStart & (1U << static_cast<unsigned>(fd))) != 0; }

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
