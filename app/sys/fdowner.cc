#include "app/sys/fdowner.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

void fail(const std::string& sName, int iError) {
  throw std::runtime_error(sName + ": " + std::generic_category().message(iError));
}

fdowner& fdowner::operator=(fdowner&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = other.release();
  }
  return *this;
}

fdowner::~fdowner() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

int fdowner::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void fdowner::close(const std::string& sName) {
  const int fd = release();
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
    fail(sName, errno);
  }
}
