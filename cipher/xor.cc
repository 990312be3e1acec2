#include "cipher/xor.h"

#include <stdexcept>

std::string expandkey(const std::string& sKey, size_t iLength) {
  if (sKey.empty()) {
    throw std::invalid_argument("the key is empty");
  }
  const size_t iCopies = iLength / sKey.size() + 2;
  std::string sStream;
  sStream.reserve(iCopies * sKey.size());
  for (size_t i = 0; i < iCopies; ++i) {
    sStream += sKey;
  }
  return sStream;
}

void xorblock(unsigned char* __restrict data, size_t n,
              const unsigned char* __restrict keystream) {
  // A flat loop over two distinct buffers: the compiler turns it into vector
  // XORs, so the key's length never enters the inner loop.
  for (size_t i = 0; i < n; ++i) {
    data[i] ^= keystream[i];
  }
}
