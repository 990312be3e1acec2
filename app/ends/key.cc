#include "app/ends/key.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "app/sys/io.h"
#include "app/sys/paths.h"
#include "app/sys/stdio.h"
#include "app/sys/unchanged.h"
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
