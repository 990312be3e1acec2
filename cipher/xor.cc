#include "cipher/xor.h"

#include <algorithm>
#include <stdexcept>

std::string expandkey(const std::string& sKey, size_t iLength) {
  if (sKey.empty()) {
    throw std::invalid_argument("the key is empty");
  }
  const size_t iSize = (iLength / sKey.size() + 2) * sKey.size();
  std::string sStream;
  sStream.reserve(iSize);
  sStream = sKey;
  // Doubling: a short key fills a block in a few copies, not one per repetition.
  while (sStream.size() < iSize) {
    sStream.append(sStream, 0, std::min(sStream.size(), iSize - sStream.size()));
  }
  return sStream;
}

void xorblock(unsigned char* __restrict data, size_t n, const unsigned char* __restrict keystream) {
  // A flat loop over two distinct buffers: the compiler turns it into vector
  // XORs, so the key's length never enters the inner loop.
  for (size_t i = 0; i < n; ++i) {
    data[i] ^= keystream[i];
  }
}

void xorrepeat(unsigned char* data, size_t n, const std::string& sStream, size_t iKeyLength, size_t iKeyIndex) {
  // The stream holds whole keys, so every step ends where the next one starts
  // in the key; a short stream stays in the first-level cache.
  const size_t iStep = sStream.size() - iKeyLength;
  const auto* keystream = reinterpret_cast<const unsigned char*>(sStream.data()) + iKeyIndex;
  for (size_t i = 0; i < n; i += iStep) {
    xorblock(data + i, std::min(iStep, n - i), keystream);
  }
}
