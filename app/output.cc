#include "app/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/interrupt.h"
#include "app/metadata.h"
#include "app/paths.h"
#include "app/quote.h"
#include "app/tempfile.h"

outfile::~outfile() { discardoutput(*this); }

outfile directoutput(fdowner fd, std::string sName) {
  outfile out;
  out.sName = std::move(sName);
  out.fd = std::move(fd);
  return out;
}

outfile openoutput(const std::string& sPath) {
  outfile out;
  out.sName = displayname(sPath, STDOUT_FILENO);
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

  const std::string sFolder = folderof(out.sDest);
  // Errors name the folder as the user spelled it, not as the kernel resolved it.
  out.sFolderName = quotename(folderof(creationpath(sPath)));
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
