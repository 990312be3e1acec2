// x86 hex kernels. Each turns 16 or 32 bytes per step with no branch per
// byte: nibbles become digits by arithmetic (SSE2) or a 16-entry shuffle
// table (AVX2), and digits are validated by range tests folded into the same
// pass, so clean text never leaves the vector path.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "cipher/hexkernels.h"

namespace {

// Digits for 16 nibbles at once: '0' + v, plus 39 more for v above 9.
__m128i nibblestodigits(__m128i v) {
  const __m128i above = _mm_cmpgt_epi8(v, _mm_set1_epi8(9));
  return _mm_add_epi8(_mm_add_epi8(v, _mm_set1_epi8('0')), _mm_and_si128(above, _mm_set1_epi8('a' - '0' - 10)));
}

}  // namespace

size_t encodehexsse2(const unsigned char* in, size_t n, char* out) {
  const __m128i low = _mm_set1_epi8(0x0f);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i high = nibblestodigits(_mm_and_si128(_mm_srli_epi16(v, 4), low));
    const __m128i lowdigits = nibblestodigits(_mm_and_si128(v, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(high, lowdigits));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(high, lowdigits));
  }
  return 2 * i + encodehexportable(in + i, n - i, out + 2 * i);
}

size_t pairshexsse2(const char* in, size_t n, unsigned char* out) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    // Unsigned range tests: a byte is in [0, k] exactly when min(byte, k) == byte.
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i isdigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isletter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    const __m128i value =
        _mm_or_si128(_mm_and_si128(isdigit, digit), _mm_andnot_si128(isdigit, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    // Each 16-bit lane holds a pair: first digit low, second high.
    const __m128i joined =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0xff)), 4), _mm_srli_epi16(value, 8));
    const __m128i packed = _mm_packus_epi16(joined, joined);
    const auto iValid = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isdigit, isletter)));
    if (iValid == 0xffffU) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i / 2), packed);
      continue;
    }
    // Keep the clean pairs before the first fault; never write past them,
    // since out may overlap input not yet read.
    const auto iPairs = static_cast<size_t>(__builtin_ctz(~iValid)) / 2;
    alignas(16) unsigned char sPacked[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(sPacked), packed);
    std::memcpy(out + i / 2, sPacked, iPairs);
    return i / 2 + iPairs;
  }
  return i / 2 + pairshexportable(in + i, n - i, out + i / 2);
}

__attribute__((target("avx2"))) size_t encodehexavx2(const unsigned char* in, size_t n, char* out) {
  const __m256i digits =
      _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', '0', '1', '2',
                       '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f');
  const __m256i low = _mm256_set1_epi8(0x0f);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i high = _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(v, 4), low));
    const __m256i lowdigits = _mm256_shuffle_epi8(digits, _mm256_and_si256(v, low));
    // Unpacking works within 128-bit lanes; the permutes put the halves back in order.
    const __m256i first = _mm256_unpacklo_epi8(high, lowdigits);
    const __m256i second = _mm256_unpackhi_epi8(high, lowdigits);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32), _mm256_permute2x128_si256(first, second, 0x31));
  }
  return 2 * i + encodehexsse2(in + i, n - i, out + 2 * i);
}

__attribute__((target("avx2"))) size_t pairshexavx2(const char* in, size_t n, unsigned char* out) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i digit = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
    const __m256i isdigit = _mm256_cmpeq_epi8(_mm256_min_epu8(digit, _mm256_set1_epi8(9)), digit);
    const __m256i letter = _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
    const __m256i isletter = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
    const __m256i value = _mm256_blendv_epi8(_mm256_add_epi8(letter, _mm256_set1_epi8(10)), digit, isdigit);
    // first * 16 + second for every pair, in one multiply-add.
    const __m256i joined = _mm256_maddubs_epi16(value, _mm256_set1_epi16(0x0110));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(joined, joined), 0x08);
    const auto iValid = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(isdigit, isletter)));
    if (iValid == 0xffffffffU) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i / 2), _mm256_castsi256_si128(packed));
      continue;
    }
    const auto iPairs = static_cast<size_t>(__builtin_ctz(~iValid)) / 2;
    alignas(16) unsigned char sPacked[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(sPacked), _mm256_castsi256_si128(packed));
    std::memcpy(out + i / 2, sPacked, iPairs);
    return i / 2 + iPairs;
  }
  return i / 2 + pairshexsse2(in + i, n - i, out + i / 2);
}

#endif
