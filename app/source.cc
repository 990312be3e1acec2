#include "app/source.h"

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "app/crew.h"
#include "app/unchanged.h"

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

source opensource(const std::string& sIFile) {
  source src;
  if (sIFile.empty()) {
    src.bConsole = true;
    src.sName = "standard input";
    return src;
  }
  src.fd = openinput(sIFile);
  src.sName = displayname(sIFile, STDIN_FILENO);
  struct stat st {};
  const int64_t iLeft = fstat(src.fd.get(), &st) == 0 ? bytesleft(src.fd.get(), st) : -1;
  if (iLeft >= 0) {
    src.bRegular = true;
    src.iSize = iLeft;
    src.iStart = static_cast<off_t>(st.st_size - iLeft);
    src.bWatched = !ispseudofile(src.fd.get());
    src.stStart = st;
  }
  return src;
}

int sourcefd(const source& src) { return src.bConsole ? STDIN_FILENO : src.fd.get(); }

size_t fill(source& src, char* buf, size_t n, int iStopFd) {
  size_t iTotal = 0;
  if (src.iPrefixAt < src.sPrefix.size()) {
    iTotal = std::min(n, src.sPrefix.size() - src.iPrefixAt);
    std::memcpy(buf, src.sPrefix.data() + src.iPrefixAt, iTotal);
    src.iPrefixAt += iTotal;
    if (src.iPrefixAt == src.sPrefix.size()) {
      std::string().swap(src.sPrefix);  // its memory is no longer needed
      src.iPrefixAt = 0;
    }
  }
  while (iTotal < n) {
    size_t iGot = 0;
    if (src.bConsole) {
      iGot = readword(src.word, buf + iTotal, n - iTotal, iStopFd);
      if (src.word.bStopped) {
        throw stopped{};
      }
    } else {
      if (iStopFd >= 0 && !src.bRegular && !waitreadable(src.fd.get(), iStopFd, src.sName)) {
        throw stopped{};
      }
      iGot = readsome(src.fd.get(), buf + iTotal, n - iTotal, src.sName);
      src.iRead += iGot;
    }
    if (iGot == 0) {
      break;
    }
    iTotal += iGot;
  }
  return iTotal;
}

const std::string& readahead(source& src, size_t n) {
  std::string sAhead(n, '\0');
  sAhead.resize(fill(src, sAhead.data(), n));
  src.sPrefix = std::move(sAhead);
  src.iPrefixAt = 0;
  return src.sPrefix;
}

void closesource(source& src) {
  if (src.bWatched) {
    const auto iSize = static_cast<uint64_t>(src.iSize);
    if (src.iRead < iSize) {
      throw std::runtime_error(src.sName + ": file shrank by " + std::to_string(iSize - src.iRead) + " bytes");
    }
    if (src.iRead != iSize) {
      changedwhileread(src.sName);
    }
    refusechanged(src.fd.get(), src.stStart, src.sName);
  }
  src.fd.close(src.sName);
}
