#include "app/key.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "app/unchanged.h"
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
  key.iLength = sKey.size();
  if (sKey.size() <= iKeyStreamSize / 2) {
    key.sStream = expandkey(sKey, iKeyStreamSize);
  }
  key.sKey = std::move(sKey);
  return key;
}

keysource filekey(const std::string& sPath) {
  keysource key;
  key.sName = displayname(sPath, STDIN_FILENO);
  key.fd = openinput(sPath);
  struct stat st {};
  if (fstat(key.fd.get(), &st) != 0) {
    fail(key.sName, errno);
  }
  const int64_t iLeft = bytesleft(key.fd.get(), st);
  if (iLeft <= 0) {
    throw std::runtime_error(key.sName + ": the key file is empty");
  }
  key.iBase = static_cast<off_t>(st.st_size - iLeft);
  key.iLength = static_cast<uint64_t>(iLeft);
  key.stStart = st;
  key.sWindow.assign(iWindowSize, '\0');
  return key;
}

void checkkey(const keysource& key) {
  if (key.fd.get() >= 0) {
    refusechanged(key.fd.get(), key.stStart, key.sName);
  }
}

void applykey(keysource& key, unsigned char* data, size_t n, uint64_t iAt) {
  if (!key.sStream.empty()) {
    xorrepeat(data, n, key.sStream, key.sKey.size(), static_cast<size_t>(iAt));
    return;
  }
  // A long key: XOR against it piece by piece, wrapping at its end.
  while (n > 0) {
    const size_t iRun = static_cast<size_t>(std::min<uint64_t>(n, key.iLength - iAt));
    if (key.fd.get() < 0) {
      xorblock(data, iRun, reinterpret_cast<const unsigned char*>(key.sKey.data()) + static_cast<size_t>(iAt));
    } else {
      for (size_t iDone = 0; iDone < iRun;) {
        const size_t iPart = std::min(iRun - iDone, key.sWindow.size());
        readat(key.fd.get(), key.sWindow.data(), iPart, key.iBase + static_cast<off_t>(iAt + iDone), key.sName);
        xorblock(data + iDone, iPart, reinterpret_cast<const unsigned char*>(key.sWindow.data()));
        iDone += iPart;
      }
    }
    data += iRun;
    n -= iRun;
    iAt = (iAt + iRun) % key.iLength;
  }
}
