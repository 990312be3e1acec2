// Hex text kernels: two digits per byte, most significant first, streamed
// block by block so that memory does not grow with the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// What the decoder carries from one block of hex text to the next.
struct hexcarry {
  uint64_t iOffset = 0;       // bytes of text consumed by earlier blocks
  int iHigh = -1;             // value of a first digit still awaiting its pair, or -1
  uint64_t iSplitOffset = 0;  // offset of the first white space after iHigh
  bool bSplit = false;        // white space has followed iHigh
};

// A fault in hex text: what it is, and how many bytes of the block had been
// decoded before it, which are good.
struct hexfault : std::invalid_argument {
  hexfault(const std::string& sWhat, size_t iGood) : std::invalid_argument(sWhat), iWritten(iGood) {}
  size_t iWritten;
};

// Writes the 2*n lower-case hex digits of in[0..n) to out; returns 2*n.
size_t encodehex(const unsigned char* in, size_t n, char* out);

// Decodes the next n bytes of hex text; out may be the same buffer as in.
// Returns the number of bytes written to out, at most (n + 1) / 2.
// Throws hexfault naming the offset and the byte of the first fault, and
// counting the bytes written to out before it.
size_t decodehex(hexcarry& carry, const char* in, size_t n, unsigned char* out);

// Ends the text; throws std::invalid_argument when a digit is left unpaired.
void finishhex(const hexcarry& carry);

// decodehex with a chosen kernel for the runs of digit pairs (see hexkernels.h).
size_t decodehexwith(size_t (*pairs)(const char*, size_t, unsigned char*), hexcarry& carry, const char* in, size_t n,
                     unsigned char* out);
