#include "app/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "app/files.h"

namespace {

// The temporary file to remove if the run is interrupted. A fixed buffer,
// since the signal handler may only read memory that is always there.
std::array<char, 8192> sInterruptTemp{};
volatile sig_atomic_t bInterruptTemp = 0;

extern "C" void oninterrupt(int iSignal) {
  if (bInterruptTemp != 0) {
    unlink(sInterruptTemp.data());
  }
  (void)std::signal(iSignal, SIG_DFL);
  (void)std::raise(iSignal);
}

void watchtemp(const std::string& sTemp) {
  static bool bInstalled = false;
  if (!bInstalled) {
    for (const int iSignal : {SIGHUP, SIGINT, SIGTERM}) {
      struct sigaction action {};
      action.sa_handler = oninterrupt;
      sigemptyset(&action.sa_mask);
      sigaction(iSignal, &action, nullptr);
    }
    bInstalled = true;
  }
  if (sTemp.size() < sInterruptTemp.size()) {
    bInterruptTemp = 0;
    std::memcpy(sInterruptTemp.data(), sTemp.c_str(), sTemp.size() + 1);
    bInterruptTemp = 1;
  }
}

void unwatchtemp() { bInterruptTemp = 0; }

std::string dirname(const std::string& sPath) {
  const size_t iSlash = sPath.rfind('/');
  if (iSlash == std::string::npos) {
    return ".";
  }
  return iSlash == 0 ? "/" : sPath.substr(0, iSlash);
}

std::string basename(const std::string& sPath) {
  const size_t iSlash = sPath.rfind('/');
  return iSlash == std::string::npos ? sPath : sPath.substr(iSlash + 1);
}

mode_t newfilemode() {
  const mode_t iMask = umask(0);
  umask(iMask);
  return 0666 & ~iMask;
}

}  // namespace

namespace {

// Returns where a missing sPath would be created, following links by hand so
// that a dangling one names the file to create.
std::string creationpath(const std::string& sPath) {
  std::string sDest = sPath;
  for (int iLinks = 0; iLinks < 40; ++iLinks) {
    struct stat st {};
    if (lstat(sDest.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      return sDest;
    }
    std::vector<char> sTarget(static_cast<size_t>(st.st_size) + 1);
    const ssize_t iLength = readlink(sDest.c_str(), sTarget.data(), sTarget.size());
    if (iLength < 0 || iLength >= static_cast<ssize_t>(sTarget.size())) {
      fail(sPath, iLength < 0 ? errno : ENAMETOOLONG);
    }
    const std::string sLink(sTarget.data(), static_cast<size_t>(iLength));
    sDest = sLink[0] == '/' ? sLink : dirname(sDest).append("/").append(sLink);
  }
  fail(sPath, ELOOP);
}

// Returns the path the kernel resolved for an open file, or "" where /proc is missing.
std::string openedpath(int fd) {
  std::vector<char> sTarget(8192);
  const std::string sLink = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t iLength = readlink(sLink.c_str(), sTarget.data(), sTarget.size());
  if (iLength <= 0 || iLength >= static_cast<ssize_t>(sTarget.size()) || sTarget[0] != '/') {
    return "";
  }
  return {sTarget.data(), static_cast<size_t>(iLength)};
}

bool samefile(const struct stat& a, int fd) {
  struct stat b {};
  return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

outfile openoutput(const std::string& sPath) {
  outfile out;
  out.sPath = sPath;
  mode_t iMode = newfilemode();
  // Opening without creating lets the kernel follow every link, /dev/stdout's included.
  const int fd = open(sPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      const int iError = errno;
      close(fd);
      fail(sPath, iError);
    }
    if (!S_ISREG(st.st_mode)) {
      out.fd = fd;  // a device, a FIFO or a terminal: written directly
      return out;
    }
    if (samefile(st, STDOUT_FILENO)) {
      // The console stream itself: written through it, after what is already there.
      close(fd);
      out.fd = dup(STDOUT_FILENO);
      if (out.fd < 0) {
        fail(sPath, errno);
      }
      return out;
    }
    out.sDest = openedpath(fd);
    close(fd);
    if (out.sDest.empty()) {
      out.sDest = creationpath(sPath);
    }
    out.bReplaces = true;
    iMode = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    out.sDest = creationpath(sPath);
  } else {
    fail(sPath, errno);
  }

  // Cut the name so that even a destination whose name is as long as a name
  // may be still leaves room for the dot and the random suffix.
  std::string sTemplate =
      dirname(out.sDest) + "/." + basename(out.sDest).substr(0, 200) + ".XXXXXX";
  const int iTemp = mkostemp(sTemplate.data(), O_CLOEXEC);
  if (iTemp < 0) {
    fail(sPath, errno);
  }
  out.fd = iTemp;
  out.sTemp = sTemplate;
  watchtemp(out.sTemp);
  if (fchmod(iTemp, iMode) != 0) {
    const int iError = errno;
    discardoutput(out);
    fail(sPath, iError);
  }
  return out;
}

void commitoutput(outfile& out) {
  if (out.sTemp.empty()) {
    const int fd = out.fd;
    out.fd = -1;
    closefile(fd, out.sPath);
    return;
  }
  try {
    // Replacing a file: its new content must be on disk before the rename, or
    // a crash could leave neither the old content nor the new.
    if (out.bReplaces && fsync(out.fd) != 0) {
      fail(out.sPath, errno);
    }
    const int fd = out.fd;
    out.fd = -1;
    closefile(fd, out.sPath);
    if (rename(out.sTemp.c_str(), out.sDest.c_str()) != 0) {
      fail(out.sPath, errno);
    }
  } catch (...) {
    discardoutput(out);
    throw;
  }
  unwatchtemp();
  out.sTemp.clear();
}

void discardoutput(outfile& out) noexcept {
  if (out.fd >= 0) {
    close(out.fd);
    out.fd = -1;
  }
  if (!out.sTemp.empty()) {
    unlink(out.sTemp.c_str());
    unwatchtemp();
    out.sTemp.clear();
  }
}
