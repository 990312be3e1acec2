// Repeating-key XOR kernels.
#pragma once

#include <cstddef>
#include <string>

// Returns the key repeated whole until it holds at least iLength + key length
// bytes, so that any block of up to iLength bytes starting at any key position
// finds its key bytes in one run. Throws std::invalid_argument for an empty key.
std::string expandkey(const std::string& sKey, size_t iLength);

// XORs data[0..n) in place with keystream[0..n).
void xorblock(unsigned char* data, size_t n, const unsigned char* keystream);

// XORs data[0..n) in place with the repeating key, starting at key position
// iKeyIndex; sStream is expandkey of that key, iKeyLength bytes long.
void xorrepeat(unsigned char* data, size_t n, const std::string& sStream, size_t iKeyLength, size_t iKeyIndex);
