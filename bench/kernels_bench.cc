// Throughput of the cipher core's transforms, in bytes of input per second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "cipher/cipher.h"
#include "cipher/hexkernels.h"
#include "cipher/xor.h"

namespace {

std::string randombytes(size_t n) {
  std::mt19937 generator(7);
  std::string s(n, '\0');
  for (char& c : s) {
    c = static_cast<char>(generator());
  }
  return s;
}

void xorbench(benchmark::State& state) {
  const std::string sMessage = randombytes(static_cast<size_t>(state.range(0)));
  const std::string sKey = randombytes(static_cast<size_t>(state.range(1)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(xormessage(sMessage, sKey));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(xorbench)->ArgsProduct({{64, 4096, 1 << 20}, {1, 11, 256}});

// The pipeline's inner step: one 128 KiB block in place, in cache.
void xorblockbench(benchmark::State& state) {
  std::string sBlock = randombytes(size_t{128} << 10);
  const std::string sStream = expandkey("0123456789a", sBlock.size());
  for (auto _ : state) {
    xorblock(reinterpret_cast<unsigned char*>(sBlock.data()), sBlock.size(),
             reinterpret_cast<const unsigned char*>(sStream.data()) + 3);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sBlock.size()));
}
BENCHMARK(xorblockbench);

void encodebench(benchmark::State& state) {
  const std::string sMessage = randombytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(hexify(sMessage, false));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(encodebench)->Arg(64)->Arg(4096)->Arg(1 << 20);

void decodebench(benchmark::State& state) {
  const std::string sText = hexify(randombytes(static_cast<size_t>(state.range(0)) / 2), false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(hexify(sText, true));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(decodebench)->Arg(64)->Arg(4096)->Arg(1 << 20);

// Text with a line end every 60 digits, as xxd -p writes it.
void decodelinesbench(benchmark::State& state) {
  const std::string sHex = hexify(randombytes(static_cast<size_t>(state.range(0)) / 2), false);
  std::string sText;
  for (size_t i = 0; i < sHex.size(); i += 60) {
    sText += sHex.substr(i, 60) + "\n";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(hexify(sText, true));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sText.size()));
}
BENCHMARK(decodelinesbench)->Arg(1 << 20);

// Each kernel on its own, 1 MiB in memory.
void kernelbench(benchmark::State& state, const hexkernel& kernel, bool bEncode) {
  const std::string sBytes = randombytes(1 << 20);
  std::string sText = hexify(sBytes, false);
  std::string sOut(sText.size(), '\0');
  for (auto _ : state) {
    if (bEncode) {
      kernel.encode(reinterpret_cast<const unsigned char*>(sBytes.data()), sBytes.size(),
                    sOut.data());
    } else {
      kernel.pairs(sText.data(), sText.size(), reinterpret_cast<unsigned char*>(sOut.data()));
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sBytes.size()));
}

const bool bRegistered = [] {
  for (const hexkernel& kernel : hexkernels()) {
    benchmark::RegisterBenchmark((std::string("encode/") + kernel.sName).c_str(), kernelbench,
                                 kernel, true);
    benchmark::RegisterBenchmark((std::string("decode/") + kernel.sName).c_str(), kernelbench,
                                 kernel, false);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
