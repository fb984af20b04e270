// Byte scans on the hot paths, sixteen bytes at a time where the machine has
// vectors (SSE2 on every x86-64, NEON on aarch64 and on ARMv7 builds with
// NEON), with a plain loop elsewhere and for the tails. Each scan reads only
// the bytes of its range. A build with VOKRA_NO_SIMD (the CMake option
// VOKRA_SIMD=OFF) takes the plain loops on any machine (cpu.h).
#ifndef VOKRA_SCAN_H
#define VOKRA_SCAN_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu.h"

namespace vokra::detail {

#ifdef VOKRA_SCAN_VECTOR
// Sixteen bytes to a vector and the few operations the scans need, once for
// each kind of machine; the scans are written once over them. A compare
// gives 0xFF in each byte where it holds. `marks` turns its answer into a
// bit field in byte order, kMarkStep bits a byte, of which only the top one
// (bit kMarkStep * k + kMarkStep - 1 for byte k) may be set: the byte mask
// on x86, the narrowing shift of the 16-bit lanes by four on ARM, which has
// no byte mask instruction.
#ifdef VOKRA_SCAN_SSE2
using Bytes = __m128i;
using Marks = uint32_t;
inline constexpr unsigned kMarkStep = 1;
inline constexpr Marks kAllMarks = 0xFFFFu;

inline Bytes load16(const void *p) noexcept { return _mm_loadu_si128(static_cast<const __m128i *>(p)); }
inline void store16(void *p, Bytes v) noexcept { _mm_storeu_si128(static_cast<__m128i *>(p), v); }
inline Bytes splat(char c) noexcept { return _mm_set1_epi8(c); }
inline Bytes equal(Bytes a, Bytes b) noexcept { return _mm_cmpeq_epi8(a, b); }
inline Bytes either(Bytes a, Bytes b) noexcept { return _mm_or_si128(a, b); }
inline Bytes minus(Bytes a, Bytes b) noexcept { return _mm_sub_epi8(a, b); }
// 0xFF in each byte of v that is at most `top` (unsigned), 0 elsewhere: the
// larger of the two is then `top`, which needs no copy of v.
inline Bytes bytes_at_most(Bytes v, Bytes top) noexcept { return _mm_cmpeq_epi8(_mm_max_epu8(v, top), top); }
// Nonzero top bits where a byte of v is 0x80 or above: v itself.
inline Bytes high_bytes(Bytes v) noexcept { return v; }
inline Marks marks(Bytes hit) noexcept { return static_cast<uint32_t>(_mm_movemask_epi8(hit)); }
inline Bytes both(Bytes a, Bytes b) noexcept { return _mm_and_si128(a, b); }
// 0xFF in each byte of v that is 0x80 or above (a signed compare with 0).
inline Bytes high_mask(Bytes v) noexcept { return _mm_cmplt_epi8(v, _mm_setzero_si128()); }
// 0xFF in each byte of v above `top` (unsigned).
inline Bytes bytes_above(Bytes v, Bytes top) noexcept {
    return _mm_xor_si128(bytes_at_most(v, top), _mm_set1_epi8(static_cast<char>(0xFF)));
}
// The sum of the sixteen bytes.
inline uint32_t byte_sum(Bytes v) noexcept {
    __m128i sums = _mm_sad_epu8(v, _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums)) + static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// One bit a byte for the 64 bytes of four vectors, in byte order, from the
// top bit of each byte.
inline uint64_t top_bits64(Bytes a, Bytes b, Bytes c, Bytes d) noexcept {
    return uint64_t{marks(a) | marks(b) << 16} | uint64_t{marks(c) | marks(d) << 16} << 32;
}

// The same for the bytes of the four vectors at most kTop (unsigned). Below
// 0x80 one saturating add a vector does it: it takes every larger byte to
// 0x80 or above, and the smaller ones stay below.
template <unsigned char kTop>
inline uint64_t at_most64(const Bytes (&v)[4]) noexcept {
    if constexpr (kTop < 0x80) {
        const Bytes lift = _mm_set1_epi8(static_cast<char>(0x7F - kTop));
        return ~top_bits64(_mm_adds_epu8(v[0], lift), _mm_adds_epu8(v[1], lift), _mm_adds_epu8(v[2], lift),
                           _mm_adds_epu8(v[3], lift));
    } else {
        const Bytes top = _mm_set1_epi8(static_cast<char>(kTop));
        return top_bits64(bytes_at_most(v[0], top), bytes_at_most(v[1], top), bytes_at_most(v[2], top),
                          bytes_at_most(v[3], top));
    }
}
#else
using Bytes = uint8x16_t;
using Marks = uint64_t;
inline constexpr unsigned kMarkStep = 4;
inline constexpr Marks kAllMarks = ~uint64_t{0};

inline Bytes load16(const void *p) noexcept { return vld1q_u8(static_cast<const uint8_t *>(p)); }
inline void store16(void *p, Bytes v) noexcept { vst1q_u8(static_cast<uint8_t *>(p), v); }
inline Bytes splat(char c) noexcept { return vdupq_n_u8(static_cast<uint8_t>(c)); }
inline Bytes equal(Bytes a, Bytes b) noexcept { return vceqq_u8(a, b); }
inline Bytes either(Bytes a, Bytes b) noexcept { return vorrq_u8(a, b); }
inline Bytes minus(Bytes a, Bytes b) noexcept { return vsubq_u8(a, b); }
inline Bytes bytes_at_most(Bytes v, Bytes top) noexcept { return vcleq_u8(v, top); }
inline Bytes high_bytes(Bytes v) noexcept { return vtstq_u8(v, vdupq_n_u8(0x80)); }
inline Bytes both(Bytes a, Bytes b) noexcept { return vandq_u8(a, b); }
inline Bytes high_mask(Bytes v) noexcept { return high_bytes(v); }
inline Bytes bytes_above(Bytes v, Bytes top) noexcept { return vcgtq_u8(v, top); }
inline uint32_t byte_sum(Bytes v) noexcept {
#if defined(__aarch64__)
    return vaddlvq_u8(v);
#else
    uint64x2_t sums = vpaddlq_u32(vpaddlq_u16(vpaddlq_u8(v)));
    return static_cast<uint32_t>(vgetq_lane_u64(sums, 0) + vgetq_lane_u64(sums, 1));
#endif
}
inline Marks marks(Bytes hit) noexcept {
    uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(hit), 4);
    return vget_lane_u64(vreinterpret_u64_u8(nibbles), 0) & UINT64_C(0x8888888888888888);
}

// The sums of neighbouring bytes, those of a and then those of b.
inline Bytes pair_sums(Bytes a, Bytes b) noexcept {
#if defined(__aarch64__)
    return vpaddq_u8(a, b);
#else
    return vcombine_u8(vpadd_u8(vget_low_u8(a), vget_high_u8(a)), vpadd_u8(vget_low_u8(b), vget_high_u8(b)));
#endif
}

// One bit a byte for the 64 bytes of four compare answers, in byte order:
// each byte keeps its bit of eight, and three rounds of pairwise sums
// gather eight bytes into one.
inline uint64_t compare_bits64(Bytes a, Bytes b, Bytes c, Bytes d) noexcept {
    static constexpr uint8_t kWeights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const Bytes w = vld1q_u8(kWeights);
    Bytes s = pair_sums(pair_sums(vandq_u8(a, w), vandq_u8(b, w)), pair_sums(vandq_u8(c, w), vandq_u8(d, w)));
    s = pair_sums(s, s);
    return vgetq_lane_u64(vreinterpretq_u64_u8(s), 0);
}

inline uint64_t top_bits64(Bytes a, Bytes b, Bytes c, Bytes d) noexcept {
    return compare_bits64(high_bytes(a), high_bytes(b), high_bytes(c), high_bytes(d));
}

template <unsigned char kTop>
inline uint64_t at_most64(const Bytes (&v)[4]) noexcept {
    const Bytes top = vdupq_n_u8(kTop);
    return compare_bits64(vcleq_u8(v[0], top), vcleq_u8(v[1], top), vcleq_u8(v[2], top), vcleq_u8(v[3], top));
}
#endif

// The four vectors of the 64 bytes at p.
inline void load64(const void *p, Bytes (&v)[4]) noexcept {
    const auto *b = static_cast<const unsigned char *>(p);
    for (int k = 0; k < 4; ++k) v[k] = load16(b + 16 * k);
}

// The marks of the first n bytes (n at most 16), and the first and the last
// byte a nonzero field marks.
inline Marks first_marks(size_t n) noexcept {
    return n >= 16 ? kAllMarks : (Marks{1} << (n * kMarkStep)) - 1u;
}
inline unsigned first_marked(Marks m) noexcept { return static_cast<unsigned>(std::countr_zero(m)) / kMarkStep; }
inline unsigned last_marked(Marks m) noexcept { return static_cast<unsigned>(std::bit_width(m) - 1) / kMarkStep; }
#endif

// Forward scans of [p, end) that may load bytes up to `readable` (at least
// end): whole 16-byte blocks start before this bound, one test a block. A
// scan that starts later in the same range has the same bound.
inline const char *block_stop(const char *p, const char *end, const char *readable) noexcept {
    if (readable - p < 16) return p;
    const char *last_start = readable - 15;
    return end < last_start ? end : last_start;
}

// The last byte of [p, end) that is a or b, or null. Bytes from `readable`
// (at most p) on may be loaded, so that a short range is one block too;
// nothing before p counts.
inline const char *find_last_of2(const char *p, const char *end, const char *readable, char a, char b) noexcept {
#ifdef VOKRA_SCAN_VECTOR
    const Bytes va = splat(a);
    const Bytes vb = splat(b);
    while (end - p > 0 && end - readable >= 16) {
        Bytes v = load16(end - 16);
        Marks mask = marks(either(equal(v, va), equal(v, vb)));
        if (end - p < 16) mask &= ~first_marks(static_cast<size_t>(16 - (end - p)));  // the bytes before p
        if (mask != 0) return end - 16 + last_marked(mask);
        end -= 16;
    }
#else
    (void)readable;
#endif
    while (end > p) {
        --end;
        if (*end == a || *end == b) return end;
    }
    return nullptr;
}

// The last ',' in [p, end) that lies outside double quotes, where an
// inside-quotes flag switches at every '"' from p on; null when there is none.
// Bytes up to `readable` (at least end) may be loaded, so that a short tail
// is one more block instead of a byte loop; nothing past end counts.
inline const char *last_comma_outside_quotes(const char *p, const char *end, const char *readable) noexcept {
    const char *comma = nullptr;
    bool quoted = false;
#ifdef VOKRA_SCAN_VECTOR
    const Bytes quote = splat('"');
    const Bytes sep = splat(',');
    for (const char *stop = block_stop(p, end, readable); p < stop; p += 16) {
        Bytes v = load16(p);
        Marks keep = first_marks(static_cast<size_t>(end - p));
        Marks q = marks(equal(v, quote)) & keep;
        Marks c = marks(equal(v, sep)) & keep;
        if ((q | c) != 0) {
            // The mark of byte i in `inside`: the quotes at or before byte
            // i, counted modulo 2, plus the state carried in. A comma is
            // never a quote, so its own mark tells whether it lies inside.
            Marks inside = q;
            for (unsigned shift = kMarkStep; shift < 16 * kMarkStep; shift *= 2) inside ^= inside << shift;
            if (quoted) inside = ~inside;
            inside &= kAllMarks;
            Marks outside = c & ~inside & kAllMarks;
            if (outside != 0) comma = p + last_marked(outside);
            quoted = (inside >> (16 * kMarkStep - 1)) != 0;
        }
    }
#else
    (void)readable;
#endif
    for (; p < end; ++p) {
        if (*p == '"') quoted = !quoted;
        else if (*p == ',' && !quoted) comma = p;
    }
    return comma;
}

// The first ',' in [p, end) that lies outside double quotes (quotes counted
// from p on, as above); null when there is none.
inline const char *first_comma_outside_quotes(const char *p, const char *end) noexcept {
    bool quoted = false;
    for (; p < end; ++p) {
        if (*p == '"') quoted = !quoted;
        else if (*p == ',' && !quoted) return p;
    }
    return nullptr;
}

// The first byte c in [p, end), or null; for the short runs inside a line,
// where a library call costs more than the search. Whole blocks are loaded
// from the ones that start before `blocks` (see block_stop); nothing past
// end counts.
inline const char *find_byte_in_blocks(const char *p, const char *end, const char *blocks, char c) noexcept {
#ifdef VOKRA_SCAN_VECTOR
    const Bytes vc = splat(c);
    for (; p < blocks; p += 16) {
        if (Marks mask = marks(equal(load16(p), vc)); mask != 0) {
            const char *at = p + first_marked(mask);
            return at < end ? at : nullptr;
        }
    }
#else
    (void)blocks;
#endif
    for (; p < end; ++p)
        if (*p == c) return p;
    return nullptr;
}

// The same, loading whole blocks while they lie before `readable` (at least
// end).
inline const char *find_byte(const char *p, const char *end, const char *readable, char c) noexcept {
    return find_byte_in_blocks(p, end, block_stop(p, end, readable), c);
}

// The same within [p, end) alone.
inline const char *find_byte(const char *p, const char *end, char c) noexcept { return find_byte(p, end, end, c); }

// The first byte of [p, end) that is a, b or c, or end when there is none.
inline char *find_first_of3(char *p, char *end, char a, char b, char c) noexcept {
#ifdef VOKRA_SCAN_VECTOR
    const Bytes va = splat(a);
    const Bytes vb = splat(b);
    const Bytes vc = splat(c);
    for (; end - p >= 16; p += 16) {
        Bytes v = load16(p);
        Marks mask = marks(either(either(equal(v, va), equal(v, vb)), equal(v, vc)));
        if (mask != 0) return p + first_marked(mask);
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b || *p == c) return p;
    return end;
}

// Length of the run of ASCII bytes (below 0x80) at the start of [p, p + n);
// with `copy`, those bytes are also copied there in the same pass (loaded
// once, tested and stored sixty-four at a time).
inline size_t copy_ascii_prefix(const unsigned char *p, size_t n, unsigned char *copy) noexcept {
    size_t i = 0;
#ifdef VOKRA_SCAN_VECTOR
    while (n - i >= 64) {
        Bytes v[4];
        load64(p + i, v);
        if (marks(high_bytes(either(either(v[0], v[1]), either(v[2], v[3])))) != 0) break;
        if (copy != nullptr)
            for (int k = 0; k < 4; ++k) store16(copy + i + 16 * k, v[k]);
        i += 64;
    }
    while (n - i >= 16) {
        Bytes v = load16(p + i);
        Marks high = marks(high_bytes(v));
        // The whole block is stored: the bytes past the run lie inside the
        // range too and are written again by whoever copies them next.
        if (copy != nullptr) store16(copy + i, v);
        if (high != 0) return i + first_marked(high);
        i += 16;
    }
#else
    for (; n - i >= 8; i += 8) {  // eight bytes a word
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w & UINT64_C(0x8080808080808080)) != 0) break;
        if (copy != nullptr) std::memcpy(copy + i, &w, 8);
    }
#endif
    for (; i < n && p[i] < 0x80; ++i)
        if (copy != nullptr) copy[i] = p[i];
    return i;
}

// Length of the run of ASCII bytes (below 0x80) at the start of [p, p + n).
inline size_t ascii_prefix(const unsigned char *p, size_t n) noexcept { return copy_ascii_prefix(p, n, nullptr); }

}  // namespace vokra::detail

#endif  // VOKRA_SCAN_H
