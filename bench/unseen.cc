#include "bench/unseen.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numeric>

namespace {

using rng_t = std::mt19937_64;

std::string randombytes(rng_t& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) {
    c = static_cast<char>(rng() & 0xffU);
  }
  return s;
}

size_t between(rng_t& rng, size_t iLow, size_t iHigh) { return iLow + rng() % (iHigh - iLow + 1); }

// A key of random bytes, of one of the lengths people use most.
std::string shortkey(rng_t& rng) {
  static const std::vector<size_t> sLengths{1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 16};
  return randombytes(rng, sLengths[rng() % sLengths.size()]);
}

void le(std::string& s, uint64_t v, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    s += static_cast<char>((v >> (8 * i)) & 0xffU);
  }
}

// A drawing: a background and a few rectangles and discs of other colours.
struct drawing {
  size_t w;
  size_t h;
  std::vector<std::array<unsigned char, 3>> px;
};

drawing draw(rng_t& rng, std::array<unsigned char, 3> bg) {
  drawing d{between(rng, 48, 320), between(rng, 32, 200), {}};
  d.px.assign(d.w * d.h, bg);
  for (size_t s = 0, n = between(rng, 2, 6); s < n; ++s) {
    const std::array<unsigned char, 3> c{static_cast<unsigned char>(rng()), static_cast<unsigned char>(rng()),
                                         static_cast<unsigned char>(rng())};
    const size_t x0 = rng() % d.w;
    const size_t y0 = rng() % d.h;
    const size_t r = between(rng, 4, 40);
    const bool bDisc = rng() % 2 == 0;
    for (size_t y = y0 > r ? y0 - r : 0; y < std::min(d.h, y0 + r); ++y) {
      for (size_t x = x0 > r ? x0 - r : 0; x < std::min(d.w, x0 + r); ++x) {
        const double dx = static_cast<double>(x) - static_cast<double>(x0);
        const double dy = static_cast<double>(y) - static_cast<double>(y0);
        if (!bDisc || dx * dx + dy * dy <= static_cast<double>(r * r)) {
          d.px[y * d.w + x] = c;
        }
      }
    }
  }
  return d;
}

std::string ppm(const drawing& d) {
  std::string s = "P6\n" + std::to_string(d.w) + " " + std::to_string(d.h) + "\n255\n";
  for (const auto& p : d.px) {
    s.append(reinterpret_cast<const char*>(p.data()), 3);
  }
  return s;
}

std::string bmp(const drawing& d, unsigned iBits) {
  const size_t iRow = (d.w * iBits / 8 + 3) / 4 * 4;
  std::string s = "BM";
  le(s, 54 + iRow * d.h, 4);
  le(s, 0, 4);
  le(s, 54, 4);
  le(s, 40, 4);
  le(s, d.w, 4);
  le(s, d.h, 4);
  le(s, 1, 2);
  le(s, iBits, 2);
  le(s, 0, 4);
  le(s, iRow * d.h, 4);
  le(s, 2835, 4);
  le(s, 2835, 4);
  le(s, 0, 8);
  for (size_t y = d.h; y-- > 0;) {
    std::string sRow;
    for (size_t x = 0; x < d.w; ++x) {
      const auto& p = d.px[y * d.w + x];
      sRow += static_cast<char>(p[2]);
      sRow += static_cast<char>(p[1]);
      sRow += static_cast<char>(p[0]);
      if (iBits == 32) {
        sRow += '\xff';
      }
    }
    sRow.resize(iRow, '\0');
    s += sRow;
  }
  return s;
}

// The head of a GIF of a blank picture: a palette of web colours (each
// channel one of 00, 33, 66, 99, cc, ff, white and black first), zeros,
// then LZW codes that rise by one.
std::string gif(rng_t& rng) {
  std::string s = "GIF87a";
  le(s, between(rng, 16, 600), 2);
  le(s, between(rng, 16, 600), 2);
  s += std::string("\xe6\x00\x00\xff\xff\xff\x00\x00\x00", 9);
  static const char sLevels[] = {'\x00', '\x33', '\x66', '\x99', '\xcc', '\xff'};
  for (size_t i = 0, iColours = between(rng, 40, 80); i < iColours * 3; ++i) {
    s += sLevels[rng() % 6];
  }
  s.append(between(rng, 60, 100), '\0');
  s += std::string(",\x00\x00\x00\x00", 5);
  le(s, between(rng, 16, 600), 2);
  le(s, between(rng, 16, 600), 2);
  s += std::string("\x00\x07\xfe\x80\x00", 5);
  for (unsigned v = 0x82, iTop = 0xb8 + static_cast<unsigned>(rng() % 20); v < iTop; ++v) {
    s += static_cast<char>(v);
  }
  return s;
}

// Sound: silence, with bursts of tones between.
std::string wav(rng_t& rng, unsigned iBits) {
  const size_t n = between(rng, 4000, 40000);
  std::string sData;
  double dPhase = 0;
  bool bTone = false;
  double dStep = 0.05;
  double dLoud = 0;
  for (size_t i = 0; i < n; ++i) {
    if (rng() % 2000 == 0) {
      bTone = !bTone;
      dStep = 0.02 + static_cast<double>(rng() % 100) / 400;
      dLoud = 0.1 + static_cast<double>(rng() % 80) / 100;
    }
    dPhase += dStep;
    const double v = bTone ? dLoud * std::sin(dPhase) : 0;
    if (iBits == 8) {
      sData += static_cast<char>(static_cast<int>(128 + std::lround(v * 127)));
    } else {
      le(sData, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
    }
  }
  std::string s = "RIFF";
  le(s, 36 + sData.size(), 4);
  s += "WAVEfmt ";
  le(s, 16, 4);
  le(s, 1, 2);
  le(s, 1, 2);
  le(s, 8000, 4);
  le(s, 8000 * iBits / 8, 4);
  le(s, iBits / 8, 2);
  le(s, iBits, 2);
  s += "data";
  le(s, sData.size(), 4);
  return s + sData;
}

// A piece of one of sFiles, from a line's start, of about n bytes.
std::string passage(rng_t& rng, const std::vector<std::string>& sFiles, size_t n) {
  for (int iTry = 0; iTry < 50 && !sFiles.empty(); ++iTry) {
    const std::string& f = sFiles[rng() % sFiles.size()];
    if (f.size() < n + 1) {
      continue;
    }
    size_t at = rng() % (f.size() - n);
    const size_t iLine = f.rfind('\n', at);
    at = iLine == std::string::npos ? 0 : iLine + 1;
    if (at + n <= f.size()) {
      return f.substr(at, n);
    }
  }
  return "";
}

// A dump of iSize bytes of cFill with a passage of text in it.
std::string dump(rng_t& rng, const std::vector<std::string>& sFiles, char cFill) {
  std::string s(between(rng, 16, 64) << 10, cFill);
  const std::string sText = passage(rng, sFiles, 2048);
  const size_t at = rng() % (s.size() - sText.size()) / 16 * 16;
  s.replace(at, sText.size(), sText);
  return s;
}

std::vector<std::string> wordsof(const std::vector<std::string>& sFiles) {
  std::vector<std::string> sWords;
  for (const std::string& f : sFiles) {
    std::string w;
    for (const char c : f) {
      if (c >= 'a' && c <= 'z') {
        w += c;
      } else {
        if (w.size() >= 3 && w.size() <= 10) {
          sWords.push_back(w);
        }
        w.clear();
      }
    }
    if (sWords.size() > 5000) {
      break;
    }
  }
  return sWords;
}

// A table in columns padded with spaces: codes, then a few words.
std::string table(rng_t& rng, const std::vector<std::string>& sWords, bool bCapitals) {
  std::string s;
  const size_t n = between(rng, 1000, 4000);
  for (unsigned i = between(rng, 0, 100); s.size() < n; ++i) {
    char sLine[64];
    std::snprintf(sLine, sizeof sLine, "       %03o   %3u       %02X                ", i % 512, i % 256, i % 256);
    s += sLine;
    for (size_t k = 0, m = between(rng, 3, 7); k < m; ++k) {
      std::string w = sWords[rng() % sWords.size()];
      if (bCapitals) {
        std::transform(w.begin(), w.end(), w.begin(), [](char c) { return static_cast<char>(c - 'a' + 'A'); });
      }
      s += (k != 0 ? " " : "") + w;
    }
    s += '\n';
  }
  return s.substr(0, n);
}

// Fixed-size records of iRecord bytes: a counter, fields of a few values,
// constant fields, and a name padded with zero bytes.
std::string records(rng_t& rng, const std::vector<std::string>& sWords, size_t iRecord, size_t n) {
  enum field { counter, few, constant, name };
  std::vector<field> sLayout(iRecord, constant);
  std::vector<unsigned char> sConstant(iRecord);
  for (size_t j = 0; j < iRecord; ++j) {
    sConstant[j] = static_cast<unsigned char>(rng() % 3 == 0 ? 0 : rng());
    sLayout[j] = j == 0 ? counter : static_cast<field>(rng() % 4);
  }
  std::string s;
  for (unsigned i = 0; s.size() < n; ++i) {
    const std::string sName = sWords[rng() % sWords.size()];
    size_t iName = 0;
    for (size_t j = 0; j < iRecord; ++j) {
      switch (sLayout[j]) {
        case counter:
          s += static_cast<char>(i & 0xffU);
          break;
        case few:
          s += static_cast<char>(sConstant[j] + rng() % 4);
          break;
        case constant:
          s += static_cast<char>(sConstant[j]);
          break;
        case name:
          s += iName < sName.size() ? sName[iName++] : '\0';
          break;
      }
    }
  }
  return s.substr(0, n);
}

// UTF-8 as code points; bytes that are not UTF-8 are dropped.
std::vector<uint32_t> codepoints(const std::string& s) {
  std::vector<uint32_t> sOut;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : c >> 5U == 6 ? 2 : c >> 4U == 14 ? 3 : c >> 3U == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      ++i;
      continue;
    }
    uint32_t v = n == 1 ? c : c & (0x7fU >> n);
    for (size_t k = 1; k < n; ++k) {
      v = v << 6U | (static_cast<unsigned char>(s[i + k]) & 0x3fU);
    }
    sOut.push_back(v);
    i += n;
  }
  return sOut;
}

std::string utf8(const std::vector<uint32_t>& sCodes) {
  std::string s;
  for (const uint32_t v : sCodes) {
    if (v < 0x80) {
      s += static_cast<char>(v);
    } else if (v < 0x800) {
      s += static_cast<char>(0xc0U | v >> 6U);
      s += static_cast<char>(0x80U | (v & 0x3fU));
    } else if (v < 0x10000) {
      s += static_cast<char>(0xe0U | v >> 12U);
      s += static_cast<char>(0x80U | ((v >> 6U) & 0x3fU));
      s += static_cast<char>(0x80U | (v & 0x3fU));
    } else {
      s += static_cast<char>(0xf0U | v >> 18U);
      s += static_cast<char>(0x80U | ((v >> 12U) & 0x3fU));
      s += static_cast<char>(0x80U | ((v >> 6U) & 0x3fU));
      s += static_cast<char>(0x80U | (v & 0x3fU));
    }
  }
  return s;
}

std::string utf16(const std::vector<uint32_t>& sCodes, bool bBig, bool bBom) {
  std::string s;
  auto unit = [&](uint32_t u) {
    s += static_cast<char>(bBig ? u >> 8U : u & 0xffU);
    s += static_cast<char>(bBig ? u & 0xffU : u >> 8U);
  };
  if (bBom) {
    unit(0xfeff);
  }
  for (const uint32_t v : sCodes) {
    if (v < 0x10000) {
      unit(v);
    } else {
      unit(0xd800U + ((v - 0x10000) >> 10U));
      unit(0xdc00U + ((v - 0x10000) & 0x3ffU));
    }
  }
  return s;
}

// Text of a script no model covers: the letters of English text, each
// mapped onto a letter of the script's block, the rest as it is.
std::string unmodelled(rng_t& rng, const std::vector<std::string>& sEnglish, size_t n) {
  static const std::vector<uint32_t> sBases{0x1000, 0x1200, 0x0f40,  0x13a0,  0xa000, 0x2d30,
                                            0xa500, 0x1c5a, 0x11103, 0x1e922, 0x0780, 0x0e81};
  const uint32_t iBase = sBases[rng() % sBases.size()];
  std::vector<uint32_t> sMap(26);
  for (size_t k = 0; k < 26; ++k) {
    sMap[k] = iBase + static_cast<uint32_t>(k);
  }
  std::shuffle(sMap.begin(), sMap.end(), rng);
  std::vector<uint32_t> sCodes;
  for (const char c : passage(rng, sEnglish, n)) {
    const char l = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    sCodes.push_back(l >= 'a' && l <= 'z' ? sMap[static_cast<size_t>(l - 'a')] : static_cast<unsigned char>(c));
  }
  std::string s = utf8(sCodes);
  // Cut to about n bytes on a character's start.
  size_t iCut = std::min(s.size(), n);
  while (iCut < s.size() && (static_cast<unsigned char>(s[iCut]) & 0xc0U) == 0x80) {
    ++iCut;
  }
  return s.substr(0, iCut);
}

// A gettext catalogue (little-endian, magic de120495) of lines of text.
std::string catalogue(rng_t& rng, const std::vector<std::string>& sLatin) {
  std::vector<std::string> sLines;
  const std::string sText = passage(rng, sLatin, between(rng, 600, 3000));
  for (size_t at = 0; at < sText.size();) {
    const size_t iEnd = std::min(sText.find('\n', at), sText.size());
    if (iEnd > at) {
      sLines.push_back(sText.substr(at, iEnd - at));
    }
    at = iEnd + 1;
  }
  const size_t n = sLines.size();
  std::string sHead;
  le(sHead, 0x950412de, 4);
  le(sHead, 0, 4);
  le(sHead, n, 4);
  le(sHead, 28, 4);
  le(sHead, 28 + 8 * n, 4);
  le(sHead, 0, 4);
  le(sHead, 28 + 16 * n, 4);
  std::string sStrings;
  std::string sOriginals;
  std::string sTranslations;
  const size_t iStart = 28 + 16 * n;
  std::vector<std::pair<size_t, size_t>> sO;
  std::vector<std::pair<size_t, size_t>> sT;
  for (size_t i = 0; i < n; ++i) {
    const std::string sId = "msg" + std::to_string(i);
    sO.emplace_back(sId.size(), iStart + sStrings.size());
    sStrings += sId + '\0';
  }
  for (size_t i = 0; i < n; ++i) {
    sT.emplace_back(sLines[i].size(), iStart + sStrings.size());
    sStrings += sLines[i] + '\0';
  }
  for (const auto& [iLen, iAt] : sO) {
    le(sOriginals, iLen, 4);
    le(sOriginals, iAt, 4);
  }
  for (const auto& [iLen, iAt] : sT) {
    le(sTranslations, iLen, 4);
    le(sTranslations, iAt, 4);
  }
  return sHead + sOriginals + sTranslations + sStrings;
}

// A word of sPlain with a byte >= 0x80, as a crib, or "".
std::string highword(const std::string& sPlain) {
  std::vector<std::string> sFound;
  std::string w;
  for (const char c : sPlain + " ") {
    if (c == ' ' || c == '\n' || c == ',' || c == '.') {
      if (w.size() >= 4 && std::any_of(w.begin(), w.end(), [](char x) { return (x & 0x80) != 0; })) {
        sFound.push_back(w);
      }
      w.clear();
    } else {
      w += c;
    }
  }
  return sFound.empty() ? "" : sFound[sFound.size() / 2];
}

}  // namespace

std::string cribword(std::mt19937_64& rng, const std::string& sPlain) {
  for (int iTry = 0; iTry < 50 && !sPlain.empty(); ++iTry) {
    size_t i = rng() % sPlain.size();
    while (i < sPlain.size() && std::isalpha(static_cast<unsigned char>(sPlain[i])) == 0) {
      ++i;
    }
    size_t j = i;
    while (j < sPlain.size() && std::isalpha(static_cast<unsigned char>(sPlain[j])) != 0) {
      ++j;
    }
    const std::string w = sPlain.substr(i, j - i);
    if (w.size() >= 4 && w.size() <= 8 && sPlain.find(w) == sPlain.rfind(w)) {
      return w;
    }
  }
  return "";
}

namespace {

bool keyed(rng_t& rng, unseentrial& x, std::string sPlain) {
  x.sPlain = std::move(sPlain);
  if (x.sKey.empty()) {
    x.sKey = shortkey(rng);
  }
  return !x.sPlain.empty();
}

// Text for a band of bytes a key byte.
bool banded(rng_t& rng, unseentrial& x, const std::vector<std::string>& sFiles, double dLow, double dHigh,
            const std::function<std::string(size_t)>& make) {
  x.sKey = shortkey(rng);
  const double dRatio = dLow + (dHigh - dLow) * static_cast<double>(rng() % 1000) / 1000.0;
  (void)sFiles;
  x.sPlain = make(static_cast<size_t>(static_cast<double>(x.sKey.size()) * dRatio) + 1);
  return x.sPlain.size() >= 10 * x.sKey.size() || dLow < 10;
}

// A period p of its own for a plaintext under a key of length L.
std::string periodic(rng_t& rng, size_t p) {
  std::string sUnit;
  for (size_t i = 0; i < p; ++i) {
    sUnit += static_cast<char>('a' + rng() % 26);
  }
  std::string s;
  for (const size_t n = between(rng, 2000, 20000); s.size() < n;) {
    s += sUnit;
  }
  return s;
}

std::vector<unseenrow> makerows() {
  std::vector<unseenrow> sRows;
  auto image = [&](const char* sName, std::array<unsigned char, 3> bg, int iFormat) {
    sRows.push_back({sName, false, [bg, iFormat](rng_t& rng, const unseensources&, unseentrial& x) {
                       std::array<unsigned char, 3> c = bg;
                       if (iFormat == 2) {
                         c = {static_cast<unsigned char>(rng()), static_cast<unsigned char>(rng()),
                              static_cast<unsigned char>(rng())};
                       }
                       const drawing d = draw(rng, c);
                       return keyed(rng, x, iFormat == 0 ? ppm(d) : bmp(d, iFormat == 3 ? 32 : 24));
                     }});
  };
  image("PPM drawing, white background", {255, 255, 255}, 0);
  image("PPM drawing, black background", {0, 0, 0}, 0);
  image("24-bit BMP drawing, coloured background", {0, 0, 0}, 2);
  image("32-bit BMP drawing, white background", {255, 255, 255}, 3);
  image("24-bit BMP drawing, white background", {255, 255, 255}, 1);
  sRows.push_back({"8-bit PCM sound, silence 80", false,
                   [](rng_t& rng, const unseensources&, unseentrial& x) { return keyed(rng, x, wav(rng, 8)); }});
  sRows.push_back({"16-bit PCM sound, silence 0000", false,
                   [](rng_t& rng, const unseensources&, unseentrial& x) { return keyed(rng, x, wav(rng, 16)); }});
  sRows.push_back(
      {"2 KiB of English in a dump filled with ff", false, [](rng_t& rng, const unseensources& s, unseentrial& x) {
         return keyed(rng, x, dump(rng, s.sEnglish, '\xff'));
       }});
  sRows.push_back(
      {"2 KiB of source code in a dump filled with 00", false,
       [](rng_t& rng, const unseensources& s, unseentrial& x) { return keyed(rng, x, dump(rng, s.sSource, '\0')); }});
  for (const bool bCapitals : {true, false}) {
    sRows.push_back({bCapitals ? "table padded with spaces, capitals" : "table padded with spaces, lower case", false,
                     [bCapitals](rng_t& rng, const unseensources& s, unseentrial& x) {
                       static const std::vector<std::string> sWords = wordsof(s.sEnglish);
                       return keyed(rng, x, table(rng, sWords, bCapitals));
                     }});
  }
  for (const int iShape : {1, 2, 0}) {  // the record as long as the key, twice, half of it
    sRows.push_back({iShape == 1   ? "records as long as the key"
                     : iShape == 2 ? "records twice as long as the key"
                                   : "records half as long as the key",
                     false, [iShape](rng_t& rng, const unseensources& s, unseentrial& x) {
                       static const std::vector<std::string> sWords = wordsof(s.sEnglish);
                       static const std::vector<size_t> sLengths{4, 6, 8, 12, 16, 24, 32};
                       x.sKey = randombytes(rng, sLengths[rng() % sLengths.size()]);
                       const size_t iRecord = iShape == 0 ? x.sKey.size() / 2 : x.sKey.size() * iShape;
                       return keyed(rng, x, records(rng, sWords, iRecord, x.sKey.size() * between(rng, 20, 100)));
                     }});
  }
  // Given the key's length, on plaintexts with a period of their own.
  for (const int iPeriod : {0, 1, 2, 3}) {
    static const char* const sNames[] = {"--klen, the message's period divides the key's length",
                                         "--klen, the message's period is the key's length",
                                         "--klen, the message's period a multiple of the key's length",
                                         "--klen, the message's period prime to the key's length"};
    sRows.push_back({sNames[iPeriod], false, [iPeriod](rng_t& rng, const unseensources&, unseentrial& x) {
                       static const std::vector<size_t> sLengths{4, 5, 6, 8, 10, 12, 256};
                       const size_t L = sLengths[rng() % sLengths.size()];
                       x.sKey = randombytes(rng, L);
                       x.iKeyLength = L;
                       size_t p = L;
                       if (iPeriod == 0) {
                         p = L % 2 == 0 ? L / 2 : 1;
                       } else if (iPeriod == 2) {
                         p = L * between(rng, 2, 3);
                       } else if (iPeriod == 3) {
                         for (p = between(rng, 2, 7); std::gcd(p, L) != 1; ++p) {
                         }
                       }
                       return keyed(rng, x, periodic(rng, p));
                     }});
  }
  sRows.push_back({"Latin-script text, --crib a word with bytes >= 0x80", false,
                   [](rng_t& rng, const unseensources& s, unseentrial& x) {
                     x.sKey = randombytes(rng, between(rng, 4, 16));
                     x.sPlain = passage(rng, s.sLatin, x.sKey.size() * between(rng, 40, 100));
                     x.sCrib = highword(x.sPlain);
                     return !x.sCrib.empty();
                   }});
  for (const bool bStart : {true, false}) {
    sRows.push_back({bStart ? "English, --crib only at its start" : "English, --crib only at its end", false,
                     [bStart](rng_t& rng, const unseensources& s, unseentrial& x) {
                       x.sKey = randombytes(rng, between(rng, 4, 16));
                       x.sPlain = passage(rng, s.sEnglish, x.sKey.size() * between(rng, 10, 100));
                       if (x.sPlain.size() < 16) {
                         return false;
                       }
                       x.sCrib = bStart ? x.sPlain.substr(0, 8) : x.sPlain.substr(x.sPlain.size() - 8);
                       return x.sPlain.find(x.sCrib) == x.sPlain.rfind(x.sCrib);
                     }});
  }
  sRows.push_back(
      {"gettext catalogue, --crib its magic de120495", false, [](rng_t& rng, const unseensources& s, unseentrial& x) {
         x.sKey = randombytes(rng, between(rng, 1, 8));
         x.sCrib = std::string("\xde\x12\x04\x95", 4);
         return keyed(rng, x, catalogue(rng, s.sLatin));
       }});
  sRows.push_back({"2-8 English messages under one key, concatenated", false,
                   [](rng_t& rng, const unseensources& s, unseentrial& x) {
                     x.sKey = randombytes(rng, between(rng, 4, 16));
                     for (size_t k = 0, m = between(rng, 2, 8); k < m; ++k) {
                       std::string sMessage = passage(rng, s.sEnglish, between(rng, 64, 400));
                       std::string sCipher = sMessage;
                       for (size_t i = 0; i < sCipher.size(); ++i) {
                         sCipher[i] = static_cast<char>(sCipher[i] ^ x.sKey[i % x.sKey.size()]);
                       }
                       x.sPlain += sMessage;
                       x.sMade += sCipher;
                     }
                     return !x.sPlain.empty();
                   }});
  for (const int iForm : {0, 1, 2, 3}) {
    static const char* const sNames[] = {"UTF-16LE, every script", "UTF-16BE, every script",
                                         "UTF-16LE with a BOM, every script", "UTF-16BE with a BOM, every script"};
    sRows.push_back({sNames[iForm], false, [iForm](rng_t& rng, const unseensources& s, unseentrial& x) {
                       const std::vector<std::string>& sFiles = s.sScripts[rng() % s.sScripts.size()];
                       x.sKey = shortkey(rng);
                       const size_t n = x.sKey.size() * between(rng, 10, 100);
                       std::string sText = utf16(codepoints(passage(rng, sFiles, n)), iForm % 2 == 1, iForm >= 2);
                       return keyed(rng, x, sText.substr(0, n / 2 * 2));
                     }});
  }
  for (const int iBand : {0, 1, 2}) {
    static const char* const sNames[] = {"scripts no model covers, 10-32 bytes a key byte",
                                         "scripts no model covers, 32-100 bytes a key byte",
                                         "scripts no model covers, >= 100 bytes a key byte"};
    static const double dBands[][2] = {{10, 32}, {32, 100}, {100, 400}};
    sRows.push_back({sNames[iBand], false, [iBand](rng_t& rng, const unseensources& s, unseentrial& x) {
                       return banded(rng, x, s.sEnglish, dBands[iBand][0], dBands[iBand][1],
                                     [&](size_t n) { return unmodelled(rng, s.sEnglish, n); });
                     }});
  }
  // A flag of another frame, its body base64 of random bytes: the crib
  // holds only at the start, and a shorter key may put it anywhere else.
  sRows.push_back({"HTB{base64} flag, --crib HTB{, keys of 6-12 letters and digits", false,
                   [](rng_t& rng, const unseensources&, unseentrial& x) {
                     static const char* const sB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
                     static const char* const sKeyBytes =
                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
                     x.sPlain = "HTB{";
                     for (size_t i = 0, n = between(rng, 40, 60); i < n; ++i) {
                       x.sPlain += sB64[rng() % 64];
                     }
                     x.sPlain += "}\n";
                     x.sKey.clear();
                     for (size_t i = 0, n = between(rng, 6, 12); i < n; ++i) {
                       x.sKey += sKeyBytes[rng() % 62];
                     }
                     x.sCrib = "HTB{";
                     return true;
                   }});
  // Drawn from a generator of its own, so that the rows above draw what they drew before it.
  sRows.push_back({"GIF head, a palette of web colours and codes that rise by one", false,
                   [](rng_t&, const unseensources&, unseentrial& x) {
                     static rng_t own(20261226);
                     return keyed(own, x, gif(own));
                   }});
  // A crib in a message short for its long key, where the 4-gram models
  // read the bytes it leaves free; and random bytes with a crib, each drawn
  // from a generator of its own.
  sRows.push_back({"English of 1-2 KiB under keys of 64-256 bytes, --crib a word of it", false,
                   [](rng_t&, const unseensources& s, unseentrial& x) {
                     static rng_t own(20261227);
                     x.sKey = randombytes(own, between(own, 64, 256));
                     const size_t L = x.sKey.size();
                     x.sPlain = passage(own, s.sEnglish,
                                        between(own, std::max<size_t>(1024, 4 * L), std::min<size_t>(2048, 16 * L)));
                     x.sCrib = cribword(own, x.sPlain);
                     return !x.sCrib.empty();
                   }});
  sRows.push_back({"random bytes of 1-2 KiB, --crib 'the '", true, [](rng_t&, const unseensources&, unseentrial& x) {
                     static rng_t own(20261228);
                     x.sKey = randombytes(own, between(own, 4, 16));
                     x.sPlain = randombytes(own, between(own, 1024, 2048));
                     x.sCrib = "the ";
                     return true;
                   }});
  return sRows;
}

}  // namespace

const std::vector<unseenrow>& unseenrows() {
  static const std::vector<unseenrow> sRows = makerows();
  return sRows;
}
