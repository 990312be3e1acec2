#include "app/output/tempfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

std::string procpath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string openedpath(int fd) {
  std::vector<char> sTarget(8192);
  const ssize_t iLength = readlink(procpath(fd).c_str(), sTarget.data(), sTarget.size());
  if (iLength <= 0 || iLength >= static_cast<ssize_t>(sTarget.size()) || sTarget[0] != '/') {
    return "";
  }
  return {sTarget.data(), static_cast<size_t>(iLength)};
}

std::string tempname(const std::string& sLast) {
  static constexpr char sLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 8> sRandom{};
  if (getrandom(sRandom.data(), sRandom.size(), GRND_NONBLOCK) != static_cast<ssize_t>(sRandom.size())) {
    // Any name will do: a taken one is found by link and another tried.
    for (size_t i = 0; i < sRandom.size(); ++i) {
      sRandom[i] = static_cast<unsigned char>((static_cast<unsigned>(getpid()) >> i) + i * 7);
    }
  }
  std::string sName = ".";
  sName.append(sLast, 0, 200).append(".");
  for (const unsigned char c : sRandom) {
    sName += sLetters[c % (sizeof sLetters - 1)];
  }
  return sName;
}

bool canlinkunnamed() {
  // An unnamed file is linked through /proc; without it, only a named one will do.
  static const bool bProc = access("/proc/self/fd", X_OK) == 0;
  return bProc;
}

int linkunnamed(int fd, int iFolder, const std::string& sName) {
  if (linkat(AT_FDCWD, procpath(fd).c_str(), iFolder, sName.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return errno;
  }
  return 0;
}

int createtemp(int iFolder, const std::string& sLast, mode_t iMode, std::string& sName) {
  for (int iTry = 0; iTry < 100; ++iTry) {
    sName = tempname(sLast);
    const int fd = openat(iFolder, sName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, iMode);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}
