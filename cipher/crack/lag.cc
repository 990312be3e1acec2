#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "cipher/crack/parts.h"

namespace crack {

double lagbits(const text& t, size_t iMaxLag) {
  double dLeast = std::numeric_limits<double>::infinity();
  for (size_t m = 1; m <= iMaxLag; ++m) {
    // Each byte XOR the one m before it, coded adaptively from the message
    // alone, a value seen before by its count, a new one by an escape
    // (as PPM's method D): a proper probability of the message, as a
    // reading's is, and one that learns a few values quickly.
    std::array<uint32_t, 256> iCount{};
    double dBits = 0;
    double dSeen = 0;
    unsigned iDistinct = 0;
    for (const piece& x : t) {
      const size_t iHead = std::min(m, x.n);
      dBits += 8.0 * static_cast<double>(iHead);  // nothing m before them
      for (size_t i = iHead; i < x.n; ++i) {
        const unsigned d = x.p[i] ^ x.p[i - m];
        if (iDistinct == 0) {
          dBits += 8;
        } else if (iCount[d] > 0) {
          dBits += std::log2(dSeen / (iCount[d] - 0.5));
        } else {
          dBits += std::log2(2 * dSeen / iDistinct) + std::log2(256.0 - iDistinct);
        }
        iDistinct += iCount[d] == 0 ? 1 : 0;
        ++iCount[d];
        ++dSeen;
      }
    }
    dLeast = std::min(dLeast, dBits);
  }
  // The lag chosen is paid for.
  return dLeast + std::log2(static_cast<double>(std::max<size_t>(iMaxLag, 1)));
}

}  // namespace crack
