// Decoding and enciphering an input cut into blocks at chosen points gives
// exactly the result of the whole input, error offsets included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "cipher/hex.h"
#include "cipher/xor.h"

namespace {

// The whole input at once, through the by-value transforms.
std::string whole(const std::string& sText, const std::string& sKey, bool bHex) {
  try {
    return xormessage(bHex ? hexify(sText, true) : sText, sKey);
  } catch (const std::invalid_argument& e) {
    return std::string("error: ") + e.what();
  }
}

// Block by block, as the tool streams a file.
std::string blocks(const std::string& sText, const std::string& sKey, bool bHex,
                   const std::vector<size_t>& sCuts) {
  const size_t iLongest = sText.size() + 1;
  const std::string sStream = expandkey(sKey, iLongest);
  const auto* keystream = reinterpret_cast<const unsigned char*>(sStream.data());
  std::string sOut;
  hexcarry carry;
  size_t iKeyIndex = 0;
  size_t iFrom = 0;
  try {
    for (size_t i = 0; i <= sCuts.size(); ++i) {
      const size_t iTo = i < sCuts.size() ? sCuts[i] : sText.size();
      std::string sBlock = sText.substr(iFrom, iTo - iFrom);
      auto* data = reinterpret_cast<unsigned char*>(sBlock.data());
      if (bHex) {
        sBlock.resize(decodehex(carry, sBlock.data(), sBlock.size(), data));
      }
      xorblock(data, sBlock.size(), keystream + iKeyIndex);
      iKeyIndex = (iKeyIndex + sBlock.size()) % sKey.size();
      sOut += sBlock;
      iFrom = iTo;
    }
    if (bHex) {
      finishhex(carry);
    }
  } catch (const std::invalid_argument& e) {
    return std::string("error: ") + e.what();
  }
  return sOut;
}

}  // namespace

// Layout: flags, key length, key, cut count, cuts (one byte each, as steps), text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) {
    return 0;
  }
  const bool bHex = (data[0] & 1) != 0;
  const size_t iKey = 1 + data[1] % 32;
  size_t i = 2;
  if (size < i + iKey + 1) {
    return 0;
  }
  const std::string sKey(reinterpret_cast<const char*>(data + i), iKey);
  i += iKey;
  const size_t iCuts = data[i++] % 16;
  if (size < i + iCuts) {
    return 0;
  }
  std::vector<size_t> sSteps(data + i, data + i + iCuts);
  i += iCuts;
  const std::string sText(reinterpret_cast<const char*>(data + i), size - i);
  std::vector<size_t> sCuts;
  size_t iAt = 0;
  for (const size_t iStep : sSteps) {
    iAt = std::min(sText.size(), iAt + iStep);
    sCuts.push_back(iAt);
  }
  if (blocks(sText, sKey, bHex, sCuts) != whole(sText, sKey, bHex)) {
    std::abort();
  }
  return 0;
}
