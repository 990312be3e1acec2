#include "app/ends/key.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "app/sys/io.h"
#include "app/sys/paths.h"
#include "app/sys/stdio.h"
#include "app/sys/unchanged.h"
#include "cipher/hex.h"
#include "cipher/xor.h"

namespace {

// Short keys are expanded to this many bytes, which stay in the first-level cache.
constexpr size_t iKeyStreamSize = size_t{8} << 10;

// Windowed reads cover this much of the key at a time.
constexpr size_t iWindowSize = size_t{128} << 10;

}  // namespace

keysource memorykey(std::string sKey) {
  if (sKey.empty()) {
    throw std::invalid_argument("the key is empty");
  }
  keysource key;
  key.iLength_ = sKey.size();
  if (sKey.size() <= iKeyStreamSize / 2) {
    key.sStream_ = expandkey(sKey, iKeyStreamSize);
  }
  key.sKey_ = std::move(sKey);
  return key;
}

keysource filekey(const std::string& sPath) {
  keysource key;
  key.sName_ = displayname(sPath, STDIN_FILENO);
  key.fd_ = openinput(sPath);
  struct stat st {};
  if (fstat(key.fd_.get(), &st) != 0) {
    fail(key.sName_, errno);
  }
  const int64_t iLeft = bytesleft(key.fd_.get(), st);
  if (iLeft <= 0) {
    throw std::runtime_error(key.sName_ + ": the key file is empty");
  }
  key.iBase_ = static_cast<off_t>(st.st_size - iLeft);
  key.iLength_ = static_cast<uint64_t>(iLeft);
  key.stStart_ = st;
  key.sWindow_.assign(iWindowSize, '\0');
  return key;
}

void keysource::check() const {
  if (fd_.get() >= 0) {
    refusechanged(fd_.get(), stStart_, sName_);
  }
}

void keysource::apply(unsigned char* data, size_t n) {
  if (!sStream_.empty()) {
    xorrepeat(data, n, sStream_, sKey_.size(), static_cast<size_t>(iKeyIndex_));
    iKeyIndex_ = (iKeyIndex_ + n) % iLength_;
    return;
  }
  // A long key: XOR against it piece by piece, wrapping at its end.
  while (n > 0) {
    const size_t iRun = static_cast<size_t>(std::min<uint64_t>(n, iLength_ - iKeyIndex_));
    if (fd_.get() < 0) {
      xorblock(data, iRun, reinterpret_cast<const unsigned char*>(sKey_.data()) + static_cast<size_t>(iKeyIndex_));
    } else {
      for (size_t iDone = 0; iDone < iRun;) {
        const size_t iPart = std::min(iRun - iDone, sWindow_.size());
        readat(fd_.get(), sWindow_.data(), iPart, iBase_ + static_cast<off_t>(iKeyIndex_ + iDone), sName_);
        xorblock(data + iDone, iPart, reinterpret_cast<const unsigned char*>(sWindow_.data()));
        iDone += iPart;
      }
    }
    data += iRun;
    n -= iRun;
    iKeyIndex_ = (iKeyIndex_ + iRun) % iLength_;
  }
}

namespace {

// Returns the key read from fd, decoded from hex text as it is read when
// bHex, at most iKeyMemoryLimit bytes of key. Held in one buffer, grown at
// most once: a regular file's size is known, and for any other input the
// limit is reserved, whose pages cost nothing until the key reaches them.
std::string readkey(int fd, const std::string& sName, bool bHex) {
  struct stat st {};
  const int64_t iLeftInFile = fstat(fd, &st) == 0 ? bytesleft(fd, st) : -1;
  const bool bRegular = iLeftInFile >= 0;
  const auto iLeft = static_cast<uint64_t>(std::max<int64_t>(iLeftInFile, 0));
  const uint64_t iBound = bHex ? iLeft / 2 + 1 : iLeft;
  std::string sKey;
  sKey.reserve(bRegular ? static_cast<size_t>(std::min<uint64_t>(iBound, iKeyMemoryLimit)) : size_t{64} << 10);
  std::string sBlock(size_t{64} << 10, '\0');
  hexcarry carry;
  uint64_t iRead = 0;
  while (const size_t iGot = readsome(fd, sBlock.data(), sBlock.size(), sName)) {
    iRead += iGot;
    size_t n = iGot;
    if (bHex) {
      try {
        n = decodehex(carry, sBlock.data(), iGot, reinterpret_cast<unsigned char*>(sBlock.data()));
      } catch (const std::invalid_argument& e) {
        throw keyusage(std::string("the key given with '--kf' is not hex text: ") + e.what());
      }
    }
    if (sKey.size() + n > iKeyMemoryLimit) {
      throw keyusage(sName + ": key longer than 64 MiB");
    }
    if (sKey.size() + n > sKey.capacity()) {
      sKey.reserve(iKeyMemoryLimit);
    }
    sKey.append(sBlock, 0, n);
  }
  if (bHex) {
    try {
      finishhex(carry);
    } catch (const std::invalid_argument& e) {
      throw keyusage(std::string("the key given with '--kf' is not hex text: ") + e.what());
    }
  }
  if (bRegular && (iRead != iLeft || !unchangedsince(fd, st))) {
    changedwhileread(sName);
  }
  return sKey;
}

// Returns the bytes of key left in the file sPath names, -1 when it is no
// regular file or cannot be looked at; learnt without opening it, so that
// the file is opened once, by whichever reads it.
int64_t keybytesleft(const std::string& sPath) {
  struct stat st {};
  const int iShared = descriptorpath(sPath, STDIN_FILENO);
  if (iShared >= 0) {
    return fstat(iShared, &st) == 0 ? bytesleft(iShared, st) : -1;
  }
  return stat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

}  // namespace

givenkey readkeyfile(const std::string& sPath, const std::string& sIFile, bool bHex) {
  if (sPath.empty()) {
    throw keyusage("the key file name given with '--kf' is empty");
  }
  if (descriptorpath(sPath, STDIN_FILENO) == STDIN_FILENO &&
      (sIFile.empty() || descriptorpath(sIFile, STDIN_FILENO) == STDIN_FILENO)) {
    throw keyusage("the key and the message cannot both be read from standard input");
  }
  givenkey key;
  if (!bHex && keybytesleft(sPath) > static_cast<int64_t>(iKeyInMemory)) {
    key.sKeyFile = sPath;  // long: read window by window as the message streams, never whole
    return key;
  }
  const std::string sName = displayname(sPath, STDIN_FILENO);
  fdowner fd = openinput(sPath);
  key.sKey = readkey(fd.get(), sName, bHex);
  fd.close(sName);
  return key;
}
