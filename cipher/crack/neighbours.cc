// Two neighbouring key bytes chosen together. A letter of two or three
// bytes (UTF-8's lead and continuations) read wrong in two of them is
// another letter: no change of one byte alone mends it, nor counts it as
// the rival it is.
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "cipher/crack/parallel.h"
#include "cipher/crack/parts.h"

namespace crack {
namespace {

constexpr size_t iNeighbourList = 16;  // values of the first byte tried with every value of the second

// What the pairs across one boundary cost, in eighths of a bit, the key
// bytes before and after it a and b.
uint64_t boundary(const bytemodel& m, const pairlist& p, unsigned a, unsigned b) {
  uint64_t e = 0;
  for (const auto& [iPair, iCount] : p) {
    e += uint64_t{iCount} * m.bigram[((iPair >> 8U) ^ a) * 256U + ((iPair & 0xffU) ^ b)];
  }
  return e;
}

struct joint {
  uint64_t iCost;
  unsigned a;
  unsigned b;
};

// Key bytes j and j+1 together, the others of sKey held: j's likeliest
// values by the boundary before it, each with every value of j+1, and the
// two as sKey has them. Costs are of the three boundaries they touch.
std::vector<joint> joints(const bytemodel& m, const std::vector<pairlist>& pairs, const std::string& sKey, size_t j) {
  const size_t L = sKey.size();
  const size_t i = (j + 1) % L;
  const auto k = [&](size_t c) { return static_cast<unsigned>(static_cast<unsigned char>(sKey[c % L])); };
  std::array<uint64_t, 256> left{};
  std::array<uint64_t, 256> right{};
  for (unsigned v = 0; v < 256; ++v) {
    left[v] = boundary(m, pairs[j], k(j + L - 1), v);
    right[v] = boundary(m, pairs[(i + 1) % L], v, k(i + 1));
  }
  std::array<unsigned, 256> order{};
  std::iota(order.begin(), order.end(), 0U);
  std::partial_sort(order.begin(), order.begin() + iNeighbourList, order.end(),
                    [&](unsigned x, unsigned y) { return left[x] < left[y]; });
  std::vector<unsigned> sFirst(order.begin(), order.begin() + iNeighbourList);
  if (std::find(sFirst.begin(), sFirst.end(), k(j)) == sFirst.end()) {
    sFirst.push_back(k(j));
  }
  std::vector<joint> v;
  v.reserve(sFirst.size() * 256);
  for (const unsigned a : sFirst) {
    for (unsigned b = 0; b < 256; ++b) {
      v.push_back({left[a] + boundary(m, pairs[i], a, b) + right[b], a, b});
    }
  }
  return v;
}

uint64_t costas(const std::vector<joint>& v, unsigned a, unsigned b) {
  for (const joint& x : v) {
    if (x.a == a && x.b == b) {
      return x.iCost;
    }
  }
  return UINT64_MAX;
}

bool weighed(const std::string& sKey, const std::vector<bool>& bHeld, size_t j) {
  return sKey.size() >= 3 && !bHeld[j] && !bHeld[(j + 1) % sKey.size()];
}

}  // namespace

void refinepairs(const bytemodel& m, const std::vector<pairlist>& pairs, std::string& sKey,
                 const std::vector<bool>& bHeld) {
  for (int iSweep = 0; iSweep < 4; ++iSweep) {
    bool bChanged = false;
    for (size_t j = 0; j < sKey.size(); ++j) {
      if (!weighed(sKey, bHeld, j)) {
        continue;
      }
      const size_t i = (j + 1) % sKey.size();
      const std::vector<joint> v = joints(m, pairs, sKey, j);
      const auto best =
          std::min_element(v.begin(), v.end(), [](const joint& x, const joint& y) { return x.iCost < y.iCost; });
      if (best->iCost < costas(v, static_cast<unsigned char>(sKey[j]), static_cast<unsigned char>(sKey[i]))) {
        sKey[j] = static_cast<char>(best->a);
        sKey[i] = static_cast<char>(best->b);
        bChanged = true;
      }
    }
    if (!bChanged) {
      return;
    }
    refine(m, pairs, sKey, bHeld);
  }
}

double neighbourrivals(const bytemodel& m, const std::vector<pairlist>& pairs, const std::string& sKey,
                       const std::vector<bool>& bHeld, std::vector<rival>& sRivals, double dParts) {
  std::vector<double> dColumns(sKey.size(), 0.0);
  std::vector<std::pair<double, joint>> sClosest(sKey.size(), {0.0, joint{0, 256, 256}});
  eachparallel(sKey.size(), [&](size_t j) {
    if (!weighed(sKey, bHeld, j)) {
      return;
    }
    const auto ka = static_cast<unsigned char>(sKey[j]);
    const auto kb = static_cast<unsigned char>(sKey[(j + 1) % sKey.size()]);
    const std::vector<joint> v = joints(m, pairs, sKey, j);
    const auto iWas = static_cast<double>(costas(v, ka, kb));
    for (const joint& x : v) {
      if (x.a != ka && x.b != kb) {  // one alone differing is a column's rival
        const double d = std::exp2(-std::max(0.0, static_cast<double>(x.iCost) - iWas) / (8 * dParts));
        dColumns[j] += d;
        sClosest[j] = d > sClosest[j].first ? std::pair{d, x} : sClosest[j];
      }
    }
  });
  double dSum = 0;
  for (const double d : dColumns) {
    dSum += d;  // in key order, so that the sum never depends on the threads
  }
  const auto iBest =
      static_cast<size_t>(std::max_element(sClosest.begin(), sClosest.end(),
                                           [](const auto& x, const auto& y) { return x.first < y.first; }) -
                          sClosest.begin());
  if (sClosest[iBest].second.a < 256) {
    const size_t i = (iBest + 1) % sKey.size();
    rival r{sKey, -std::log2(sClosest[iBest].first), ""};
    r.sKey[iBest] = static_cast<char>(sClosest[iBest].second.a);
    r.sKey[i] = static_cast<char>(sClosest[iBest].second.b);
    r.sHow = "the key with bytes " + std::to_string(iBest + 1) + " and " + std::to_string(i + 1) + " as " +
             hexbyte(sKey[iBest]) + hexbyte(sKey[i]) + " or as " + hexbyte(r.sKey[iBest]) + hexbyte(r.sKey[i]);
    sRivals.push_back(std::move(r));
  }
  return dSum;
}

}  // namespace crack
