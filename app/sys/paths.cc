#include "app/sys/paths.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/sys/fdowner.h"
#include "app/sys/quote.h"

namespace {

// Links followed before a path is taken to loop, as the kernel counts them.
constexpr int iMostLinks = 40;

bool startswith(const std::string& s, const std::string& sPrefix) { return s.compare(0, sPrefix.size(), sPrefix) == 0; }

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
  // Follow links by hand: /dev/stdout is itself a link to /proc/self/fd/1,
  // and the kernel would reopen the file behind it rather than share it.
  std::string sAt = sPath;
  for (int iLinks = 0; iLinks < iMostLinks; ++iLinks) {
    const int fd = spelleddescriptor(sAt);
    if (fd >= 0) {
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
