// The XOR kernels.
#include "cipher/xor.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fixture.h"

namespace {

TEST(ExpandKey, WholeKeysFillingTheBlockAndOneMore) {
  for (const std::string sKey : {"k", "key", "0123456789a"}) {
    for (const size_t iLength : {size_t{0}, size_t{1}, size_t{10}, size_t{4096}}) {
      const std::string sStream = expandkey(sKey, iLength);
      EXPECT_EQ(sStream.size() % sKey.size(), 0U);
      EXPECT_GE(sStream.size(), iLength + sKey.size());
      EXPECT_EQ(sStream.substr(0, sKey.size()), sKey);
      EXPECT_EQ(sStream.substr(sStream.size() - sKey.size()), sKey);
    }
  }
  EXPECT_THROW(expandkey("", 10), std::invalid_argument);
}

TEST(XorBlock, AnyStartingKeyPositionAndLength) {
  for (size_t iKey = 1; iKey <= 33; iKey += 4) {
    const std::string sKey = randombytes(iKey, static_cast<unsigned>(iKey));
    const std::string sStream = expandkey(sKey, 256);
    const auto* keystream = reinterpret_cast<const unsigned char*>(sStream.data());
    const std::string sMessage = randombytes(256);
    for (size_t iPhase = 0; iPhase < iKey; ++iPhase) {
      for (size_t n = 0; n <= 256; n += 17) {
        std::string sData = sMessage.substr(0, n);
        xorblock(reinterpret_cast<unsigned char*>(sData.data()), n, keystream + iPhase);
        const std::string sRotated = sKey.substr(iPhase) + sKey.substr(0, iPhase);
        EXPECT_EQ(sData, refxor(sMessage.substr(0, n), sRotated));
      }
    }
  }
}

}  // namespace
