// Byte scans on the hot paths, sixteen bytes at a time where the machine has
// SSE2 (every x86-64), with a plain loop elsewhere and for the tails. Each
// scan reads only the bytes of its range.
#ifndef VOKRA_SCAN_H
#define VOKRA_SCAN_H

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VOKRA_SCAN_SSE2 1
#endif

namespace vokra::detail {

#ifdef VOKRA_SCAN_SSE2
// 0xFF in each byte of v that is at most `top` (unsigned), 0 elsewhere: the
// larger of the two is then `top`, which needs no copy of v.
inline __m128i bytes_at_most(__m128i v, __m128i top) noexcept { return _mm_cmpeq_epi8(_mm_max_epu8(v, top), top); }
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
#ifdef VOKRA_SCAN_SSE2
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    while (end - p > 0 && end - readable >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
        if (end - p < 16) mask &= ~((1u << (16 - (end - p))) - 1u);  // the bytes before p
        if (mask != 0) return end - 16 + (31 - __builtin_clz(mask));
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
#ifdef VOKRA_SCAN_SSE2
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i sep = _mm_set1_epi8(',');
    for (const char *stop = block_stop(p, end, readable); p < stop; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        uint32_t keep = end - p >= 16 ? 0xFFFFu : (1u << (end - p)) - 1u;
        auto q = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote))) & keep;
        auto c = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sep))) & keep;
        if ((q | c) != 0) {
            // Bit i of `inside`: the quotes at or before byte i, counted
            // modulo 2, plus the state carried in. A comma is never a quote,
            // so its own bit tells whether it lies inside.
            uint32_t inside = q;
            inside ^= inside << 1;
            inside ^= inside << 2;
            inside ^= inside << 4;
            inside ^= inside << 8;
            if (quoted) inside = ~inside;
            inside &= 0xFFFFu;
            uint32_t outside = c & ~inside & 0xFFFFu;
            if (outside != 0) comma = p + (31 - __builtin_clz(outside));
            quoted = (inside >> 15) != 0;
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
#ifdef VOKRA_SCAN_SSE2
    const __m128i vc = _mm_set1_epi8(c);
    for (; p < blocks; p += 16) {
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), vc)));
        if (mask != 0) {
            const char *at = p + __builtin_ctz(mask);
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
#ifdef VOKRA_SCAN_SSE2
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                   _mm_cmpeq_epi8(v, vc));
        int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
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
#ifdef VOKRA_SCAN_SSE2
    while (n - i >= 64) {
        const auto *in = reinterpret_cast<const __m128i *>(p + i);
        __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
        __m128i c = _mm_loadu_si128(in + 2), d = _mm_loadu_si128(in + 3);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
        if (copy != nullptr) {
            auto *out = reinterpret_cast<__m128i *>(copy + i);
            _mm_storeu_si128(out, a);
            _mm_storeu_si128(out + 1, b);
            _mm_storeu_si128(out + 2, c);
            _mm_storeu_si128(out + 3, d);
        }
        i += 64;
    }
    while (n - i >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        int high = _mm_movemask_epi8(v);
        // The whole block is stored: the bytes past the run lie inside the
        // range too and are written again by whoever copies them next.
        if (copy != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i *>(copy + i), v);
        if (high != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
        i += 16;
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
