#include "bench/several.h"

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
#include "cipher/keystream.h"

namespace {

using rng_t = std::mt19937_64;

size_t between(rng_t& rng, size_t iLow, size_t iHigh) { return iLow + rng() % (iHigh - iLow + 1); }

std::string randombytes(rng_t& rng, size_t n) {
  std::string s(n, '\0');
  for (char& c : s) {
    c = static_cast<char>(rng() & 0xffU);
  }
  return s;
}

// A message of 20-200 bytes.
size_t messagelength(rng_t& rng) { return between(rng, 20, 200); }

// A stretch of prose from anywhere in a file, from the start of a word.
std::string prose(rng_t& rng, const std::vector<std::string>& sFiles) {
  for (;;) {
    const std::string& f = sFiles[rng() % sFiles.size()];
    const size_t n = messagelength(rng);
    if (f.size() < n + 64) {
      continue;
    }
    size_t at = rng() % (f.size() - n - 32);
    while (at < f.size() - n && f[at] != ' ' && f[at] != '\n') {
      ++at;
    }
    return f.substr(at + 1, n);
  }
}

// Lines of source from the start of a line.
std::string sourcelines(rng_t& rng, const std::vector<std::string>& sFiles) {
  for (;;) {
    const std::string& f = sFiles[rng() % sFiles.size()];
    const size_t n = messagelength(rng);
    if (f.size() < n + 64) {
      continue;
    }
    const size_t at = f.find('\n', rng() % (f.size() - n - 32));
    if (at == std::string::npos || at + 1 + n > f.size()) {
      continue;
    }
    return f.substr(at + 1, n);
  }
}

std::string digits(rng_t& rng, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += static_cast<char>('0' + rng() % 10);
  }
  return s;
}

const std::vector<std::string>& words() {
  static const std::vector<std::string> s{"alpha",   "backup",  "cache",  "daemon", "error",  "fetch",
                                          "gateway", "host",    "index",  "job",    "kernel", "login",
                                          "mount",   "network", "open",   "proxy",  "queue",  "reload",
                                          "session", "timeout", "update", "volume", "worker"};
  return s;
}

// Log lines sharing their fields: a timestamp of one day, a host, a
// service, a level and a message, cut to the message's length.
std::string loglines(rng_t& rng) {
  static const std::vector<std::string> sServices{"sshd", "cron", "nginx", "kernel", "systemd", "postfix"};
  static const std::vector<std::string> sLevels{"INFO", "WARN", "ERROR", "DEBUG"};
  const size_t n = messagelength(rng);
  std::string s;
  while (s.size() < n) {
    s += "2026-12-" + std::to_string(10 + rng() % 18) + "T" + digits(rng, 2) + ":" + digits(rng, 2) + ":" +
         digits(rng, 2) + " web" + std::to_string(rng() % 4) + " " + sServices[rng() % sServices.size()] + "[" +
         digits(rng, 4) + "]: " + sLevels[rng() % sLevels.size()] + " " + words()[rng() % words().size()] + " " +
         words()[rng() % words().size()] + " from 10.0." + std::to_string(rng() % 256) + "." +
         std::to_string(rng() % 256) + "\n";
  }
  return s.substr(0, n);
}

// JSON records of the same fields, one a line, cut to the message's length.
std::string jsonrecords(rng_t& rng) {
  const size_t n = messagelength(rng);
  std::string s;
  while (s.size() < n) {
    s += "{\"id\": " + digits(rng, 1 + rng() % 5) + ", \"user\": \"" + words()[rng() % words().size()] +
         "\", \"status\": \"" + (rng() % 3 == 0 ? "failed" : "ok") + "\", \"bytes\": " + digits(rng, 1 + rng() % 6) +
         ", \"tags\": [\"" + words()[rng() % words().size()] + "\"]}\n";
  }
  return s.substr(0, n);
}

struct kind {
  const char* sName;
  std::function<std::string(rng_t&)> make;
  bool bCrib = false;  // 16 bytes of one of the messages given as a crib
};

const std::vector<size_t> sCounts{2, 3, 5, 8, 12, 20, 30};

struct cell {
  // (a): a repeating key, today's analysis.
  int iExact = 0;
  int iWrong = 0;
  int iRefused = 0;
  // (b): a keystream, its recovery; plaintext bytes.
  size_t iBytes = 0;
  size_t iAnnounced = 0;
  size_t iAnnouncedWrong = 0;
  double dRepeatMs = 0;
  double dStreamMs = 0;
};

std::string percent(double n, double iAll, int iDigits = 1) {
  char s[16];
  std::snprintf(s, sizeof s, "%.*f", iDigits, 100.0 * n / std::max(iAll, 1.0));
  return s;
}

double since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// One trial of each part: k messages of the kind, a repeating key and a keystream.
void trial(rng_t& rng, const kind& k, size_t iCount, cell& c) {
  std::vector<std::string> sPlain;
  size_t iLongest = 0;
  for (size_t i = 0; i < iCount; ++i) {
    sPlain.push_back(k.make(rng));
    iLongest = std::max(iLongest, sPlain.back().size());
  }
  std::string sCrib;
  if (k.bCrib) {
    const std::string& p = sPlain[rng() % iCount];
    sCrib = p.substr(rng() % (p.size() - 15), 16);
  }
  const std::string sKey = randombytes(rng, between(rng, 4, 64));
  std::vector<sample> sSamples;
  for (const std::string& p : sPlain) {
    sSamples.push_back({0, xormessage(p, sKey)});
  }
  auto t = std::chrono::steady_clock::now();
  const recovery r = analyse(sSamples, sCrib);
  c.dRepeatMs += since(t);
  if (!trusted(r)) {
    ++c.iRefused;
  } else {
    bool bExact = true;
    for (size_t i = 0; i < iCount; ++i) {
      bExact = bExact && xormessage(sSamples[i].sBytes, r.sKey) == sPlain[i];
    }
    ++(bExact ? c.iExact : c.iWrong);
    if (!bExact && std::getenv("CRACK_BENCH_SEVERAL_WRONG") != nullptr) {
      std::string sDiff;
      for (size_t j = 0; j < sKey.size(); ++j) {
        if (sKey[j] != r.sKey[j % r.sKey.size()]) {
          sDiff += ' ';  // appended apart: GCC 12 warns falsely of an overlap in " " + string
          sDiff += std::to_string(j);
        }
      }
      std::fprintf(stderr, "wrong (a): %s k %zu key %zu found %zu (%s) evidence %.1f; bytes off:%s\n%s\n", k.sName,
                   iCount, sKey.size(), r.sKey.size(), r.sModel.c_str(), r.dEvidence, sDiff.c_str(), sPlain[0].c_str());
    }
  }
  const std::string sStream = randombytes(rng, iLongest);
  std::vector<std::string> sCipher;
  for (const std::string& p : sPlain) {
    sCipher.push_back(xormessage(p, sStream.substr(0, p.size())));
  }
  t = std::chrono::steady_clock::now();
  const streamrecovery s = recoverstream(sCipher, sCrib);
  c.dStreamMs += since(t);
  for (const std::string& p : sPlain) {
    c.iBytes += p.size();
    for (size_t j = 0; j < p.size(); ++j) {
      if (s.bTrusted[j]) {
        ++c.iAnnounced;
        c.iAnnouncedWrong += s.sKey[j] != sStream[j] ? 1 : 0;
        if (s.sKey[j] != sStream[j] && std::getenv("CRACK_BENCH_SEVERAL_WRONG") != nullptr) {
          std::fprintf(stderr, "wrong (b): %s k %zu byte %zu: %c read as %c in [%s]\n", k.sName, iCount, j, p[j],
                       p[j] ^ s.sKey[j] ^ sStream[j], p.substr(j > 10 ? j - 10 : 0, 20).c_str());
        }
      }
    }
  }
}

}  // namespace

void severalrows(const std::vector<std::string>& sEnglish, const std::vector<std::string>& sSource, int iTrials) {
  const std::vector<kind> sKinds{
      {"English", [&](rng_t& rng) { return prose(rng, sEnglish); }},
      {"log lines", [](rng_t& rng) { return loglines(rng); }},
      {"JSON records", [](rng_t& rng) { return jsonrecords(rng); }},
      {"source lines", [&](rng_t& rng) { return sourcelines(rng, sSource); }},
      {"English, 16 bytes of one message as a crib", [&](rng_t& rng) { return prose(rng, sEnglish); }, true}};
  std::vector<cell> sCells(sKinds.size() * sCounts.size());
  std::atomic<size_t> iNext{0};
  {
    std::vector<std::jthread> crew;
    for (unsigned i = 0; i < std::max(1U, std::thread::hardware_concurrency()); ++i) {
      crew.emplace_back([&] {
        for (size_t x; (x = iNext++) < sCells.size();) {
          if ((x / sCounts.size() != 3 && sEnglish.empty()) || (x / sCounts.size() == 3 && sSource.empty())) {
            continue;
          }
          rng_t rng(20261226 + x);  // each cell its own draws, whatever the threads
          for (int t = 0; t < iTrials; ++t) {
            trial(rng, sKinds[x / sCounts.size()], sCounts[x % sCounts.size()], sCells[x]);
          }
        }
      });
    }
  }
  std::printf(
      "\n| several messages of 20-200 bytes under one key | (a) repeating key of 4-64 bytes, each message a "
      "sample: exact / wrong / refused | ms a set | (b) keystream as long as the longest: plaintext "
      "announced | wrong among announced | ms a set |\n|---|---|---|---|---|---|\n");
  for (size_t x = 0; x < sCells.size(); ++x) {
    const cell& c = sCells[x];
    const double n = iTrials;
    std::printf("| %s, %zu messages | %s / %s / %s | %.1f | %s %% | %s %% | %.1f |\n", sKinds[x / sCounts.size()].sName,
                sCounts[x % sCounts.size()], percent(c.iExact, n).c_str(), percent(c.iWrong, n).c_str(),
                percent(c.iRefused, n).c_str(), c.dRepeatMs / n,
                percent(static_cast<double>(c.iAnnounced), static_cast<double>(c.iBytes)).c_str(),
                percent(static_cast<double>(c.iAnnouncedWrong), static_cast<double>(c.iAnnounced), 2).c_str(),
                c.dStreamMs / n);
  }
  // The keystream's recovery on 40 messages of 200 bytes of English, alone on one thread.
  if (!sEnglish.empty()) {
    rng_t rng(40200);
    std::vector<std::string> sCipher;
    const std::string sStream = randombytes(rng, 200);
    while (sCipher.size() < 40) {
      const std::string p = prose(rng, sEnglish);
      if (p.size() == 200 || sCipher.size() < 40) {
        std::string q = p;
        while (q.size() < 200) {
          q += prose(rng, sEnglish);
        }
        sCipher.push_back(xormessage(q.substr(0, 200), sStream));
      }
    }
    const auto t = std::chrono::steady_clock::now();
    const streamrecovery s = recoverstream(sCipher);
    const double ms = since(t);
    size_t iTrusted = 0;
    size_t iWrong = 0;
    for (size_t j = 0; j < 200; ++j) {
      iTrusted += s.bTrusted[j] ? 1 : 0;
      iWrong += s.bTrusted[j] && s.sKey[j] != sStream[j] ? 1 : 0;
    }
    std::printf("\nkeystream of 40 messages of 200 bytes of English: %.1f ms, %zu bytes trusted, %zu wrong\n", ms,
                iTrusted, iWrong);
  }
}
