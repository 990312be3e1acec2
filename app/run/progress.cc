#include "app/run/progress.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/sys/console.h"

namespace {

std::string amount(double n) {
  static constexpr std::array<const char*, 5> sUnits{"B", "KiB", "MiB", "GiB", "TiB"};
  size_t i = 0;
  while (n >= 1024 && i + 1 < sUnits.size()) {
    n /= 1024;
    ++i;
  }
  std::array<char, 32> s{};
  (void)std::snprintf(s.data(), s.size(), i == 0 ? "%.0f %s" : "%.1f %s", n, sUnits[i]);
  return s.data();
}

std::string duration(double seconds) {
  const long i = std::lround(seconds);
  std::array<char, 32> s{};
  if (i >= 3600) {
    (void)std::snprintf(s.data(), s.size(), "%ld:%02ld:%02ld", i / 3600, i / 60 % 60, i % 60);
  } else {
    (void)std::snprintf(s.data(), s.size(), "%ld:%02ld", i / 60, i % 60);
  }
  return s.data();
}

}  // namespace

bool progresswanted(int iDataFd) {
  if (isatty(STDERR_FILENO) == 0) {
    return false;
  }
  if (iDataFd < 0 || isatty(iDataFd) == 0) {
    return true;
  }
  // The data goes to a terminal: only when it is not the one the line would
  // be drawn on. /dev/tty and /dev/console may be any of them.
  struct stat stOut {};
  struct stat stErr {};
  return fstat(iDataFd, &stOut) == 0 && fstat(STDERR_FILENO, &stErr) == 0 && stOut.st_rdev != stErr.st_rdev &&
         major(stOut.st_rdev) != 5;
}

progress::progress(int64_t iTotal) : iTotal_(iTotal), start_(clock::now()), next_(start_ + std::chrono::seconds(1)) {}

progress::~progress() { erase(); }

void progress::advance(uint64_t n) {
  iDone_ += n;
  if (!bShown_) {
    return;
  }
  const clock::time_point now = clock::now();
  if (now < next_) {
    return;
  }
  next_ = now + std::chrono::milliseconds(100);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = static_cast<double>(iDone_) / seconds;
  std::string sLine;
  sLine += amount(static_cast<double>(iDone_));
  if (iTotal_ > 0) {
    const auto total = static_cast<double>(iTotal_);
    std::array<char, 16> sPercent{};
    (void)std::snprintf(sPercent.data(), sPercent.size(), " (%.0f%%)", 100.0 * static_cast<double>(iDone_) / total);
    sLine += " of " + amount(total) + sPercent.data();
    if (rate > 0 && static_cast<double>(iDone_) < total) {
      sLine += ", " + amount(rate) + "/s, " + duration((total - static_cast<double>(iDone_)) / rate) + " left";
    } else {
      sLine += ", " + amount(rate) + "/s";
    }
  } else {
    sLine += ", " + amount(rate) + "/s";
  }
  drawprogress(sLine);
  bDrawn_ = true;
}

void progress::erase() {
  if (bDrawn_) {
    eraseprogress();
    bDrawn_ = false;
  }
}
