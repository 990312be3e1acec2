#include <algorithm>
#include <cmath>
#include <numeric>

#include "cipher/crack/parallel.h"
#include "cipher/crack/parts.h"

namespace crack {
namespace {

// Coincidences are counted over at most this many bytes.
constexpr size_t iLengthBytes = size_t{64} << 10;

// Lengths up to this are all tried when the message allows them.
constexpr size_t iAllLengths = 48;

}  // namespace

// The lengths worth fitting: every one when there are few, else those whose
// coincidences, or whose multiples' coincidences, stand out, and their divisors.
std::vector<size_t> candidatelengths(const std::vector<sample>& sSamples, size_t iMax) {
  std::vector<size_t> sLengths;
  if (iMax <= iAllLengths) {
    for (size_t L = 1; L <= iMax; ++L) {
      sLengths.push_back(L);
    }
    return sLengths;
  }
  const std::vector<double> z = lengthscores(sSamples, iMax);
  std::vector<double> mean(iMax + 1, 0);
  for (size_t L = 1; L <= iMax; ++L) {
    double d = 0;
    size_t k = 0;
    for (size_t M = L; M <= iMax; M += L, ++k) {
      d += z[M];
    }
    mean[L] = d / static_cast<double>(k);
  }
  auto top = [&](const std::vector<double>& v, size_t iCount) {
    std::vector<size_t> order(iMax);
    std::iota(order.begin(), order.end(), size_t{1});
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(std::min(iCount, iMax)), order.end(),
                      [&](size_t a, size_t b) { return v[a] > v[b]; });
    order.resize(std::min(iCount, iMax));
    return order;
  };
  for (size_t L = 1; L <= 8; ++L) {
    sLengths.push_back(L);
  }
  for (const size_t L : top(mean, 8)) {
    sLengths.push_back(L);
  }
  const std::vector<size_t> byz = top(z, 6);
  for (size_t i = 0; i < byz.size(); ++i) {
    sLengths.push_back(byz[i]);
    for (size_t d = 2; i < 3 && d < byz[i]; ++d) {
      if (byz[i] % d == 0) {
        sLengths.push_back(byz[i] / d);
      }
    }
  }
  const double dBestMean = *std::max_element(mean.begin() + 1, mean.end());
  for (size_t L = 1; L <= iMax; ++L) {
    if (mean[L] >= 0.8 * dBestMean) {
      sLengths.push_back(L);  // the true period: its multiples tie with it
      break;
    }
  }
  std::sort(sLengths.begin(), sLengths.end());
  sLengths.erase(std::unique(sLengths.begin(), sLengths.end()), sLengths.end());
  return sLengths;
}

// How well a length's best keys may fit, cheaply: each key byte the best
// byte by byte, under the best model, its bytes paid for.
double quickscore(const work& w, size_t L) {
  // Column by column, so that lengths scored at once hold little memory.
  const std::vector<table> wh = columns(w.scored, L);
  const auto& wu = unigramtransforms();
  std::array<double, iModels> d{};
  for (size_t j = 0; j < L; ++j) {
    for (size_t m = 0; m < iModels; ++m) {
      const table u = xorcorrelation(wh[j], wu[m]);
      d[m] += *std::max_element(u.begin(), u.end());
    }
  }
  return *std::max_element(d.begin(), d.end()) - dKeyByte * static_cast<double>(L);
}

// The lengths to fit in full: the best four by their quick score, the gcd
// of the best two (a key and its multiple tie), and a one-byte key.
std::vector<size_t> keptlengths(const work& w, const std::vector<sample>& sSamples, size_t iMax) {
  const std::vector<size_t> sLengths = candidatelengths(sSamples, iMax);
  std::vector<std::pair<double, size_t>> sQuick;
  sQuick.reserve(sLengths.size());
  sQuick.resize(sLengths.size());
  eachlength(sLengths, [&](size_t i) { sQuick[i] = {quickscore(w, sLengths[i]), sLengths[i]}; });
  std::sort(sQuick.begin(), sQuick.end(), std::greater<>());
  std::vector<size_t> sKept{1};
  for (size_t i = 0; i < sQuick.size() && i < 4; ++i) {
    sKept.push_back(sQuick[i].second);
  }
  if (sQuick.size() >= 2) {
    sKept.push_back(std::gcd(sQuick[0].second, sQuick[1].second));
  }
  std::sort(sKept.begin(), sKept.end());
  sKept.erase(std::unique(sKept.begin(), sKept.end()), sKept.end());
  return sKept;
}

}  // namespace crack

std::vector<double> lengthscores(const std::vector<sample>& sSamples, size_t iMax) {
  // The bytes coincidences are counted over, and their own coincidence rate.
  std::vector<const std::string*> sUsed;
  size_t n = 0;
  std::array<uint64_t, 256> h{};
  for (const sample& s : sSamples) {
    if (n >= crack::iLengthBytes) {
      break;
    }
    sUsed.push_back(&s.sBytes);
    const size_t iTake = std::min(s.sBytes.size(), crack::iLengthBytes - n);
    for (size_t i = 0; i < iTake; ++i) {
      ++h[static_cast<unsigned char>(s.sBytes[i])];
    }
    n += iTake;
  }
  double p0 = 0;
  for (const uint64_t c : h) {
    p0 += (static_cast<double>(c) / static_cast<double>(std::max<size_t>(n, 1))) *
          (static_cast<double>(c) / static_cast<double>(std::max<size_t>(n, 1)));
  }
  p0 = std::clamp(p0, 1.0 / 256, 0.999);
  std::vector<double> z(iMax + 1, 0);
  for (size_t L = 1; L <= iMax; ++L) {
    uint64_t iPairs = 0;
    uint64_t iSame = 0;
    size_t iLeft = crack::iLengthBytes;
    for (const std::string* s : sUsed) {
      const size_t iTake = std::min(s->size(), iLeft);
      iLeft -= iTake;
      if (iTake <= L) {
        continue;
      }
      const auto* c = reinterpret_cast<const unsigned char*>(s->data());
      uint64_t iCount = 0;
      for (size_t i = 0; i + L < iTake; ++i) {
        iCount += static_cast<uint64_t>(c[i] == c[i + L]);
      }
      iSame += iCount;
      iPairs += iTake - L;
    }
    if (iPairs == 0) {
      break;
    }
    const double dPairs = static_cast<double>(iPairs);
    z[L] = (static_cast<double>(iSame) - dPairs * p0) / std::sqrt(dPairs * p0 * (1 - p0));
  }
  return z;
}
