// The hex kernels: each fast path against the portable one, and streaming.
#include "cipher/hex.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "cipher/hexkernels.h"
#include "fixture.h"

namespace {

// Decodes sText in blocks cut at the given points; returns the bytes or "error: WHAT".
std::string decodesplit(const std::string& sText, const std::vector<size_t>& sCuts,
                        pairskernel pairs = besthexkernel().pairs) {
  hexcarry carry;
  std::string sOut;
  size_t iFrom = 0;
  try {
    for (size_t iCut = 0; iCut <= sCuts.size(); ++iCut) {
      const size_t iTo = iCut < sCuts.size() ? sCuts[iCut] : sText.size();
      std::string sBlock = sText.substr(iFrom, iTo - iFrom);
      auto* out = reinterpret_cast<unsigned char*>(sBlock.data());
      sBlock.resize(decodehexwith(pairs, carry, sBlock.data(), sBlock.size(), out));
      sOut += sBlock;
      iFrom = iTo;
    }
    finishhex(carry);
  } catch (const std::invalid_argument& e) {
    return std::string("error: ") + e.what();
  }
  return sOut;
}

TEST(HexKernels, EncodeLikePortable) {
  for (const hexkernel& kernel : hexkernels()) {
    for (size_t n = 0; n <= 300; ++n) {
      const std::string sBytes = randombytes(n, static_cast<unsigned>(n));
      const auto* in = reinterpret_cast<const unsigned char*>(sBytes.data());
      std::string sText(2 * n, '?');
      EXPECT_EQ(kernel.encode(in, n, sText.data()), 2 * n);
      EXPECT_EQ(sText, refhex(sBytes)) << kernel.sName << " " << n;
    }
  }
}

TEST(HexKernels, DecodeLikePortable) {
  // Clean text of every length, then the same with one byte spoilt at each position,
  // so that every kernel must stop exactly where the portable one does.
  const std::string sSpoilers = std::string(" \n/:@G`g\x80\xff", 10) + std::string(1, '\0');
  for (const hexkernel& kernel : hexkernels()) {
    for (size_t n = 0; n <= 200; ++n) {
      const std::string sClean = refhex(randombytes(n / 2 + 1, static_cast<unsigned>(n)))
                                     .substr(0, n);
      for (size_t iAt = 0; iAt <= n; ++iAt) {
        std::string sText = sClean;
        if (iAt < n) {
          sText[iAt] = sSpoilers[(iAt + n) % sSpoilers.size()];
        }
        std::string sWant(n, '\0');
        std::string sGot(n, '\0');
        const size_t iWant = pairshexportable(sText.data(), n,
                                              reinterpret_cast<unsigned char*>(sWant.data()));
        const size_t iGot =
            kernel.pairs(sText.data(), n, reinterpret_cast<unsigned char*>(sGot.data()));
        ASSERT_EQ(iGot, iWant) << kernel.sName << " n=" << n << " at=" << iAt;
        EXPECT_EQ(sGot.substr(0, iGot), sWant.substr(0, iWant));
        if (iAt == n) {
          break;
        }
      }
    }
  }
}

TEST(HexKernels, DecodeInPlace) {
  for (const hexkernel& kernel : hexkernels()) {
    const std::string sBytes = randombytes(1000);
    std::string sText = refhex(sBytes) + " ab";
    hexcarry carry;
    const size_t iGot = decodehexwith(kernel.pairs, carry, sText.data(), sText.size(),
                                      reinterpret_cast<unsigned char*>(sText.data()));
    EXPECT_EQ(sText.substr(0, iGot), sBytes + "\xab") << kernel.sName;
  }
}

TEST(HexStream, BlockCutsNeverChangeTheResult) {
  const std::vector<std::string> sTexts{
      refhex(randombytes(40)),
      "61 62\n63\r\n" + refhex(randombytes(30)) + "\n",
      "6162 6",
      "616\n2",
      "61626364g5",
      " \t" + refhex(randombytes(20)) + " 6 1"};
  for (const hexkernel& kernel : hexkernels()) {
    for (const std::string& sText : sTexts) {
      const std::string sWhole = decodesplit(sText, {}, kernel.pairs);
      for (size_t a = 0; a <= sText.size(); ++a) {
        EXPECT_EQ(decodesplit(sText, {a}, kernel.pairs), sWhole) << sText << " cut " << a;
        for (size_t b = a; b <= sText.size(); b += 3) {
          ASSERT_EQ(decodesplit(sText, {a, b}, kernel.pairs), sWhole) << a << " " << b;
        }
      }
    }
  }
}

TEST(HexStream, ErrorOffsetsCountFromTheStartOfTheText) {
  const std::string sText = refhex(randombytes(50)) + "\n" + "zz";
  EXPECT_EQ(decodesplit(sText, {7, 60}),
            "error: invalid hex text: 'z' at byte offset 101 is not a hex digit");
}

}  // namespace
