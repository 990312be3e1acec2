#include "cipher/hex.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cipher/hexkernels.h"

// The C library's record of the processor's features, read at its start:
// __builtin_cpu_supports would link the compiler's own probe, which asks the
// processor again before main in every run (slow under a hypervisor). Clang
// reads that header as C++ and trips on its _Bool: it keeps the probe.
#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define RKXOR_HAS(feature, name) CPU_FEATURE_ACTIVE(feature)
#else
#define RKXOR_HAS(feature, name) __builtin_cpu_supports(name)
#endif

namespace {

constexpr unsigned char iSpace = 16;    // white space allowed between pairs
constexpr unsigned char iInvalid = 17;  // anything else that is not a digit

// Value of every byte as a hex digit, so validation and conversion are one lookup.
constexpr std::array<unsigned char, 256> digitvalues() {
  std::array<unsigned char, 256> sValues{};
  for (int c = 0; c < 256; ++c) {
    sValues[c] = iInvalid;
  }
  for (int c = '0'; c <= '9'; ++c) {
    sValues[c] = static_cast<unsigned char>(c - '0');
  }
  for (int c = 'a'; c <= 'f'; ++c) {
    sValues[c] = static_cast<unsigned char>(c - 'a' + 10);
    sValues[c - 'a' + 'A'] = static_cast<unsigned char>(c - 'a' + 10);
  }
  for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
    sValues[static_cast<unsigned char>(c)] = iSpace;
  }
  return sValues;
}
constexpr std::array<unsigned char, 256> sDigitValues = digitvalues();

// Both digits of every byte, so encoding is one two-byte copy per byte.
constexpr std::array<char, 512> digitpairs() {
  constexpr char sDigits[] = "0123456789abcdef";
  std::array<char, 512> sPairs{};
  for (size_t c = 0; c < 256; ++c) {
    sPairs[2 * c] = sDigits[c >> 4];
    sPairs[2 * c + 1] = sDigits[c & 15];
  }
  return sPairs;
}
constexpr std::array<char, 512> sDigitPairs = digitpairs();

std::string describe(unsigned char c) {
  if (c > ' ' && c < 0x7f) {
    return std::string("'") + static_cast<char>(c) + "'";
  }
  constexpr char sDigits[] = "0123456789abcdef";
  return std::string("byte 0x") + sDigits[c >> 4] + sDigits[c & 15];
}

[[noreturn]] void failsplit(uint64_t iOffset, size_t iGood) {
  throw hexfault("invalid hex text: white space at byte offset " + std::to_string(iOffset) + " splits a digit pair",
                 iGood);
}

[[noreturn]] void failbyte(uint64_t iOffset, unsigned char c, size_t iGood) {
  throw hexfault(
      "invalid hex text: " + describe(c) + " at byte offset " + std::to_string(iOffset) + " is not a hex digit", iGood);
}

}  // namespace

size_t encodehexportable(const unsigned char* in, size_t n, char* out) {
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(out + 2 * i, &sDigitPairs[2 * size_t{in[i]}], 2);
  }
  return 2 * n;
}

size_t pairshexportable(const char* in, size_t n, unsigned char* out) {
  size_t j = 0;
  for (size_t i = 0; i + 1 < n; i += 2, ++j) {
    const unsigned char iHigh = sDigitValues[static_cast<unsigned char>(in[i])];
    const unsigned char iLow = sDigitValues[static_cast<unsigned char>(in[i + 1])];
    if ((iHigh | iLow) > 15) {
      break;
    }
    out[j] = static_cast<unsigned char>(iHigh << 4 | iLow);
  }
  return j;
}

size_t decodehexwith(pairskernel pairs, hexcarry& carry, const char* in, size_t n, unsigned char* out) {
  size_t i = 0;
  size_t j = 0;
  while (i < n) {
    if (carry.iHigh < 0) {
      // The common case: a run of clean pairs, converted in bulk.
      const size_t iWritten = pairs(in + i, n - i, out + j);
      i += 2 * iWritten;
      j += iWritten;
      if (i == n) {
        break;
      }
    }
    // One byte at a time around white space, faults and pairs split by a block end.
    const auto c = static_cast<unsigned char>(in[i]);
    const unsigned char iValue = sDigitValues[c];
    if (iValue < 16) {
      if (carry.iHigh < 0) {
        carry.iHigh = iValue;
      } else {
        if (carry.bSplit) {
          failsplit(carry.iSplitOffset, j);
        }
        out[j++] = static_cast<unsigned char>(carry.iHigh << 4 | iValue);
        carry.iHigh = -1;
      }
    } else if (iValue == iSpace) {
      if (carry.iHigh >= 0 && !carry.bSplit) {
        carry.bSplit = true;
        carry.iSplitOffset = carry.iOffset + i;
      }
    } else {
      if (carry.bSplit) {
        failsplit(carry.iSplitOffset, j);
      }
      failbyte(carry.iOffset + i, c, j);
    }
    ++i;
  }
  carry.iOffset += n;
  return j;
}

size_t encodehex(const unsigned char* in, size_t n, char* out) { return besthexkernel().encode(in, n, out); }

size_t decodehex(hexcarry& carry, const char* in, size_t n, unsigned char* out) {
  return decodehexwith(besthexkernel().pairs, carry, in, n, out);
}

void finishhex(const hexcarry& carry) {
  if (carry.iHigh >= 0) {
    throw std::invalid_argument("invalid hex text: odd number of hex digits");
  }
}

std::vector<hexkernel> hexkernels() {
  std::vector<hexkernel> sKernels{{"portable", encodehexportable, pairshexportable}};
#if defined(__x86_64__) || defined(__i386__)
  if (RKXOR_HAS(SSE2, "sse2")) {
    sKernels.push_back({"sse2", encodehexsse2, pairshexsse2});
  }
  if (RKXOR_HAS(AVX2, "avx2")) {
    sKernels.push_back({"avx2", encodehexavx2, pairshexavx2});
  }
#endif
  return sKernels;
}

const hexkernel& besthexkernel() {
  static const hexkernel kernel = hexkernels().back();
  return kernel;
}
