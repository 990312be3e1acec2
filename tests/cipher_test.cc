// The cipher core's by-value transforms.
#include "cipher/cipher.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "fixture.h"
#include "hexcases.h"

namespace {

TEST(Hexify, Encodes) {
  const std::vector<std::pair<std::string, std::string>> sCases{
      {"", ""},
      {"abc", "616263"},
      {"\x0a", "0a"},
      {"\x80", "80"},
      {"\xff", "ff"},
      {std::string("\0\x01\x10", 3), "000110"}};
  for (const auto& [sBytes, sText] : sCases) {
    EXPECT_EQ(hexify(sBytes, false), sText);
  }
}

TEST(Hexify, DecodesStrictly) {
  for (const hexcase& c : hexcases()) {
    if (c.sError.empty()) {
      EXPECT_EQ(hexify(c.sText, true), c.sBytes) << c.sName;
      continue;
    }
    try {
      hexify(c.sText, true);
      ADD_FAILURE() << "no error for " << c.sName;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), "invalid hex text: " + c.sError) << c.sName;
    }
  }
}

TEST(Hexify, RoundTrips) {
  for (size_t n = 0; n < 600; n += 37) {
    const std::string sBytes = randombytes(n, static_cast<unsigned>(n));
    EXPECT_EQ(hexify(hexify(sBytes, false), true), sBytes);
    const std::string sText = refhex(sBytes);
    EXPECT_EQ(hexify(hexify(sText, true), false), sText);
  }
}

TEST(XorMessage, MatchesTheBytewiseDefinition) {
  for (size_t iKey = 1; iKey <= 40; ++iKey) {
    const std::string sKey = randombytes(iKey, static_cast<unsigned>(1000 + iKey));
    for (size_t n = 0; n <= 300; ++n) {
      const std::string sMessage = randombytes(n, static_cast<unsigned>(n));
      EXPECT_EQ(xormessage(sMessage, sKey), refxor(sMessage, sKey)) << iKey << " " << n;
    }
  }
}

TEST(XorMessage, SpansLongMessagesAndLongKeys) {
  const std::string sMessage = randombytes(300000);
  for (const size_t iKey : {size_t{7}, size_t{65536}, size_t{100000}, size_t{400000}}) {
    const std::string sKey = randombytes(iKey, 9);
    EXPECT_EQ(xormessage(sMessage, sKey), refxor(sMessage, sKey)) << iKey;
  }
}

TEST(XorMessage, IsItsOwnInverse) {
  const std::string sMessage = randombytes(5000);
  EXPECT_EQ(xormessage(xormessage(sMessage, "k3y"), "k3y"), sMessage);
  EXPECT_EQ(xormessage("ab", "xyz"), refxor("ab", "xy"));
}

TEST(XorMessage, EmptyKey) {
  EXPECT_EQ(xormessage("", ""), "");
  EXPECT_EQ(xormessage("", "key"), "");
  EXPECT_THROW(xormessage("a", ""), std::invalid_argument);
}

TEST(RandomKey, ElevenLettersDrawnEvenly) {
  const std::string sAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::map<char, int> sCounts;
  std::set<std::string> sKeys;
  constexpr int iKeys = 2000;
  for (int i = 0; i < iKeys; ++i) {
    const std::string sKey = randomkey();
    ASSERT_EQ(sKey.size(), 11U);
    for (const char c : sKey) {
      ASSERT_NE(sAlphabet.find(c), std::string::npos) << sKey;
      ++sCounts[c];
    }
    sKeys.insert(sKey);
  }
  EXPECT_EQ(sKeys.size(), static_cast<size_t>(iKeys));
  // 423 expected per letter; the bounds are over eight standard deviations away.
  ASSERT_EQ(sCounts.size(), 52U);
  for (const auto& [c, iCount] : sCounts) {
    EXPECT_GT(iCount, 250) << c;
    EXPECT_LT(iCount, 600) << c;
  }
}

}  // namespace
