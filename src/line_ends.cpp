// The line-end masks the line cursor walks, several 64-byte blocks a call:
// AVX2 where the machine has it (asked at run time), SSE2 on every other
// x86-64 machine, eight bytes a word elsewhere.
#include <cstddef>
#include <cstdint>

#include "lines.h"

#if defined(VOKRA_SCAN_SSE2) && defined(__x86_64__)
#include <immintrin.h>
#define VOKRA_LINE_ENDS_AVX2 1
#endif

namespace vokra::detail {

namespace {

#ifdef VOKRA_SCAN_SSE2
// Bit i: byte i of the block is <= 0x0D.
uint64_t block_mask_sse2(const char *block) noexcept {
    const __m128i top = _mm_set1_epi8(0x0D);
    const auto *in = reinterpret_cast<const __m128i *>(block);
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadu_si128(in + k);
        mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)))} << (16 * k);
    }
    return mask;
}
#else
// Bit i: byte i of the block is LF, CR or NUL.
uint64_t block_mask_words(const char *block) noexcept {
    uint64_t mask = 0;
    for (int k = 0; k < 8; ++k) mask |= uint64_t{line_end_bits8(load_le64(block + 8 * k))} << (8 * k);
    return mask;
}
#endif

#ifdef VOKRA_LINE_ENDS_AVX2
__attribute__((target("avx2"))) void masks_avx2(const char *text, size_t blocks, uint64_t *out) noexcept {
    const __m256i top = _mm256_set1_epi8(0x0D);
    for (size_t k = 0; k < blocks; ++k) {
        const auto *in = reinterpret_cast<const __m256i *>(text + 64 * k);
        __m256i lo = _mm256_loadu_si256(in), hi = _mm256_loadu_si256(in + 1);
        auto low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(lo, top), lo)));
        auto high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(hi, top), hi)));
        out[k] = uint64_t{low} | uint64_t{high} << 32;
    }
}
#endif

}  // namespace

void line_end_masks(const char *text, size_t blocks, uint64_t *out) noexcept {
#ifdef VOKRA_LINE_ENDS_AVX2
    if (__builtin_cpu_supports("avx2")) {
        masks_avx2(text, blocks, out);
        return;
    }
#endif
    for (size_t k = 0; k < blocks; ++k) {
#ifdef VOKRA_SCAN_SSE2
        out[k] = block_mask_sse2(text + 64 * k);
#else
        out[k] = block_mask_words(text + 64 * k);
#endif
    }
}

}  // namespace vokra::detail
