#include "app/output.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "app/interrupt.h"
#include "app/quote.h"

namespace {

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
      fail(quotename(sPath), iLength < 0 ? errno : ENAMETOOLONG);
    }
    const std::string sLink(sTarget.data(), static_cast<size_t>(iLength));
    sDest = sLink[0] == '/' ? sLink : dirname(sDest).append("/").append(sLink);
  }
  fail(quotename(sPath), ELOOP);
}

std::string procpath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Returns the path the kernel resolved for an open file, or "" where /proc is missing.
std::string openedpath(int fd) {
  std::vector<char> sTarget(8192);
  const ssize_t iLength = readlink(procpath(fd).c_str(), sTarget.data(), sTarget.size());
  if (iLength <= 0 || iLength >= static_cast<ssize_t>(sTarget.size()) || sTarget[0] != '/') {
    return "";
  }
  return {sTarget.data(), static_cast<size_t>(iLength)};
}

// Returns a name for a temporary file beside sDest that keeps at most 200
// bytes of its name, so that even a name as long as a name may be leaves
// room for the dot and the random suffix.
std::string tempname(const std::string& sDest) {
  static constexpr char sLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, 8> sRandom{};
  if (getrandom(sRandom.data(), sRandom.size(), GRND_NONBLOCK) != static_cast<ssize_t>(sRandom.size())) {
    // Any name will do: a taken one is found by link and another tried.
    for (size_t i = 0; i < sRandom.size(); ++i) {
      sRandom[i] = static_cast<unsigned char>((static_cast<unsigned>(getpid()) >> i) + i * 7);
    }
  }
  std::string sName = dirname(sDest) + "/." + basename(sDest).substr(0, 200) + ".";
  for (const unsigned char c : sRandom) {
    sName += sLetters[c % (sizeof sLetters - 1)];
  }
  return sName;
}

// Gives the new file what cp -p keeps of the replaced one: owner and group
// where the kernel allows (our own otherwise), mode, ACLs and extended
// attributes. Only a failing chmod is an error: the rest is kept where it may.
// The set-user-ID and set-group-ID bits wait for finishoutput: the kernel
// clears them on the first write of a process that may not keep them.
void copymetadata(int iOld, const struct stat& st, int iNew, const std::string& sName) {
  if (fchown(iNew, st.st_uid, st.st_gid) != 0 && fchown(iNew, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Not allowed: the new file stays the user's own, as cp -p leaves it.
  }
  if (fchmod(iNew, st.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) != 0) {
    fail(sName, errno);
  }
  const ssize_t iListSize = flistxattr(iOld, nullptr, 0);
  if (iListSize <= 0) {
    return;
  }
  std::vector<char> sList(static_cast<size_t>(iListSize));
  const ssize_t iList = flistxattr(iOld, sList.data(), sList.size());
  std::vector<char> sValue;
  for (ssize_t i = 0; i < iList; i += static_cast<ssize_t>(std::strlen(&sList[i])) + 1) {
    const char* sAttr = &sList[i];
    const ssize_t iSize = fgetxattr(iOld, sAttr, nullptr, 0);
    if (iSize < 0) {
      continue;
    }
    sValue.resize(static_cast<size_t>(iSize) + 1);
    const ssize_t iGot = fgetxattr(iOld, sAttr, sValue.data(), sValue.size());
    if (iGot >= 0) {
      (void)fsetxattr(iNew, sAttr, sValue.data(), static_cast<size_t>(iGot), 0);
    }
  }
}

bool canlinkunnamed() {
  // An unnamed file is linked through /proc; without it, only a named one will do.
  static const bool bProc = access("/proc/self/fd", X_OK) == 0;
  return bProc;
}

// Links the unnamed file fd at sTarget; returns errno, 0 on success.
int linkunnamed(int fd, const std::string& sTarget) {
  if (linkat(AT_FDCWD, procpath(fd).c_str(), AT_FDCWD, sTarget.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return errno;
  }
  return 0;
}

}  // namespace

outfile::~outfile() { discardoutput(*this); }

namespace {

// Returns whether sPath is the file standard output is open on; st gets its status.
bool samefileasstdout(const std::string& sPath, struct stat& st) {
  struct stat stOut {};
  return stat(sPath.c_str(), &st) == 0 && !closedatstart(STDOUT_FILENO) &&
         fstat(STDOUT_FILENO, &stOut) == 0 && st.st_dev == stOut.st_dev && st.st_ino == stOut.st_ino;
}

}  // namespace

bool isstandardoutput(const std::string& sPath) {
  if (descriptorpath(sPath, STDOUT_FILENO) == STDOUT_FILENO) {
    return true;
  }
  // A terminal or /dev/null shared with standard output keeps the console as it is.
  struct stat st {};
  return samefileasstdout(sPath, st) && !S_ISCHR(st.st_mode);
}

fdowner outputdescriptor(const std::string& sPath) {
  const std::string sName = displayname(sPath, STDOUT_FILENO);
  const int iShared = descriptorpath(sPath, STDOUT_FILENO);
  if (iShared >= 0) {
    return sharedescriptor(iShared, sName);
  }
  struct stat st {};
  if (samefileasstdout(sPath, st) && S_ISREG(st.st_mode)) {
    // Standard output's own file: written through it, at its offset.
    return sharedescriptor(STDOUT_FILENO, sName);
  }
  return {};
}

outfile openoutput(const std::string& sPath, fdowner direct) {
  outfile out;
  out.sName = displayname(sPath, STDOUT_FILENO);
  if (direct.get() >= 0) {
    out.fd = std::move(direct);
    return out;
  }
  mode_t iMode = newfilemode();
  struct stat st {};
  // Opening without creating lets the kernel follow every link.
  fdowner old(open(sPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (old.get() >= 0) {
    if (fstat(old.get(), &st) != 0) {
      fail(out.sName, errno);
    }
    if (!S_ISREG(st.st_mode)) {
      out.fd = std::move(old);  // a device, a FIFO or a terminal: written directly
      return out;
    }
    out.sDest = openedpath(old.get());
    if (out.sDest.empty()) {
      out.sDest = creationpath(sPath);
    }
    out.bReplaces = true;
    iMode = st.st_mode & 07777;
    out.iMode = iMode;
  } else if (errno == ENOENT) {
    out.sDest = creationpath(sPath);
  } else {
    fail(out.sName, errno);
  }

  const std::string sFolder = dirname(out.sDest);
  // Errors name the folder as the user spelled it, not as the kernel resolved it.
  out.sFolderName = quotename(dirname(creationpath(sPath)));
  int iTemp = -1;
  if (canlinkunnamed()) {
    iTemp = open(sFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, iMode);
    out.bUnnamed = iTemp >= 0;
  }
  if (iTemp < 0 && (!canlinkunnamed() || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // This file system has no unnamed files: a named one, removed on any ending we can catch.
    std::string sTemplate = tempname(out.sDest);
    sTemplate.replace(sTemplate.size() - 8, 8, "XXXXXX");
    iTemp = mkostemp(sTemplate.data(), O_CLOEXEC);
    if (iTemp >= 0) {
      out.sTemp = sTemplate;
      watchtemp(out.sTemp);
    }
  }
  if (iTemp < 0) {
    // A folder we may not write is the folder's fault, not the file's.
    const int iError = errno;
    fail(iError == ENOENT || iError == ENOTDIR ? out.sName : out.sFolderName, iError);
  }
  out.fd = fdowner(iTemp);
  if (out.bReplaces) {
    copymetadata(old.get(), st, iTemp, out.sName);
  } else if (fchmod(iTemp, iMode) != 0) {
    fail(out.sName, errno);
  }
  return out;
}

void finishoutput(outfile& out) {
  if (out.sDest.empty()) {
    out.fd.close(out.sName);  // written where it stands: nothing is left to do
    return;
  }
  // After the last write and truncation, which would clear them.
  if ((out.iMode & (S_ISUID | S_ISGID)) != 0 && fchmod(out.fd.get(), out.iMode) != 0) {
    fail(out.sName, errno);
  }
  // Replacing a file: its new content must be on disk before the rename, or
  // a crash could leave neither the old content nor the new.
  if (out.bReplaces && fsync(out.fd.get()) != 0) {
    fail(out.sName, errno);
  }
}

namespace {

// Links the complete unnamed file at a fresh temporary name beside the
// destination, to be renamed over it.
void linktemp(outfile& out) {
  for (int iTry = 0;; ++iTry) {
    std::string sTemp = tempname(out.sDest);
    watchtemp(sTemp);
    const int iError = linkunnamed(out.fd.get(), sTemp);
    if (iError == 0) {
      out.sTemp = std::move(sTemp);
      out.bUnnamed = false;
      return;
    }
    unwatchtemp();
    if (iError != EEXIST || iTry == 100) {
      const bool bFolder = iError == EACCES || iError == EPERM || iError == EROFS;
      fail(bFolder ? out.sFolderName : out.sName, iError);
    }
  }
}

// Links a new file's complete unnamed file at the destination itself;
// returns false when a file of that name has appeared meanwhile.
bool linknew(outfile& out) {
  const int iError = linkunnamed(out.fd.get(), out.sDest);
  if (iError == EEXIST) {
    return false;
  }
  if (iError != 0) {
    fail(out.sName, iError);
  }
  out.bUnnamed = false;
  try {
    out.fd.close(out.sName);
  } catch (...) {
    // A close that reports a lost write: the new file must not stay.
    unlink(out.sDest.c_str());
    throw;
  }
  out.sDest.clear();
  return true;
}

}  // namespace

void commitoutput(outfile& out) {
  if (out.sDest.empty()) {
    return;
  }
  if (out.bUnnamed) {
    // Created meanwhile by someone else: replace it, as a rename would.
    if (!out.bReplaces && linknew(out)) {
      return;
    }
    linktemp(out);
  }
  out.fd.close(out.sName);
  if (rename(out.sTemp.c_str(), out.sDest.c_str()) != 0) {
    fail(out.sName, errno);
  }
  unwatchtemp();
  out.sTemp.clear();
  out.sDest.clear();
}

void discardoutput(outfile& out) noexcept {
  const int fd = out.fd.release();
  if (fd >= 0) {
    (void)::close(fd);
  }
  if (!out.sTemp.empty()) {
    unlink(out.sTemp.c_str());
    unwatchtemp();
    out.sTemp.clear();
  }
}
