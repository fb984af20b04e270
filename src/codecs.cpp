// The built-in decoders to UTF-8: UTF-16 and UTF-32 of either byte order,
// GBK, CP1252 and ISO-8859-1. Runs of ASCII are copied sixteen bytes at a
// time (eight where the machine has no SSE2); every other character goes
// through one rule per encoding. Each decoder stops at the first sequence
// glibc's converter refuses, at the same byte.
#include "codecs.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VOKRA_CODECS_SSE2 1
#endif

namespace vokra::detail {

namespace {

// Writes the UTF-8 form of c (at most U+10FFFF) and returns the end.
inline char *put_utf8(char *o, uint32_t c) noexcept {
    if (c < 0x80) {
        *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *o++ = static_cast<char>(0xC0 | c >> 6);
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = static_cast<char>(0xE0 | c >> 12);
        *o++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | c >> 18);
        *o++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *o++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return o;
}

// Copies the ASCII bytes at the start of [in, in + n) to out and returns
// their count. Whole blocks are stored before they are tested, so up to a
// block past the run may be written; out has room for n bytes.
inline size_t copy_ascii(const unsigned char *in, size_t n, char *out) noexcept {
    size_t i = 0;
#ifdef VOKRA_CODECS_SSE2
    while (n - i >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), v);
        auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (high != 0) return i + static_cast<size_t>(__builtin_ctz(high));
        i += 16;
    }
#else
    while (n - i >= 8) {
        uint64_t w;
        std::memcpy(&w, in + i, 8);
        std::memcpy(out + i, &w, 8);
        if ((w & 0x8080808080808080u) != 0) break;
        i += 8;
    }
#endif
    while (i < n && in[i] < 0x80) {
        out[i] = static_cast<char>(in[i]);
        ++i;
    }
    return i;
}

// One character from a byte of 0x80 or above: `in` at it, n bytes left (at
// least 1). Returns the bytes read, 0 for an illegal sequence, or -1 for
// one cut off by the end.
using HighRule = int (*)(const unsigned char *in, size_t n, char *&o);

int latin1_high(const unsigned char *in, size_t, char *&o) noexcept {
    o = put_utf8(o, in[0]);
    return 1;
}

int cp1252_high(const unsigned char *in, size_t, char *&o) noexcept {
    uint16_t c = kCp1252High[in[0] - 0x80];
    if (c == 0) return 0;
    o = put_utf8(o, c);
    return 1;
}

int gbk_high(const unsigned char *in, size_t n, char *&o) noexcept {
    uint16_t c = kGbkHigh[in[0] - 0x80];
    if (c == 0) return 0;
    if (c != kGbkLead) {
        o = put_utf8(o, c);
        return 1;
    }
    if (n < 2) return -1;
    unsigned t = in[1];
    if (t < kGbkFirstTrail || t > kGbkLastTrail) return 0;
    c = kGbkPairs[in[0] - kGbkFirstLead][t - kGbkFirstTrail];
    if (c == 0) return 0;
    o = put_utf8(o, c);
    return 2;
}

// The byte-oriented encodings: ASCII runs, then the encoding's rule for each
// byte above them.
template <HighRule high>
DecodeEnd decode_bytes(const unsigned char *in, size_t n, char *out) noexcept {
    size_t i = 0;
    char *o = out;
    while (i < n) {
        size_t run = copy_ascii(in + i, n - i, o);
        i += run;
        o += run;
        while (i < n && in[i] >= 0x80) {
            int used = high(in + i, n - i, o);
            if (used <= 0)
                return {used == 0 ? Stop::Illegal : Stop::Incomplete, i, static_cast<size_t>(o - out)};
            i += static_cast<size_t>(used);
        }
    }
    return {Stop::Done, n, static_cast<size_t>(o - out)};
}

template <bool kBig>
inline uint32_t unit16(const unsigned char *p) noexcept {
    return kBig ? uint32_t{p[0]} << 8 | p[1] : uint32_t{p[1]} << 8 | p[0];
}

// Copies the ASCII code units at the start of [in, in + n), n even, as
// bytes to out and returns the input bytes they took. Like copy_ascii it
// may write past the run; out has room for n / 2 bytes.
template <bool kBig>
inline size_t copy_ascii16(const unsigned char *in, size_t n, char *out) noexcept {
    size_t i = 0;
#ifdef VOKRA_CODECS_SSE2
    const __m128i keep = _mm_set1_epi16(kBig ? static_cast<short>(0x80FF) : static_cast<short>(0xFF80));
    while (n - i >= 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i + 16));
        __m128i bad = _mm_and_si128(_mm_or_si128(a, b), keep);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) != 0xFFFF) break;
        if (kBig) {
            a = _mm_srli_epi16(a, 8);
            b = _mm_srli_epi16(b, 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i / 2), _mm_packus_epi16(a, b));
        i += 32;
    }
#endif
    while (n - i >= 2 && unit16<kBig>(in + i) < 0x80) {
        out[i / 2] = static_cast<char>(unit16<kBig>(in + i));
        i += 2;
    }
    return i;
}

// UTF-16: a high surrogate must be followed by a low one; a lone low
// surrogate is illegal, as is a high one before anything else; a high one
// or a single byte at the end is cut off.
template <bool kBig>
DecodeEnd decode_utf16(const unsigned char *in, size_t n, char *out) noexcept {
    size_t i = 0;
    char *o = out;
    const size_t even = n & ~size_t{1};
    while (i < even) {
        size_t run = copy_ascii16<kBig>(in + i, even - i, o);
        i += run;
        o += run / 2;
        // The units up to the next ASCII one.
        while (i < even) {
            uint32_t u = unit16<kBig>(in + i);
            if (u < 0x80) break;
            if (u < 0xD800 || u > 0xDFFF) {
                o = put_utf8(o, u);
                i += 2;
                continue;
            }
            if (u > 0xDBFF) return {Stop::Illegal, i, static_cast<size_t>(o - out)};
            if (n - i < 4) return {Stop::Incomplete, i, static_cast<size_t>(o - out)};
            uint32_t low = unit16<kBig>(in + i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return {Stop::Illegal, i, static_cast<size_t>(o - out)};
            o = put_utf8(o, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
            i += 4;
        }
    }
    if (i < n) return {Stop::Incomplete, i, static_cast<size_t>(o - out)};
    return {Stop::Done, n, static_cast<size_t>(o - out)};
}

// UTF-32: surrogates and values above U+10FFFF are illegal; one to three
// bytes at the end are cut off.
template <bool kBig>
DecodeEnd decode_utf32(const unsigned char *in, size_t n, char *out) noexcept {
    size_t i = 0;
    char *o = out;
    for (; n - i >= 4; i += 4) {
        const unsigned char *p = in + i;
        uint32_t c = kBig ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
                          : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {Stop::Illegal, i, static_cast<size_t>(o - out)};
        o = put_utf8(o, c);
    }
    if (i < n) return {Stop::Incomplete, i, static_cast<size_t>(o - out)};
    return {Stop::Done, n, static_cast<size_t>(o - out)};
}

struct CodecRow {
    DecodeEnd (*decode)(const unsigned char *, size_t, char *) noexcept;
    // At most `per` UTF-8 bytes for every `unit` input bytes; a remainder
    // shorter than a unit writes nothing.
    size_t per;
    size_t unit;
};

// In the order of Codec.
constexpr CodecRow kCodecs[] = {
    {decode_utf16<false>, 3, 2},     // four bytes of a pair give four
    {decode_utf16<true>, 3, 2},
    {decode_utf32<false>, 4, 4},
    {decode_utf32<true>, 4, 4},
    {decode_bytes<gbk_high>, 3, 1},  // 0x80 alone is U+20AC
    {decode_bytes<cp1252_high>, 3, 1},
    {decode_bytes<latin1_high>, 2, 1},
};

}  // namespace

bool utf8_room(Codec codec, size_t length, size_t *room) noexcept {
    const CodecRow &row = kCodecs[static_cast<size_t>(codec)];
    size_t units = length / row.unit;
    if (units > SIZE_MAX / row.per) return false;
    *room = units * row.per;
    return true;
}

DecodeEnd decode(Codec codec, const unsigned char *in, size_t length, char *out) noexcept {
    return kCodecs[static_cast<size_t>(codec)].decode(in, length, out);
}

}  // namespace vokra::detail
