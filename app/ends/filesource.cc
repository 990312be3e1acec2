#include "app/ends/filesource.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/sys/io.h"
#include "app/sys/paths.h"
#include "app/sys/stdio.h"
#include "app/sys/unchanged.h"

namespace {

// Files whose size says nothing of what reading them gives (/proc, /sys and
// their kin): watched for no change.
bool ispseudofile(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) {
    return true;
  }
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0UL:      // proc
    case 0x62656572UL:  // sysfs
    case 0x64626720UL:  // debugfs
    case 0x74726163UL:  // tracefs
    case 0x73636673UL:  // securityfs
    case 0x62656570UL:  // configfs
    case 0x63677270UL:  // cgroup2
    case 0x27e0ebUL:    // cgroup
    case 0xde5e81e4UL:  // efivarfs
      return true;
    default:
      return false;
  }
}

}  // namespace

filesource::filesource(const std::string& sIFile) : fd_(openinput(sIFile)) {
  sName_ = displayname(sIFile, STDIN_FILENO);
  struct stat st {};
  const int64_t iLeft = fstat(fd_.get(), &st) == 0 ? bytesleft(fd_.get(), st) : -1;
  if (iLeft >= 0) {
    bRegular_ = true;
    iSize_ = iLeft;
    iStart_ = static_cast<off_t>(st.st_size - iLeft);
    bWatched_ = !ispseudofile(fd_.get());
    stStart_ = st;
  }
}

size_t filesource::read(char* buf, size_t n, int iStopFd) {
  if (iStopFd >= 0 && !bRegular_ && !waitreadable(fd_.get(), iStopFd, sName_)) {
    throw stopped{};
  }
  if (bWatched_) {
    // No further than the size it had at the start: a file that grows as it
    // is read (the output among them, by a path no inode shows) has changed.
    const uint64_t iLeft = static_cast<uint64_t>(iSize_) - std::min(iRead_, static_cast<uint64_t>(iSize_));
    if (iLeft == 0) {
      char c = 0;
      if (readsome(fd_.get(), &c, 1, sName_) != 0) {
        changedwhileread(sName_);
      }
      return 0;
    }
    n = static_cast<size_t>(std::min<uint64_t>(n, iLeft));
  }
  const size_t iGot = readsome(fd_.get(), buf, n, sName_);
  iRead_ += iGot;
  return iGot;
}

void filesource::close() {
  if (bWatched_) {
    const auto iSize = static_cast<uint64_t>(iSize_);
    if (iRead_ < iSize) {
      throw std::runtime_error(sName_ + ": file shrank by " + std::to_string(iSize - iRead_) + " bytes");
    }
    if (iRead_ != iSize) {
      changedwhileread(sName_);
    }
    refusechanged(fd_.get(), stStart_, sName_);
  }
  fd_.close(sName_);
}
