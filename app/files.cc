#include "app/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "app/quote.h"

namespace {

unsigned iClosedAtStart = 0;  // bit fd set for each of fd 0-2 closed at start

bool startswith(const std::string& s, const std::string& sPrefix) {
  return s.compare(0, sPrefix.size(), sPrefix) == 0;
}

// Returns N when s is a plain decimal number, else -1.
int number(const std::string& s) {
  if (s.empty() || s.size() > 9) {
    return -1;
  }
  int n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') {
      return -1;
    }
    n = n * 10 + (c - '0');
  }
  return n;
}

// Returns the descriptor sPath spells without following links, or -1.
int spelleddescriptor(const std::string& sPath) {
  if (sPath == "/dev/stdin") {
    return 0;
  }
  if (sPath == "/dev/stdout") {
    return 1;
  }
  if (sPath == "/dev/stderr") {
    return 2;
  }
  for (const std::string sPrefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    if (startswith(sPath, sPrefix)) {
      return number(sPath.substr(sPrefix.size()));
    }
  }
  const std::string sOwn = "/proc/" + std::to_string(getpid()) + "/fd/";
  if (startswith(sPath, sOwn)) {
    return number(sPath.substr(sOwn.size()));
  }
  return -1;
}

std::string parentof(const std::string& sPath) {
  const size_t iSlash = sPath.rfind('/');
  if (iSlash == std::string::npos) {
    return ".";
  }
  return iSlash == 0 ? "/" : sPath.substr(0, iSlash);
}

}  // namespace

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

bool closedatstart(int fd) {
  return fd >= 0 && fd <= 2 && (iClosedAtStart & (1U << static_cast<unsigned>(fd))) != 0;
}

int descriptorpath(const std::string& sPath, int iDash) {
  if (sPath == "-") {
    return iDash;
  }
  // Follow links by hand: /dev/stdout is itself a link to /proc/self/fd/1,
  // and the kernel would reopen the file behind it rather than share it.
  std::string sAt = sPath;
  for (int iLinks = 0; iLinks < 40; ++iLinks) {
    const int fd = spelleddescriptor(sAt);
    if (fd >= 0) {
      return fd;
    }
    struct stat st {};
    if (lstat(sAt.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return -1;
    }
    std::vector<char> sTarget(static_cast<size_t>(st.st_size) + 2);
    const ssize_t iLength = readlink(sAt.c_str(), sTarget.data(), sTarget.size());
    if (iLength <= 0 || iLength >= static_cast<ssize_t>(sTarget.size())) {
      return -1;
    }
    const std::string sLink(sTarget.data(), static_cast<size_t>(iLength));
    sAt = sLink[0] == '/' ? sLink : parentof(sAt).append("/").append(sLink);
  }
  return -1;
}

std::string displayname(const std::string& sPath, int iDash) {
  if (sPath != "-") {
    return quotename(sPath);
  }
  return iDash == STDIN_FILENO ? "standard input" : "standard output";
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
      throw std::runtime_error(sName + ": file changed as we read it");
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

void refuseselfcopy(int in, int out, const std::string& sName) {
  struct stat stIn {};
  struct stat stOut {};
  if (fstat(in, &stIn) != 0 || fstat(out, &stOut) != 0 || !S_ISREG(stIn.st_mode) ||
      !S_ISREG(stOut.st_mode) || stIn.st_dev != stOut.st_dev || stIn.st_ino != stOut.st_ino) {
    return;
  }
  const off_t iIn = lseek(in, 0, SEEK_CUR);
  if (iIn < 0 || iIn >= stIn.st_size) {
    return;  // nothing left to read, so nothing written can be read back
  }
  // Written at or ahead of the reading, the output feeds the input, without
  // end at its end; written behind it, the output still changes the input
  // as it is read. Either way the run could not be told from a good one.
  throw std::runtime_error(sName + ": input file is output file");
}
