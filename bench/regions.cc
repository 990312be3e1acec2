#include "bench/regions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "cipher/cipher.h"
#include "cipher/crack.h"

namespace {

using rng_t = std::mt19937_64;

size_t between(rng_t& rng, size_t iLow, size_t iHigh) { return iLow + rng() % (iHigh - iLow + 1); }

std::string randombytes(rng_t& rng, size_t n) {
  std::string k(n, '\0');
  for (char& c : k) {
    c = static_cast<char>(rng() & 0xff);
  }
  return k;
}

// n bytes from a random place in one of the files (from its start where bHead), or "" where none is so long.
std::string passage(rng_t& rng, const std::vector<std::string>& sFiles, size_t n, bool bHead = false) {
  for (int iTry = 0; iTry < 50 && !sFiles.empty(); ++iTry) {
    const std::string& f = sFiles[rng() % sFiles.size()];
    if (f.size() >= n) {
      return f.substr(bHead ? 0 : rng() % (f.size() - n + 1), n);
    }
  }
  return "";
}

std::string percent(size_t n, size_t iAll) {
  char s[16];
  std::snprintf(s, sizeof s, "%.1f", 100.0 * static_cast<double>(n) / static_cast<double>(std::max<size_t>(iAll, 1)));
  return s;
}

// One trial: the ciphertext, its plaintext, and what the analysis should say.
struct regiontrial {
  std::string sCipher;
  std::string sPlain;
  std::vector<uint64_t> sRestarts;  // where the key visibly restarts (its phase changes), from 0
  uint64_t iFrom = 0;               // the region, for a region trial
  uint64_t iTo = 0;
  std::string sKey;  // the key, from the message's or the region's start
};

struct regionoutcome {
  recovery r;
  double dMs = 0;
};

std::vector<regionoutcome> analyseall(const std::vector<regiontrial>& sTrials) {
  std::vector<regionoutcome> sOut(sTrials.size());
  std::atomic<size_t> iNext{0};
  std::vector<std::jthread> crew;
  for (unsigned i = 0; i < std::max(1U, std::thread::hardware_concurrency()); ++i) {
    crew.emplace_back([&] {
      for (size_t t; (t = iNext++) < sTrials.size();) {
        const auto begin = std::chrono::steady_clock::now();
        sOut[t].r = analyse({{0, sTrials[t].sCipher}});
        sOut[t].dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
      }
    });
  }
  crew.clear();
  return sOut;
}

std::string letters(rng_t& rng, size_t n) {
  static const char sAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string k(n, '\0');
  for (char& c : k) {
    c = sAlphabet[rng() % 52];
  }
  return k;
}

// How a row's concatenations are made: keys of random bytes or of letters;
// messages from files drawn at random, or all from one (one language).
struct concatstyle {
  bool bLetters = false;
  bool bOneFile = false;
};

// 2-8 messages of 100-2000 bytes, each from the key's start, one after another.
regiontrial concatenation(rng_t& rng, const std::vector<std::string>& sFiles, concatstyle style) {
  regiontrial x;
  x.sKey = style.bLetters ? letters(rng, between(rng, 4, 32)) : randombytes(rng, between(rng, 4, 32));
  const size_t L = x.sKey.size();
  const std::vector<std::string> sOne{sFiles[rng() % sFiles.size()]};
  for (size_t k = 0, m = between(rng, 2, 8); k < m; ++k) {
    const std::string sMessage = passage(rng, style.bOneFile ? sOne : sFiles, between(rng, 100, 2000));
    if (sMessage.empty()) {
      return {};
    }
    // A restart at the key's phase before it is not seen: the key goes on as it would.
    const uint64_t iPhase = x.sRestarts.empty() ? 0 : x.sRestarts.back() % L;
    if (k > 0 && x.sPlain.size() % L != iPhase) {
      x.sRestarts.push_back(x.sPlain.size());
    }
    x.sPlain += sMessage;
    x.sCipher += xormessage(sMessage, x.sKey);
  }
  return x;
}

// One message of 100-16000 bytes.
regiontrial single(rng_t& rng, const std::vector<std::string>& sFiles, concatstyle style) {
  regiontrial x;
  x.sKey = style.bLetters ? letters(rng, between(rng, 4, 32)) : randombytes(rng, between(rng, 4, 32));
  x.sPlain = passage(rng, sFiles, between(rng, 100, 16000));
  x.sCipher = xormessage(x.sPlain, x.sKey);
  return x;
}

std::string restartreason(const std::vector<uint64_t>& sAt) {
  std::string s = std::string("the key seems to restart at ") + (sAt.size() == 1 ? "byte " : "bytes ");
  for (size_t i = 0; i < sAt.size(); ++i) {
    s += (i == 0 ? "" : ", ") + std::to_string(sAt[i] + 1);
  }
  return s + ":";
}

void restartrows(const regionsources& src, int iTrials) {
  rng_t rng(20261226);
  struct kind {
    const char* sName;
    const std::vector<std::string>* pFiles;
    concatstyle style;
  };
  const std::vector<kind> sKinds{
      {"English", &src.sEnglish, {}},
      {"English, keys of letters", &src.sEnglish, {true, false}},
      {"other Latin-script text", &src.sLatin, {}},
      {"other Latin-script text, each file's messages in one language", &src.sLatin, {false, true}},
      {"source code", &src.sSource, {}}};
  std::printf(
      "\n| several messages under one key of 4-32 bytes, 100-2000 bytes each | restarts named | said to restart | "
      "wrong key announced | ms a file |\n|---|---|---|---|---|\n");
  for (const auto& [sName, pFiles, style] : sKinds) {
    for (const bool bSingle : {false, true}) {
      if (bSingle && style.bOneFile) {
        continue;  // one message is in one language anyway
      }
      std::vector<regiontrial> sTrials;
      for (int t = 0; t < iTrials; ++t) {
        regiontrial x = bSingle ? single(rng, *pFiles, style) : concatenation(rng, *pFiles, style);
        if (!x.sPlain.empty() && (bSingle || !x.sRestarts.empty())) {
          sTrials.push_back(std::move(x));
        }
      }
      const std::vector<regionoutcome> sOut = analyseall(sTrials);
      size_t iNamed = 0;
      size_t iSaid = 0;
      size_t iWrong = 0;
      double dMs = 0;
      for (size_t t = 0; t < sTrials.size(); ++t) {
        const recovery& r = sOut[t].r;
        const std::string sReason = refusal(r);
        iNamed += !bSingle && sReason.starts_with(restartreason(sTrials[t].sRestarts)) ? 1 : 0;
        iSaid += sReason.starts_with("the key seems to restart at") ? 1 : 0;
        iWrong += trusted(r) && xormessage(sTrials[t].sCipher, r.sKey) != sTrials[t].sPlain ? 1 : 0;
        dMs += sOut[t].dMs;
        if (std::getenv("REGIONS_BENCH_MISSED") != nullptr && !bSingle &&
            !sReason.starts_with(restartreason(sTrials[t].sRestarts))) {
          std::fprintf(stderr, "missed: %s L %zu n %zu want %s got %s\n", sName, sTrials[t].sKey.size(),
                       sTrials[t].sPlain.size(), restartreason(sTrials[t].sRestarts).c_str(), sReason.c_str());
        }
        if (std::getenv("REGIONS_BENCH_MISSED") != nullptr && bSingle &&
            sReason.starts_with("the key seems to restart at")) {
          std::fprintf(stderr, "false: %s L %zu n %zu got %s\n", sName, sTrials[t].sKey.size(),
                       sTrials[t].sPlain.size(), sReason.c_str());
        }
      }
      std::printf("| %s, %s | %s | %s | %s | %.1f |\n", sName,
                  bSingle ? "one message of 100-16000 bytes (never to restart)" : "2-8 of them concatenated",
                  bSingle ? "-" : percent(iNamed, sTrials.size()).c_str(), percent(iSaid, sTrials.size()).c_str(),
                  percent(iWrong, sTrials.size()).c_str(),
                  dMs / static_cast<double>(std::max<size_t>(sTrials.size(), 1)));
    }
  }
}

// A host of 4-512 KiB with a region of iShare sixteenths of it enciphered under a key of 1-16 bytes.
regiontrial region(rng_t& rng, const std::vector<std::string>& sHosts, bool bHead,
                   const std::vector<const std::vector<std::string>*>& sInside, size_t iShare) {
  regiontrial x;
  const size_t n = size_t{4096} << between(rng, 0, 7);
  x.sPlain = passage(rng, sHosts, n, bHead);
  if (x.sPlain.empty()) {
    return x;
  }
  const size_t m = n * iShare / 16;
  const std::string sRegion = passage(rng, *sInside[rng() % sInside.size()], m, false);
  if (sRegion.empty()) {
    x.sPlain.clear();
    return x;
  }
  x.iFrom = rng() % (n - m + 1);
  x.iTo = x.iFrom + m;
  // A key of zeros leaves the region as it is: nothing is enciphered.
  do {
    x.sKey = randombytes(rng, between(rng, 1, 16));
  } while (x.sKey.find_first_not_of('\0') == std::string::npos);
  x.sPlain.replace(x.iFrom, m, sRegion);
  x.sCipher = x.sPlain;
  x.sCipher.replace(x.iFrom, m, xormessage(sRegion, x.sKey));
  return x;
}

void regionrowsof(const regionsources& src, int iTrials) {
  rng_t rng(20261227);
  struct host {
    const char* sName;
    const std::vector<std::string>* pFiles;
    bool bHead;
    std::vector<const std::vector<std::string>*> sInside;
  };
  const std::vector<host> sHosts{
      {"an executable, holding another or a configuration block", &src.sExec, true, {&src.sExec, &src.sSource}},
      {"a document (markup), holding text or markup", &src.sMarkup, false, {&src.sMarkup, &src.sEnglish}},
      {"English text, holding text", &src.sEnglish, false, {&src.sEnglish, &src.sLatin}},
      // Hosts and regions of kinds the bounds were never tuned on.
      {"source code, holding text", &src.sSource, false, {&src.sEnglish, &src.sLatin}},
      {"other Latin-script text, holding source code", &src.sLatin, false, {&src.sSource}}};
  std::printf(
      "\n| a region enciphered inside a plain file of 4-512 KiB, keys of 1-16 bytes | \"does not look enciphered\" | "
      "range named, its key a candidate | range within 16 bytes, its key a candidate | wrong key announced | ms a "
      "file |\n|---|---|---|---|---|---|\n");
  for (const host& h : sHosts) {
    for (const size_t iShare : {1, 2, 4, 8}) {
      std::vector<regiontrial> sTrials;
      for (int t = 0, iMisses = 0; static_cast<int>(sTrials.size()) < iTrials && iMisses < 1000; ++t) {
        regiontrial x = region(rng, *h.pFiles, h.bHead, h.sInside, iShare);
        if (x.sPlain.empty()) {
          ++iMisses;
          continue;
        }
        sTrials.push_back(std::move(x));
      }
      const std::vector<regionoutcome> sOut = analyseall(sTrials);
      size_t iPlain = 0;
      size_t iNamed = 0;
      size_t iNear = 0;
      size_t iWrong = 0;
      double dMs = 0;
      for (size_t t = 0; t < sTrials.size(); ++t) {
        const regiontrial& x = sTrials[t];
        const recovery& r = sOut[t].r;
        iPlain += refusal(r).starts_with("the message does not look enciphered") ? 1 : 0;
        iWrong += trusted(r) ? 1 : 0;
        bool bNamed = false;
        bool bNear = false;
        for (const candidate& c : r.sCandidates) {
          if (c.iTo == 0) {
            continue;
          }
          // The key from the range's start deciphers the true region where the two overlap.
          const uint64_t a = std::max(c.iFrom, x.iFrom);
          const uint64_t b = std::min(c.iTo, x.iTo);
          bool bKey = b > a;
          for (uint64_t i = a; i < b && bKey; ++i) {
            bKey = (x.sCipher[i] ^ c.sKey[(i - c.iFrom) % c.sKey.size()]) == x.sPlain[i];
          }
          bNamed = bNamed || (bKey && c.iFrom == x.iFrom && c.iTo == x.iTo);
          bNear = bNear || (bKey && c.iFrom + 16 >= x.iFrom && c.iFrom <= x.iFrom + 16 && c.iTo + 16 >= x.iTo &&
                            c.iTo <= x.iTo + 16);
        }
        iNamed += bNamed ? 1 : 0;
        iNear += bNear ? 1 : 0;
        dMs += sOut[t].dMs;
        if (std::getenv("REGIONS_BENCH_MISSED") != nullptr && !bNamed) {
          std::string sNamed;
          for (const candidate& c : r.sCandidates) {
            sNamed +=
                " [" + std::to_string(c.iFrom) + "," + std::to_string(c.iTo) + ") " + std::to_string(c.sKey.size());
          }
          std::fprintf(stderr, "missed region: %s share %zu n %zu at [%zu,%zu) key %zu: %s;%s\n", h.sName, iShare,
                       x.sPlain.size(), static_cast<size_t>(x.iFrom), static_cast<size_t>(x.iTo), x.sKey.size(),
                       refusal(r).c_str(), sNamed.c_str());
        }
      }
      const size_t iAll = sTrials.size();
      std::printf("| %s, %zu/16 of it | %s | %s | %s | %s | %.1f |\n", h.sName, iShare, percent(iPlain, iAll).c_str(),
                  percent(iNamed, iAll).c_str(), percent(iNear, iAll).c_str(), percent(iWrong, iAll).c_str(),
                  dMs / static_cast<double>(std::max<size_t>(iAll, 1)));
    }
  }
}

// The hosts as they are, nothing enciphered: a region named there is one the file does not hold.
void plainhostrows(const regionsources& src, int iTrials) {
  rng_t rng(20261228);
  const std::vector<std::pair<const char*, const std::vector<std::string>*>> sHosts{
      {"an executable", &src.sExec}, {"a document (markup)", &src.sMarkup}, {"English text", &src.sEnglish}};
  std::printf(
      "\n| a plain file of 4-512 KiB, nothing enciphered | \"does not look enciphered\" | a region named | "
      "key announced | ms a file |\n|---|---|---|---|---|\n");
  for (const auto& [sName, pFiles] : sHosts) {
    std::vector<regiontrial> sTrials;
    for (int t = 0, iMisses = 0; static_cast<int>(sTrials.size()) < iTrials && iMisses < 1000; ++t) {
      regiontrial x;
      x.sPlain = passage(rng, *pFiles, size_t{4096} << between(rng, 0, 7), pFiles == &src.sExec);
      if (x.sPlain.empty()) {
        ++iMisses;
        continue;
      }
      x.sCipher = x.sPlain;
      sTrials.push_back(std::move(x));
    }
    const std::vector<regionoutcome> sOut = analyseall(sTrials);
    size_t iPlain = 0;
    size_t iNamed = 0;
    size_t iKey = 0;
    double dMs = 0;
    for (const regionoutcome& o : sOut) {
      iPlain += refusal(o.r).starts_with("the message does not look enciphered") ? 1 : 0;
      iNamed += std::any_of(o.r.sCandidates.begin(), o.r.sCandidates.end(),
                            [](const candidate& c) { return c.iTo != 0; })
                    ? 1
                    : 0;
      iKey += trusted(o.r) ? 1 : 0;
      dMs += o.dMs;
    }
    const size_t iAll = sTrials.size();
    std::printf("| %s | %s | %s | %s | %.1f |\n", sName, percent(iPlain, iAll).c_str(), percent(iNamed, iAll).c_str(),
                percent(iKey, iAll).c_str(), dMs / static_cast<double>(std::max<size_t>(iAll, 1)));
  }
}

}  // namespace

void regionrows(const regionsources& src, int iTrials) {
  restartrows(src, iTrials);
  regionrowsof(src, iTrials);
  plainhostrows(src, iTrials);
}
