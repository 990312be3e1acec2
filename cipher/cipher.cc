#include "cipher/cipher.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "cipher/hex.h"
#include "cipher/xor.h"

// Every transform takes its arguments by value, the key included.
// cppcheck-suppress passedByValue
std::string xormessage(std::string sMessage, std::string sKey) {
  if (sMessage.empty()) {
    return sMessage;
  }
  constexpr size_t iChunk = size_t{8} << 10;
  const std::string sStream = expandkey(sKey, std::min(iChunk, sMessage.size()));
  xorrepeat(reinterpret_cast<unsigned char*>(sMessage.data()), sMessage.size(), sStream, sKey.size(), 0);
  return sMessage;
}

std::string hexify(std::string sMessage, bool bHexToStr) {
  if (bHexToStr) {
    hexcarry carry;
    auto* out = reinterpret_cast<unsigned char*>(sMessage.data());
    const size_t iLength = decodehex(carry, sMessage.data(), sMessage.size(), out);
    finishhex(carry);
    sMessage.resize(iLength);
    return sMessage;
  }
  std::string sReturn(2 * sMessage.size(), '\0');
  encodehex(reinterpret_cast<const unsigned char*>(sMessage.data()), sMessage.size(), sReturn.data());
  return sReturn;
}

std::string randomkey() {
  static constexpr char sAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  constexpr unsigned iLetters = sizeof sAlphabet - 1;
  // Bytes from 208 up are dropped: 208 is the largest multiple of 52 that fits
  // in a byte, so every letter keeps the same chance.
  constexpr unsigned iLimit = 256 / iLetters * iLetters;
  constexpr size_t iKeyLength = 11;
  std::string sKey;
  while (sKey.size() < iKeyLength) {
    unsigned char sRandom[32];
    const ssize_t iGot = getrandom(sRandom, sizeof sRandom, 0);
    if (iGot < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw std::system_error(errno, std::generic_category(), "cannot generate a key");
    }
    for (ssize_t i = 0; i < iGot && sKey.size() < iKeyLength; ++i) {
      if (sRandom[i] < iLimit) {
        sKey += sAlphabet[sRandom[i] % iLetters];
      }
    }
  }
  return sKey;
}
