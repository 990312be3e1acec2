// The interchangeable hex kernels behind encodehex and decodehex.
#pragma once

#include <cstddef>
#include <vector>

// Writes the 2*n hex digits of in[0..n) to out; returns 2*n.
using encodekernel = size_t (*)(const unsigned char* in, size_t n, char* out);

// Converts the longest run of two-digit pairs at the start of in[0..n) and
// stops before the first pair that is not two hex digits; returns the bytes
// written, having consumed twice as many characters. out may trail in.
using pairskernel = size_t (*)(const char* in, size_t n, unsigned char* out);

struct hexkernel {
  const char* sName;
  encodekernel encode;
  pairskernel pairs;
};

// Returns every kernel this processor can run, the portable one first.
std::vector<hexkernel> hexkernels();

// Returns the fastest kernel this processor can run.
const hexkernel& besthexkernel();

size_t encodehexportable(const unsigned char* in, size_t n, char* out);
size_t pairshexportable(const char* in, size_t n, unsigned char* out);

#if defined(__x86_64__) || defined(__i386__)
size_t encodehexsse2(const unsigned char* in, size_t n, char* out);
size_t pairshexsse2(const char* in, size_t n, unsigned char* out);
size_t encodehexavx2(const unsigned char* in, size_t n, char* out);
size_t pairshexavx2(const char* in, size_t n, unsigned char* out);
#endif
