#include "app/sys/io.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>

#include "app/sys/fdowner.h"
#include "app/sys/unchanged.h"

size_t readsome(int fd, char* buf, size_t n, const std::string& sName) {
  for (;;) {
    const ssize_t iGot = read(fd, buf, n);
    if (iGot >= 0) {
      return static_cast<size_t>(iGot);
    }
    if (errno != EINTR) {
      fail(sName, errno);
    }
  }
}

bool waitreadable(int fd, int iStopFd, const std::string& sName) {
  std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {iStopFd, POLLIN, 0}}};
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail(sName, errno);
    }
    if (fds[1].revents != 0) {
      return false;
    }
    if (fds[0].revents != 0) {
      return true;  // data, the end, or an error that the read will report
    }
  }
}

void readat(int fd, char* buf, size_t n, off_t iAt, const std::string& sName) {
  while (n > 0) {
    const ssize_t iGot = pread(fd, buf, n, iAt);
    if (iGot < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail(sName, errno);
    }
    if (iGot == 0) {
      changedwhileread(sName);
    }
    buf += iGot;
    n -= static_cast<size_t>(iGot);
    iAt += iGot;
  }
}

void writeall(int fd, const char* buf, size_t n, const std::string& sName) {
  while (n > 0) {
    const ssize_t iPut = write(fd, buf, n);
    if (iPut < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail(sName, errno);
    }
    buf += iPut;
    n -= static_cast<size_t>(iPut);
  }
}

int64_t bytesleft(int fd, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) {
    return -1;
  }
  const off_t iAt = std::max<off_t>(lseek(fd, 0, SEEK_CUR), 0);
  return st.st_size > iAt ? static_cast<int64_t>(st.st_size - iAt) : 0;
}
