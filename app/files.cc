#include "app/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

void fail(const std::string& sName, int iError) {
  throw std::runtime_error(sName + ": " + std::generic_category().message(iError));
}

void guardstdio() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // Opened against its use, so that reads or writes on it still fail.
      const int iOpened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
      if (iOpened != fd) {
        std::_Exit(1);
      }
    }
  }
}

int openinput(const std::string& sPath) {
  const int fd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail(sPath, errno);
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

std::string readkeyfile(const std::string& sPath) {
  const int fd = openinput(sPath);
  std::string sKey;
  std::string sBlock(size_t{64} << 10, '\0');
  try {
    while (const size_t iGot = readsome(fd, sBlock.data(), sBlock.size(), sPath)) {
      sKey.append(sBlock, 0, iGot);
    }
  } catch (...) {
    close(fd);
    throw;
  }
  closefile(fd, sPath);
  return sKey;
}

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

size_t readfull(int fd, char* buf, size_t n, const std::string& sName) {
  size_t iTotal = 0;
  while (iTotal < n) {
    const size_t iGot = readsome(fd, buf + iTotal, n - iTotal, sName);
    if (iGot == 0) {
      break;
    }
    iTotal += iGot;
  }
  return iTotal;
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

void closefile(int fd, const std::string& sName) {
  if (close(fd) != 0 && errno != EINTR) {
    fail(sName, errno);
  }
}
