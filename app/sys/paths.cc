#include "app/sys/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/sys/fdowner.h"
#include "app/sys/quote.h"

namespace {

// Links followed before a path is taken to loop, as the kernel counts them.
constexpr int iMostLinks = 40;

// Returns N when s is a descriptor's name in a folder of descriptors, as
// the kernel spells it (decimal, no leading zero), else -1.
int number(const std::string& s) {
  if (s.empty() || s.size() > 9 || (s.size() > 1 && s[0] == '0')) {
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

// Returns whether sFolder is the folder of the tool's own descriptors, or
// of one of its threads' (/proc/self/task/TID/fd), however it is spelled:
// decided by the folder the kernel opens, by device and inode.
bool isownfdfolder(const std::string& sFolder) {
  const fdowner folder(open(sFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  struct stat stOwn {};
  if (folder.get() < 0 || fstat(folder.get(), &st) != 0 || stat("/proc/self/fd", &stOwn) != 0) {
    return false;
  }
  if (sameinode(st, stOwn)) {
    return true;
  }
  if (st.st_dev != stOwn.st_dev) {
    return false;  // not on the /proc our own folder is on
  }
  // A thread's: named "fd" in a folder that /proc/self/task holds.
  struct stat stNamed {};
  struct stat stAbove {};
  struct stat stTasks {};
  return fstatat(folder.get(), "../fd", &stNamed, 0) == 0 && sameinode(st, stNamed) &&
         fstatat(folder.get(), "../..", &stAbove, 0) == 0 && stat("/proc/self/task", &stTasks) == 0 &&
         sameinode(stAbove, stTasks);
}

}  // namespace

std::string folderof(const std::string& sPath) {
  const size_t iSlash = sPath.rfind('/');
  if (iSlash == std::string::npos) {
    return ".";
  }
  return iSlash == 0 ? "/" : sPath.substr(0, iSlash);
}

std::string lastpartof(const std::string& sPath) {
  const size_t iSlash = sPath.rfind('/');
  return iSlash == std::string::npos ? sPath : sPath.substr(iSlash + 1);
}

int nextlink(const std::string& sPath, std::string& sNext) {
  struct stat st {};
  if (lstat(sPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    return 0;
  }
  std::vector<char> sTarget(static_cast<size_t>(st.st_size) + 2);
  const ssize_t iLength = readlink(sPath.c_str(), sTarget.data(), sTarget.size());
  if (iLength <= 0 || iLength >= static_cast<ssize_t>(sTarget.size())) {
    errno = iLength < 0 ? errno : ENAMETOOLONG;
    return -1;
  }
  const std::string sLink(sTarget.data(), static_cast<size_t>(iLength));
  sNext = sLink[0] == '/' ? sLink : folderof(sPath).append("/").append(sLink);
  return 1;
}

std::string creationpath(const std::string& sPath) {
  std::string sDest = sPath;
  for (int iLinks = 0; iLinks < iMostLinks; ++iLinks) {
    std::string sNext;
    const int iLink = nextlink(sDest, sNext);
    if (iLink == 0) {
      return sDest;
    }
    if (iLink < 0) {
      fail(quotename(sPath), errno);
    }
    sDest = sNext;
  }
  fail(quotename(sPath), ELOOP);
}

bool sameinode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int descriptorpath(const std::string& sPath, int iDash) {
  if (sPath == "-") {
    return iDash;
  }
  // The last part's links are followed by hand: /dev/stdout is itself a
  // link to /proc/self/fd/1, and the kernel would reopen the file behind it
  // rather than share it. The folders on the way are the kernel's to follow.
  std::string sAt = sPath;
  for (int iLinks = 0; iLinks < iMostLinks; ++iLinks) {
    const int fd = number(lastpartof(sAt));
    if (fd >= 0 && isownfdfolder(folderof(sAt))) {
      return fd;
    }
    std::string sNext;
    if (nextlink(sAt, sNext) <= 0) {
      return -1;
    }
    sAt = sNext;
  }
  return -1;
}

std::string displayname(const std::string& sPath, int iDash) {
  if (sPath != "-") {
    return quotename(sPath);
  }
  return iDash == STDIN_FILENO ? "standard input" : "standard output";
}
