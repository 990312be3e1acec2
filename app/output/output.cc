#include "app/output/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/output/metadata.h"
#include "app/output/tempfile.h"
#include "app/sys/interrupt.h"
#include "app/sys/paths.h"
#include "app/sys/quote.h"

outfile::~outfile() { discardoutput(*this); }

outfile directoutput(fdowner fd, std::string sName) {
  outfile out;
  out.sName_ = std::move(sName);
  out.fd_ = std::move(fd);
  return out;
}

namespace {

// Returns whether the file open on iProbe (O_PATH) may be written, by the
// rules an open for writing would apply, except that it is a running
// program ("Text file busy"): it is replaced by a rename, never written.
// Sets errno where not.
bool maywrite(int iProbe, const std::string& sPath) {
  if (faccessat(iProbe, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  // A kernel older than faccessat2: the path, which names the same file
  // unless it has moved meanwhile.
  return faccessat(AT_FDCWD, sPath.c_str(), W_OK, AT_EACCESS) == 0;
}

// Opens for writing what the probe found that is not a regular file: a
// device, a FIFO or a terminal, written directly, the very file looked at.
fdowner opendirect(int iProbe, const struct stat& st, const std::string& sPath, const std::string& sName) {
  if (S_ISDIR(st.st_mode)) {
    fail(sName, EISDIR);
  }
  const std::string sOpen = canlinkunnamed() ? procpath(iProbe) : sPath;
  fdowner fd(open(sOpen.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    fail(sName, errno);
  }
  return fd;
}

}  // namespace

fdowner outfile::readreplaced() const {
  if (!bReplaces_ || sLast_.empty()) {
    return fdowner();
  }
  return fdowner(openat(folder_.get(), sLast_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
}

void outfile::opentemp(const std::string& sDest, mode_t iMode) {
  // Every name beside the destination is taken in its folder's descriptor:
  // a path built from the folder's could pass the longest the kernel takes.
  folder_ = fdowner(open(folderof(sDest).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  int iTemp = -1;
  if (folder_.get() >= 0) {
    if (canlinkunnamed()) {
      iTemp = openat(folder_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, iMode);
      bUnnamed_ = iTemp >= 0;
    }
    if (iTemp < 0 && (!canlinkunnamed() || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      // This file system has no unnamed files: a named one, removed on any ending we can catch.
      std::string sTemp;
      const heldsignals held;  // made and watched as one step
      iTemp = createtemp(folder_.get(), lastpartof(sDest), iMode, sTemp);
      if (iTemp >= 0) {
        temp_.watch(folder_.get(), sTemp);  // once ours: a name taken meanwhile is someone else's
      }
    }
  }
  if (iTemp < 0) {
    // A folder we may not write is the folder's fault, not the file's.
    const int iError = errno;
    fail(iError == ENOENT || iError == ENOTDIR ? sName_ : sFolderName_, iError);
  }
  fd_ = fdowner(iTemp);
  sLast_ = lastpartof(sDest);
}

outfile openoutput(const std::string& sPath) {
  outfile out;
  out.sName_ = displayname(sPath, STDOUT_FILENO);
  // A new file's mode is the kernel's to make from this: the umask, or the
  // folder's default ACL.
  mode_t iMode = 0666;
  struct stat st {};
  // Looked at, not opened: the kernel follows every link, and the file is
  // neither written nor told it was.
  const fdowner probe(open(sPath.c_str(), O_PATH | O_CLOEXEC));
  std::string sDest;  // the file to create or replace
  if (probe.get() >= 0) {
    if (fstat(probe.get(), &st) != 0) {
      fail(out.sName_, errno);
    }
    if (!S_ISREG(st.st_mode)) {
      out.fd_ = opendirect(probe.get(), st, sPath, out.sName_);
      return out;
    }
    if (!maywrite(probe.get(), sPath)) {
      fail(out.sName_, errno);
    }
    sDest = openedpath(probe.get());
    if (sDest.empty()) {
      sDest = creationpath(sPath);
    }
    out.bReplaces_ = true;
    iMode = st.st_mode & 0777;  // the rest once the data is written
    out.iMode_ = st.st_mode & 07777;
    out.iOwner_ = st.st_uid;
    out.iGroup_ = st.st_gid;
  } else if (errno == ENOENT) {
    sDest = creationpath(sPath);
  } else {
    fail(out.sName_, errno);
  }
  // Errors name the folder as the user spelled it, not as the kernel resolved it.
  out.sFolderName_ = quotename(folderof(creationpath(sPath)));
  out.opentemp(sDest, iMode);
  if (out.bReplaces_) {
    copymetadata(canlinkunnamed() ? procpath(probe.get()) : sPath, st, out.fd_.get(), out.sName_);
  }
  return out;
}

void finishoutput(outfile& out) {
  if (out.sLast_.empty()) {
    out.fd_.close(out.sName_);  // written where it stands: nothing is left to do
    return;
  }
  // After the last write and truncation, which would clear them; each only
  // where its owner or group was kept, or another user's file would become
  // a program that runs as us.
  if ((out.iMode_ & (S_ISUID | S_ISGID)) != 0) {
    struct stat st {};
    if (fstat(out.fd_.get(), &st) != 0) {
      fail(out.sName_, errno);
    }
    mode_t iMode = out.iMode_;
    if (st.st_uid != out.iOwner_) {
      iMode &= ~static_cast<mode_t>(S_ISUID);
    }
    if (st.st_gid != out.iGroup_) {
      iMode &= ~static_cast<mode_t>(S_ISGID);
    }
    if (iMode != (st.st_mode & 07777) && fchmod(out.fd_.get(), iMode) != 0) {
      fail(out.sName_, errno);
    }
  }
  // Replacing a file: its new content must be on disk before the rename, or
  // a crash could leave neither the old content nor the new.
  if (out.bReplaces_ && fsync(out.fd_.get()) != 0) {
    fail(out.sName_, errno);
  }
}

void outfile::linktemp() {
  // Linked and watched as one step, and only once linked: a name found
  // taken is someone else's file, which no signal may remove.
  const heldsignals held;
  for (int iTry = 0;; ++iTry) {
    std::string sTemp = tempname(sLast_);
    const int iError = linkunnamed(fd_.get(), folder_.get(), sTemp);
    if (iError == 0) {
      temp_.watch(folder_.get(), std::move(sTemp));
      bUnnamed_ = false;
      return;
    }
    if (iError != EEXIST || iTry == 100) {
      const bool bFolder = iError == EACCES || iError == EPERM || iError == EROFS;
      fail(bFolder ? sFolderName_ : sName_, iError);
    }
  }
}

bool outfile::linknew() {
  const int iError = linkunnamed(fd_.get(), folder_.get(), sLast_);
  if (iError == EEXIST) {
    return false;
  }
  if (iError != 0) {
    fail(sName_, iError);
  }
  bUnnamed_ = false;
  try {
    fd_.close(sName_);
  } catch (...) {
    // A close that reports a lost write: the new file must not stay.
    unlinkat(folder_.get(), sLast_.c_str(), 0);
    throw;
  }
  sLast_.clear();
  return true;
}

void commitoutput(outfile& out) {
  if (out.sLast_.empty()) {
    return;
  }
  if (out.bUnnamed_) {
    // Created meanwhile by someone else: replace it, as a rename would.
    if (!out.bReplaces_ && out.linknew()) {
      return;
    }
    out.linktemp();
  }
  out.fd_.close(out.sName_);
  if (renameat(out.folder_.get(), out.temp_.name().c_str(), out.folder_.get(), out.sLast_.c_str()) != 0) {
    fail(out.sName_, errno);
  }
  out.temp_.forget();
  out.sLast_.clear();
}

void discardoutput(outfile& out) noexcept {
  const int fd = out.fd_.release();
  if (fd >= 0) {
    (void)::close(fd);
  }
  if (!out.temp_.empty()) {
    unlinkat(out.temp_.folder(), out.temp_.name().c_str(), 0);
    out.temp_.forget();
  }
}
