#include "bench/short.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "bench/unseen.h"
#include "cipher/cipher.h"
#include "cipher/crack.h"
#include "cipher/hex.h"
#include "tests/oneprocessor.h"

namespace {

struct shortkind {
  const char* sName;
  const char* sFolder;
  size_t iAlign;  // a message starts on a whole character: 2 for UTF-16
};

const shortkind sShortKinds[] = {{"English", "english", 1},
                                 {"other Latin-script text", "latin", 1},
                                 {"Cyrillic and Greek UTF-8", "cyrillic", 1},
                                 {"source code", "source", 1},
                                 {"UTF-16LE text", "utf16le", 2},
                                 // Last, so that the trials drawn for the kinds before it stay as they were.
                                 {"Latin-script languages no model learnt", "latinunlearnt", 1}};

struct shortband {
  const char* sName;
  double dLow;
  double dHigh;
};

const shortband sShortBands[] = {{"4-6", 4, 6}, {"6-8", 6, 8}, {"8-10", 8, 10}};

struct shorttrial {
  size_t iKind;
  size_t iBand;
  bool bLetters;
  bool bKnown;  // the length given, as --klen gives it
  std::string sPlain;
  std::string sKey;
  std::string sCrib;  // given as --crib when not empty
};

struct shortresult {
  bool bAnnounced = false;
  bool bExact = false;
  double dSeconds = 0;
};

std::string shortkey(std::mt19937_64& rng, size_t n, bool bLetters) {
  static const char sAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string k(n, '\0');
  for (char& c : k) {
    c = bLetters ? sAlphabet[rng() % 52] : static_cast<char>(rng() & 0xff);
  }
  return k;
}

bool shortmessage(std::mt19937_64& rng, const std::vector<std::string>& sFiles, const shortkind& k, const shortband& b,
                  size_t L, std::string& sPlain) {
  const double dRatio = b.dLow + (b.dHigh - b.dLow) * static_cast<double>(rng() % 1000) / 1000.0;
  const auto n = static_cast<size_t>(static_cast<double>(L) * dRatio) / k.iAlign * k.iAlign;
  for (int iTry = 0; iTry < 20 && !sFiles.empty(); ++iTry) {
    const std::string& f = sFiles[rng() % sFiles.size()];
    if (f.size() >= n) {
      sPlain = f.substr(rng() % (f.size() - n + 1) / k.iAlign * k.iAlign, n);
      return true;
    }
  }
  return false;
}

std::string hexof(const std::string& s) {
  std::string sHex(2 * s.size(), '\0');
  encodehex(reinterpret_cast<const unsigned char*>(s.data()), s.size(), sHex.data());
  return sHex;
}

std::string cell(int iExact, int iWrong, int iAll) {
  if (iAll == 0) {
    return "-";
  }
  char s[48];
  std::snprintf(s, sizeof s, "%.1f / %.1f / %.1f", 100.0 * iExact / iAll, 100.0 * iWrong / iAll,
                100.0 * (iAll - iExact - iWrong) / iAll);
  return s;
}

std::vector<shortresult> runall(const std::vector<shorttrial>& sTrials, unsigned iThreads) {
  std::vector<shortresult> sResults(sTrials.size());
  std::atomic<size_t> iNext{0};
  std::vector<std::jthread> crew;
  for (unsigned i = 0; i < iThreads; ++i) {
    crew.emplace_back([&] {
      for (size_t t; (t = iNext++) < sTrials.size();) {
        const shorttrial& x = sTrials[t];
        const std::string sCipher = xormessage(x.sPlain, x.sKey);
        const auto begin = std::chrono::steady_clock::now();
        const recovery r = analyse({{0, sCipher}}, x.sCrib, x.bKnown ? x.sKey.size() : 0);
        sResults[t].dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        sResults[t].bAnnounced = trusted(r);
        sResults[t].bExact = sResults[t].bAnnounced && xormessage(sCipher, r.sKey) == x.sPlain;
        // CRACK_BENCH_WRONG=DIR: each wrong key on standard error, its plaintext in DIR.
        if (const char* sDir = std::getenv("CRACK_BENCH_WRONG");
            sDir != nullptr && sResults[t].bAnnounced && !sResults[t].bExact) {
          std::fprintf(stderr, "wrong short: %s band %zu known %d n %zu key %s found %s (%s) evidence %.1f\n",
                       sShortKinds[x.iKind].sName, x.iBand, x.bKnown ? 1 : 0, x.sPlain.size(), hexof(x.sKey).c_str(),
                       hexof(r.sKey).c_str(), r.sModel.c_str(), r.dEvidence);
          std::ofstream(std::string(sDir) + "/short" + std::to_string(t), std::ios::binary) << x.sPlain;
        }
        // CRACK_BENCH_MISSED=1: each refusal on standard error, with its reason.
        if (std::getenv("CRACK_BENCH_MISSED") != nullptr && !sResults[t].bAnnounced) {
          std::fprintf(stderr, "missed short: %s band %zu known %d n %zu key %zu: %s\n", sShortKinds[x.iKind].sName,
                       x.iBand, x.bKnown ? 1 : 0, x.sPlain.size(), x.sKey.size(), refusal(r).c_str());
        }
      }
    });
  }
  crew.clear();
  return sResults;
}

// The tables of what was found, each trial analysed on all processors.
void accuracy(const std::vector<shorttrial>& sTrials) {
  const std::vector<shortresult> sResults = runall(sTrials, std::max(1U, std::thread::hardware_concurrency()));
  const auto tally = [&](const auto& in) {
    int iExact = 0;
    int iWrong = 0;
    int iAll = 0;
    for (size_t t = 0; t < sTrials.size(); ++t) {
      if (in(sTrials[t])) {
        ++iAll;
        iExact += sResults[t].bExact ? 1 : 0;
        iWrong += sResults[t].bAnnounced && !sResults[t].bExact ? 1 : 0;
      }
    }
    return cell(iExact, iWrong, iAll);
  };
  std::printf(
      "\n| short messages, keys of 4-40 bytes: exact / wrong / refused | 4-6 bytes a key byte | --klen | 6-8 | "
      "--klen | 8-10 | --klen |\n|---|---|---|---|---|---|---|\n");
  for (size_t iKind = 0; iKind < std::size(sShortKinds); ++iKind) {
    for (const bool bLetters : {false, true}) {
      std::printf("| %s, keys %s |", sShortKinds[iKind].sName, bLetters ? "of letters" : "random");
      for (size_t iBand = 0; iBand < std::size(sShortBands); ++iBand) {
        for (const bool bKnown : {false, true}) {
          std::printf(" %s |", tally([&](const shorttrial& x) {
                                 return x.iKind == iKind && x.bLetters == bLetters && x.iBand == iBand &&
                                        x.bKnown == bKnown;
                               }).c_str());
        }
      }
      std::printf("\n");
    }
  }
  // The whole range of 4-10 bytes a key byte, as the targets read it: every
  // band, both kinds of key, the length unknown.
  std::printf(
      "\n| short messages of 4-10 bytes a key byte, length unknown, keys random and of letters | exact / wrong / "
      "refused |\n|---|---|\n");
  for (size_t iKind = 0; iKind < std::size(sShortKinds); ++iKind) {
    std::printf("| %s | %s |\n", sShortKinds[iKind].sName,
                tally([&](const shorttrial& x) { return x.iKind == iKind && !x.bKnown; }).c_str());
  }
}

}  // namespace

void shortrows(const std::function<const std::vector<std::string>&(const char*)>& files, int iTrials) {
  std::mt19937_64 rng(20261226);
  std::vector<shorttrial> sTrials;
  for (size_t iKind = 0; iKind < std::size(sShortKinds); ++iKind) {
    const std::vector<std::string>& sFiles = files(sShortKinds[iKind].sFolder);
    for (const bool bLetters : {false, true}) {
      for (size_t iBand = 0; iBand < std::size(sShortBands); ++iBand) {
        const size_t iUnknown = sTrials.size();
        for (const bool bKnown : {false, true}) {
          for (int t = 0, iMisses = 0; t < iTrials && iMisses < 1000;) {
            shorttrial x{iKind, iBand, bLetters, bKnown, "", shortkey(rng, 4 + rng() % 37, bLetters), ""};
            if (!shortmessage(rng, sFiles, sShortKinds[iKind], sShortBands[iBand], x.sKey.size(), x.sPlain)) {
              ++iMisses;
              continue;
            }
            // With the length given, the messages and keys of the cell without
            // it, so that the two columns differ by the length alone.
            if (const size_t u = iUnknown + static_cast<size_t>(t); bKnown && !sTrials[u].bKnown) {
              x.sPlain = sTrials[u].sPlain;
              x.sKey = sTrials[u].sKey;
            }
            sTrials.push_back(std::move(x));
            ++t;
          }
        }
      }
    }
  }
  // CRACK_BENCH_TIMING=1: the times alone, of the same messages.
  if (std::getenv("CRACK_BENCH_TIMING") == nullptr) {
    accuracy(sTrials);
  }
  // Time a message, the length unknown, each analysed alone (its own threads
  // only): English at 4-10 bytes a key byte, and 4 KiB messages of English.
  std::vector<shorttrial> sTimed;
  for (const shorttrial& x : sTrials) {
    if (x.iKind == 0 && !x.bLetters && !x.bKnown && sTimed.size() < 60) {
      sTimed.push_back(x);
    }
  }
  const size_t iNotes = sTimed.size();
  for (int t = 0, iMisses = 0; t < 20 && iMisses < 1000;) {
    shorttrial x{0, 0, false, false, "", shortkey(rng, 128 + rng() % 129, false), ""};
    if (!shortmessage(
            rng, files("english"), sShortKinds[0],
            {"4 KiB", 4096.0 / static_cast<double>(x.sKey.size()), 4096.0 / static_cast<double>(x.sKey.size())},
            x.sKey.size(), x.sPlain)) {
      ++iMisses;
      continue;
    }
    sTimed.push_back(std::move(x));
    ++t;
  }
  // And what must find nothing: compressed data of 100-2048 bytes, which the
  // 4-gram search is spared unless a quick look finds it near text.
  const size_t iText = sTimed.size();
  const std::vector<std::string>& sPacked = files("compressed");
  for (int t = 0; t < 20 && !sPacked.empty(); ++t) {
    const std::string& f = sPacked[rng() % sPacked.size()];
    const size_t n = std::min<size_t>(f.size(), 100 + rng() % 1949);
    sTimed.push_back(
        {0, 0, false, false, f.substr(rng() % (f.size() - n + 1), n), shortkey(rng, 4 + rng() % 37, false), ""});
  }
  // With a crib: English of 1-2 KiB under keys of 64-256 bytes, 4-16 bytes
  // a key byte, a word of it given; and random bytes of 1-2 KiB with a word
  // they do not hold, which must be refused without a search of every
  // placement by every model.
  const size_t iCribbed = sTimed.size();
  for (int t = 0, iMisses = 0; t < 20 && iMisses < 1000;) {
    shorttrial x{0, 0, false, false, "", shortkey(rng, 64 + rng() % 193, false), ""};
    const double dRatio = 1024.0 / static_cast<double>(x.sKey.size());
    if (!shortmessage(rng, files("english"), sShortKinds[0],
                      {"crib", std::max(4.0, dRatio), std::min(16.0, 2 * dRatio)}, x.sKey.size(), x.sPlain)) {
      ++iMisses;
      continue;
    }
    x.sCrib = cribword(rng, x.sPlain);
    if (x.sCrib.empty()) {
      ++iMisses;
      continue;
    }
    sTimed.push_back(std::move(x));
    ++t;
  }
  const size_t iRandom = sTimed.size();
  for (int t = 0; t < 20; ++t) {
    sTimed.push_back({0, 0, false, false, shortkey(rng, 1024 + rng() % 1025, false), shortkey(rng, 4, false), "the "});
  }
  // The same English without the crib: under a key longer than any the
  // 4-gram search tries, which the byte pairs nearly read.
  const size_t iAlone = sTimed.size();
  for (size_t t = iCribbed; t < iRandom; ++t) {
    shorttrial x = sTimed[t];
    x.sCrib.clear();
    sTimed.push_back(std::move(x));
  }
  // On one core, as the target is set: the analysis's threads take the
  // affinity of the thread that starts them.
  std::vector<shortresult> sTimes;
  {
    const oneprocessor one;
    sTimes = runall(sTimed, 1);
  }
  const auto median = [&](size_t iFrom, size_t iTo) {
    std::vector<double> d;
    for (size_t t = iFrom; t < iTo; ++t) {
      d.push_back(sTimes[t].dSeconds);
    }
    std::sort(d.begin(), d.end());
    return d.empty() ? 0.0 : d[d.size() / 2];
  };
  const auto slowest = [&](size_t iFrom, size_t iTo) {
    double d = 0;
    for (size_t t = iFrom; t < iTo; ++t) {
      d = std::max(d, sTimes[t].dSeconds);
    }
    return d;
  };
  size_t iCribExact = 0;
  size_t iRandomAnnounced = 0;
  for (size_t t = iCribbed; t < iRandom; ++t) {
    iCribExact += sTimes[t].bExact ? 1 : 0;
  }
  for (size_t t = iRandom; t < iAlone; ++t) {
    iRandomAnnounced += sTimes[t].bAnnounced ? 1 : 0;
  }
  std::printf(
      "\ntime a message, length unknown, one analysis at a time on one core: English notes of 4-10 bytes a key byte "
      "%.3f s median (%zu); 4 KiB of English under keys of 128-256 bytes %.3f s median (%zu); compressed data "
      "of 100-2048 bytes %.3f s median, %.3f s the slowest (%zu)\n",
      median(0, iNotes), iNotes, median(iNotes, iText), iText - iNotes, median(iText, iCribbed),
      slowest(iText, iCribbed), iCribbed - iText);
  std::printf(
      "\ntime a message with a crib, one core: English of 1-2 KiB under keys of 64-256 bytes, a word of it as crib, "
      "%.3f s median, %.3f s the slowest, %zu of %zu exact; random bytes of 1-2 KiB, --crib 'the ', %.3f s median, "
      "%.3f s the slowest, %zu of %zu announced\n",
      median(iCribbed, iRandom), slowest(iCribbed, iRandom), iCribExact, iRandom - iCribbed, median(iRandom, iAlone),
      slowest(iRandom, iAlone), iRandomAnnounced, iAlone - iRandom);
  std::printf("\nthe same English without its crib, one core: %.3f s median, %.3f s the slowest\n",
              median(iAlone, sTimed.size()), slowest(iAlone, sTimed.size()));
}
