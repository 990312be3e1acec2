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

outfile openoutput(const std::string& sPath) {
  outfile out;
  out.sName_ = displayname(sPath, STDOUT_FILENO);
  // A new file's mode is the kernel's to make from this: the umask, or the
  // folder's default ACL.
  mode_t iMode = 0666;
  struct stat st {};
  // Opening without creating lets the kernel follow every link.
  fdowner old(open(sPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (old.get() >= 0) {
    if (fstat(old.get(), &st) != 0) {
      fail(out.sName_, errno);
    }
    if (!S_ISREG(st.st_mode)) {
      out.fd_ = std::move(old);  // a device, a FIFO or a terminal: written directly
      return out;
    }
    out.sDest_ = openedpath(old.get());
    if (out.sDest_.empty()) {
      out.sDest_ = creationpath(sPath);
    }
    out.bReplaces_ = true;
    iMode = st.st_mode & 0777;  // the rest once the data is written
    out.iMode_ = st.st_mode & 07777;
    out.iOwner_ = st.st_uid;
    out.iGroup_ = st.st_gid;
  } else if (errno == ENOENT) {
    out.sDest_ = creationpath(sPath);
  } else {
    fail(out.sName_, errno);
  }

  const std::string sFolder = folderof(out.sDest_);
  // Errors name the folder as the user spelled it, not as the kernel resolved it.
  out.sFolderName_ = quotename(folderof(creationpath(sPath)));
  int iTemp = -1;
  if (canlinkunnamed()) {
    iTemp = open(sFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, iMode);
    out.bUnnamed_ = iTemp >= 0;
  }
  if (iTemp < 0 && (!canlinkunnamed() || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // This file system has no unnamed files: a named one, removed on any ending we can catch.
    std::string sTemp;
    const heldsignals held;  // made and watched as one step
    iTemp = createtemp(out.sDest_, iMode, sTemp);
    if (iTemp >= 0) {
      out.temp_.watch(sTemp);  // once ours: a name taken meanwhile is someone else's
    }
  }
  if (iTemp < 0) {
    // A folder we may not write is the folder's fault, not the file's.
    const int iError = errno;
    fail(iError == ENOENT || iError == ENOTDIR ? out.sName_ : out.sFolderName_, iError);
  }
  out.fd_ = fdowner(iTemp);
  if (out.bReplaces_) {
    copymetadata(old.get(), st, iTemp, out.sName_);
  }
  return out;
}

void finishoutput(outfile& out) {
  if (out.sDest_.empty()) {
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
  for (int iTry = 0;; ++iTry) {
    temp_.watch(tempname(sDest_));
    const int iError = linkunnamed(fd_.get(), temp_.path());
    if (iError == 0) {
      bUnnamed_ = false;
      return;
    }
    temp_.forget();
    if (iError != EEXIST || iTry == 100) {
      const bool bFolder = iError == EACCES || iError == EPERM || iError == EROFS;
      fail(bFolder ? sFolderName_ : sName_, iError);
    }
  }
}

bool outfile::linknew() {
  const int iError = linkunnamed(fd_.get(), sDest_);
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
    unlink(sDest_.c_str());
    throw;
  }
  sDest_.clear();
  return true;
}

void commitoutput(outfile& out) {
  if (out.sDest_.empty()) {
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
  if (rename(out.temp_.path().c_str(), out.sDest_.c_str()) != 0) {
    fail(out.sName_, errno);
  }
  out.temp_.forget();
  out.sDest_.clear();
}

void discardoutput(outfile& out) noexcept {
  const int fd = out.fd_.release();
  if (fd >= 0) {
    (void)::close(fd);
  }
  if (!out.temp_.empty()) {
    unlink(out.temp_.path().c_str());
    out.temp_.forget();
  }
}
