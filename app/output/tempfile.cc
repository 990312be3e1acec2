#include "app/output/tempfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

// Bytes for a name where the random source is missing or not ready: they
// differ on every call (a counter), in every process (the process ID) and
// every run (the clock), mixed so that each byte depends on all three.
std::array<unsigned char, 8> fallbackbytes() {
  static std::atomic<uint64_t> iCalls{0};
  const auto iNow = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  uint64_t iMix = iNow ^ (static_cast<uint64_t>(getpid()) << 40) ^ (++iCalls * 0x9e3779b97f4a7c15ULL);
  // splitmix64's finaliser.
  iMix = (iMix ^ (iMix >> 30)) * 0xbf58476d1ce4e5b9ULL;
  iMix = (iMix ^ (iMix >> 27)) * 0x94d049bb133111ebULL;
  iMix ^= iMix >> 31;
  std::array<unsigned char, 8> sBytes{};
  for (size_t i = 0; i < sBytes.size(); ++i) {
    sBytes[i] = static_cast<unsigned char>(iMix >> (8 * i));
  }
  return sBytes;
}

}  // namespace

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
    // Any name will do, so long as the next try takes another: a taken one
    // is found by link or open and another tried.
    sRandom = fallbackbytes();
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
