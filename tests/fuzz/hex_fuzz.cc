// Any bytes into the hex decoder: a clear error or bytes out, never a crash,
// always what a plain reading of the rules gives, and every kernel agreeing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "cipher/cipher.h"
#include "cipher/hex.h"
#include "cipher/hexkernels.h"

namespace {

int digit(unsigned char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string name(unsigned char c) {
  const char* sDigits = "0123456789abcdef";
  if (c > ' ' && c < 0x7f) {
    return std::string("'") + static_cast<char>(c) + "'";
  }
  return std::string("byte 0x") + sDigits[c >> 4] + sDigits[c & 15];
}

// The rules, read literally: pairs of digits, white space only between pairs.
std::string reference(const std::string& sText) {
  std::string sOut;
  int iHigh = -1;
  size_t iSplit = std::string::npos;
  for (size_t i = 0; i < sText.size(); ++i) {
    const auto c = static_cast<unsigned char>(sText[i]);
    if (digit(c) >= 0 && iHigh < 0) {
      iHigh = digit(c);
    } else if (digit(c) >= 0 || !space(c)) {
      if (iSplit != std::string::npos) {
        return "error: invalid hex text: white space at byte offset " + std::to_string(iSplit) +
               " splits a digit pair";
      }
      if (digit(c) < 0) {
        return "error: invalid hex text: " + name(c) + " at byte offset " + std::to_string(i) +
               " is not a hex digit";
      }
      sOut += static_cast<char>(iHigh * 16 + digit(c));
      iHigh = -1;
    } else if (iHigh >= 0 && iSplit == std::string::npos) {
      iSplit = i;
    }
  }
  return iHigh >= 0 ? "error: invalid hex text: odd number of hex digits" : sOut;
}

std::string decoded(const std::string& sText, pairskernel pairs) {
  try {
    std::string sOut = sText;
    hexcarry carry;
    sOut.resize(decodehexwith(pairs, carry, sOut.data(), sOut.size(),
                              reinterpret_cast<unsigned char*>(sOut.data())));
    finishhex(carry);
    return sOut;
  } catch (const std::invalid_argument& e) {
    return std::string("error: ") + e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sInput(reinterpret_cast<const char*>(data), size);
  const std::string sWant = reference(sInput);
  for (const hexkernel& kernel : hexkernels()) {
    if (decoded(sInput, kernel.pairs) != sWant) {
      std::abort();
    }
  }
  try {
    if (hexify(sInput, true) != sWant) {
      std::abort();
    }
  } catch (const std::invalid_argument& e) {
    if (std::string("error: ") + e.what() != sWant) {
      std::abort();
    }
  }
  if (hexify(hexify(sInput, false), true) != sInput) {
    std::abort();
  }
  return 0;
}
