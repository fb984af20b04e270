// The built-in decoders to UTF-8: UTF-16 and UTF-32 of either byte order,
// GBK, CP1252 and ISO-8859-1. Blocks of ASCII are copied sixteen bytes at a
// time (eight where the machine has no vectors); a block with other bytes
// goes through the encoding's rule, byte by byte or unit by unit. Each decoder
// stops at the first sequence glibc's converter refuses, at the same byte.
#include "codecs.h"

#include <bit>
#include <cstring>

#include "codec_tables.h"

// The agreement tests also build the decoders with VOKRA_NO_SIMD, to check
// the plain paths on any machine. The SSSE3 form is chosen at run time
// (cpu.h).
#include "scan.h"

namespace vokra::detail {

namespace {

// Room beyond the text for the stores past its end: the whole word of the
// last character (up to three bytes more), the sixteen bytes stored for the
// last eight bytes that a block expands (up to eight more).
constexpr size_t kSlack = 8;

// The bytes of the 16 at p that are 0x80 or above: with vectors the marks
// of scan.h (bit kMarkStep * k + kMarkStep - 1 for byte k: bit k on x86),
// without them bit k.
inline auto high_bits16(const unsigned char *p) noexcept {
#ifdef VOKRA_SCAN_VECTOR
    return marks(high_bytes(load16(p)));
#else
    unsigned bits = 0;
    for (int half = 0; half < 2; ++half) {
        uint64_t w;
        std::memcpy(&w, p + 8 * half, 8);
        if ((w & 0x8080808080808080u) == 0) continue;
        for (int k = 0; k < 8; ++k) bits |= static_cast<unsigned>(p[8 * half + k] >> 7) << (8 * half + k);
    }
    return bits;
#endif
}

inline void copy16(char *out, const unsigned char *in) noexcept { std::memcpy(out, in, 16); }

// A character's UTF-8 bytes packed in a word, first byte lowest, with their
// count in the top byte; 0 for none. Stored whole, then the count added.
constexpr uint32_t pack(uint32_t c) {
    if (c < 0x80) return c | 1u << 24;
    if (c < 0x800) return (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8 | 2u << 24;
    return (0xE0 | c >> 12) | (0x80 | (c >> 6 & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16 | 3u << 24;
}

inline char *put_packed(char *o, uint32_t packed) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(o, &packed, 4);  // the bytes in text order, then the count
    } else {
        for (uint32_t k = 0; k < 3; ++k) o[k] = static_cast<char>(packed >> (8 * k));
    }
    return o + (packed >> 24);
}

// Writes the UTF-8 form of c (at most U+10FFFF) and returns the end.
inline char *put_utf8(char *o, uint32_t c) noexcept {
    if (c < 0x10000) {
        uint32_t p = pack(c);
        for (uint32_t k = 0; k < p >> 24; ++k) o[k] = static_cast<char>(p >> (8 * k));
        return o + (p >> 24);
    }
    *o++ = static_cast<char>(0xF0 | c >> 18);
    *o++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *o++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
    return o;
}

struct ByteTable {
    uint32_t packed[256];  // the character of each byte, packed; 0 for none
};

// ASCII below 0x80; `high` gives the character of each byte from 0x80 on.
template <typename High>
constexpr ByteTable byte_table(High high) {
    ByteTable t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b < 0x80 ? b : high(b);
        t.packed[b] = b == 0 || c != 0 ? pack(c) : 0;
    }
    return t;
}

constexpr ByteTable kLatin1 = byte_table([](uint32_t b) { return b; });
constexpr ByteTable kCp1252 = byte_table([](uint32_t b) -> uint32_t { return kCp1252High[b - 0x80]; });

// One byte by the table; false where it has no character.
template <const ByteTable &kTable>
inline bool table_byte(unsigned char b, char *&o) noexcept {
    uint32_t packed = kTable.packed[b];
    if (packed == 0) return false;
    o = put_packed(o, packed);
    return true;
}

#ifdef VOKRA_DISPATCH
// The first byte from which on a table says what ISO-8859-1 says.
constexpr uint32_t latin1_from(const ByteTable &t) {
    uint32_t from = 256;
    while (from > 0x80 && t.packed[from - 1] == kLatin1.packed[from - 1]) --from;
    return from;
}

// For each mask of the high bytes among eight, the byte shuffle that keeps
// the lead byte of every one and the continuation byte of the high ones
// from their 16-bit pairs, and the length that leaves.
struct Expand {
    alignas(16) unsigned char shuffle[256][16];
    unsigned char length[256];
};

constexpr Expand make_expand() {
    Expand e{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned n = 0;
        for (unsigned k = 0; k < 8; ++k) {
            e.shuffle[m][n++] = static_cast<unsigned char>(2 * k);
            if ((m >> k & 1) != 0) e.shuffle[m][n++] = static_cast<unsigned char>(2 * k + 1);
        }
        e.length[m] = static_cast<unsigned char>(n);
        while (n < 16) e.shuffle[m][n++] = 0x80;  // zero
    }
    return e;
}

constexpr Expand kExpand = make_expand();

VOKRA_TARGET_BEGIN("ssse3")
// Eight bytes as 16-bit lanes, each ASCII or from 0x80 to 0xFF, to UTF-8 at o.
inline char *latin1_eight(__m128i lanes, unsigned high, char *o) noexcept {
    __m128i is_high = _mm_cmpgt_epi16(lanes, _mm_set1_epi16(0x7F));
    __m128i lead = _mm_or_si128(_mm_andnot_si128(is_high, lanes),
                                _mm_and_si128(is_high, _mm_or_si128(_mm_srli_epi16(lanes, 6), _mm_set1_epi16(0xC0))));
    __m128i cont = _mm_slli_epi16(_mm_and_si128(lanes, _mm_set1_epi16(0xBF)), 8);
    __m128i pairs = _mm_or_si128(lead, cont);
    __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i *>(kExpand.shuffle[high]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_shuffle_epi8(pairs, shuffle));
    return o + kExpand.length[high];
}

// A block of sixteen bytes whose high bytes all read as in ISO-8859-1,
// expanded eight bytes at a time; false for any other block. The stores
// stay within the room: sixteen bytes at most for eight.
template <const ByteTable &kTable>
bool expand_block(const unsigned char *in, unsigned high, char *&o) noexcept {
    constexpr uint32_t kFrom = latin1_from(kTable);
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
    // Signed bytes: those from 0x80 up to kFrom are less than it.
    if (kFrom != 0x80 && _mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(kFrom)))) != 0)
        return false;
    const __m128i zero = _mm_setzero_si128();
    o = latin1_eight(_mm_unpacklo_epi8(v, zero), high & 0xFF, o);
    o = latin1_eight(_mm_unpackhi_epi8(v, zero), high >> 8, o);
    return true;
}
VOKRA_TARGET_END
#endif

// The single-byte encodings: a byte, a table entry; blocks of ASCII
// copied whole, blocks like ISO-8859-1 expanded whole where the CPU can.
template <const ByteTable &kTable>
DecodeEnd decode_single(const unsigned char *in, size_t n, char *out) noexcept {
#ifdef VOKRA_DISPATCH
    const bool expand = cpu_has_ssse3();
#endif
    size_t i = 0;
    char *o = out;
    for (; n - i >= 16; i += 16) {
        auto high = high_bits16(in + i);
        if (high == 0) {
            copy16(o, in + i);
            o += 16;
            continue;
        }
#ifdef VOKRA_DISPATCH
        if (expand && expand_block<kTable>(in + i, high, o)) continue;
#endif
        for (size_t k = 0; k < 16; ++k)
            if (!table_byte<kTable>(in[i + k], o)) return {Stop::Illegal, i + k, static_cast<size_t>(o - out)};
    }
    for (; i < n; ++i)
        if (!table_byte<kTable>(in[i], o)) return {Stop::Illegal, i, static_cast<size_t>(o - out)};
    return {Stop::Done, n, static_cast<size_t>(o - out)};
}

// GBK from a byte of 0x80 or above: a single character (0x80), or a lead
// byte and a trail byte. Returns the bytes read, 0 for an illegal sequence,
// -1 for a lead byte at the end.
inline int gbk_character(const unsigned char *in, size_t n, char *&o) noexcept {
    uint16_t c = kGbkHigh[in[0] - 0x80];
    if (c == 0) return 0;
    if (c != kGbkLead) {
        o = put_packed(o, pack(c));
        return 1;
    }
    if (n < 2) return -1;
    unsigned t = in[1];
    if (t < kGbkFirstTrail || t > kGbkLastTrail) return 0;
    c = kGbkPairs[(in[0] - kGbkFirstLead) * kGbkRow + (t - kGbkFirstTrail)];
    if (c == 0) return 0;
    o = put_packed(o, pack(c));
    return 2;
}

// Runs of ASCII, then the characters up to the next ASCII byte.
DecodeEnd decode_gbk(const unsigned char *in, size_t n, char *out) noexcept {
    size_t i = 0;
    char *o = out;
    while (i < n) {
        size_t run = copy_ascii_prefix(in + i, n - i, reinterpret_cast<unsigned char *>(o));
        i += run;
        o += run;
        while (i < n && in[i] >= 0x80) {
            int used = gbk_character(in + i, n - i, o);
            if (used <= 0) return {used == 0 ? Stop::Illegal : Stop::Incomplete, i, static_cast<size_t>(o - out)};
            i += static_cast<size_t>(used);
        }
    }
    return {Stop::Done, n, static_cast<size_t>(o - out)};
}

template <bool kBig>
inline uint32_t unit16(const unsigned char *p) noexcept {
    return kBig ? uint32_t{p[0]} << 8 | p[1] : uint32_t{p[1]} << 8 | p[0];
}

// Whether the 16 units at p are all ASCII; then their bytes go to out.
template <bool kBig>
inline bool ascii_units16(const unsigned char *p, char *out) noexcept {
#if defined(VOKRA_SCAN_SSE2)
    const __m128i keep = _mm_set1_epi16(kBig ? static_cast<short>(0x80FF) : static_cast<short>(0xFF80));
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
    __m128i bad = _mm_and_si128(_mm_or_si128(a, b), keep);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) != 0xFFFF) return false;
    if (kBig) {
        a = _mm_srli_epi16(a, 8);
        b = _mm_srli_epi16(b, 8);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(a, b));
    return true;
#elif defined(VOKRA_SCAN_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The units as 16-bit lanes of the little-endian machine: the ASCII
    // byte is the low one of each lane, or with kBig the high one.
    uint16x8_t a = vreinterpretq_u16_u8(vld1q_u8(p));
    uint16x8_t b = vreinterpretq_u16_u8(vld1q_u8(p + 16));
    uint16x8_t bad = vandq_u16(vorrq_u16(a, b), vdupq_n_u16(kBig ? 0x80FF : 0xFF80));
    if (marks(vreinterpretq_u8_u16(vtstq_u16(bad, bad))) != 0) return false;
    uint8x8_t low = kBig ? vshrn_n_u16(a, 8) : vmovn_u16(a);
    uint8x8_t high = kBig ? vshrn_n_u16(b, 8) : vmovn_u16(b);
    vst1q_u8(reinterpret_cast<uint8_t *>(out), vcombine_u8(low, high));
    return true;
#else
    uint64_t any = 0;
    for (int k = 0; k < 4; ++k) {
        uint64_t w;
        std::memcpy(&w, p + 8 * k, 8);
        any |= w;
    }
    // A unit's high byte is the word's higher one when the orders agree.
    constexpr bool kSwapped = kBig != (std::endian::native == std::endian::big);
    if ((any & (kSwapped ? 0x80FF80FF80FF80FFu : 0xFF80FF80FF80FF80u)) != 0) return false;
    for (int k = 0; k < 16; ++k) out[k] = static_cast<char>(p[2 * k + (kBig ? 1 : 0)]);
    return true;
#endif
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
        if (even - i >= 32 && ascii_units16<kBig>(in + i, o)) {
            i += 32;
            o += 16;
            continue;
        }
        // The units of this block one by one; a pair may run past it.
        size_t stop = even - i >= 32 ? i + 32 : even;
        while (i < stop) {
            uint32_t u = unit16<kBig>(in + i);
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

// ---------------------------------------------------------------------------
// Room. The byte encodings count it exactly (GBK to a near bound) in one
// quick pass that also refuses a text holding a byte they never take, so
// that the buffer, which a result keeps, is what the text needs and not the
// most that any text of its size could. The UTF-16 and UTF-32 rooms are the
// most their units can write.
// ---------------------------------------------------------------------------

inline constexpr unsigned char kRefused = 0xFF;

// What each byte from 0x80 on adds to the room beyond its own one byte (or
// kRefused), and the range [regular_from, regular_to] of bytes that all add
// exactly one: the pass looks at the bytes outside it one by one.
struct ByteRule {
    unsigned char extra[128];
    unsigned regular_from;
    unsigned regular_to;
};

// The longest run of bytes adding one.
constexpr ByteRule with_regular_range(ByteRule rule) {
    unsigned best_from = 0x80, best_length = 0;
    for (unsigned from = 0x80; from < 256;) {
        unsigned to = from;
        while (to < 256 && rule.extra[to - 0x80] == 1) ++to;
        if (to - from > best_length) {
            best_from = from;
            best_length = to - from;
        }
        from = to + 1;
    }
    rule.regular_from = best_from;
    rule.regular_to = best_from + best_length - 1;
    return rule;
}

// A single-byte encoding: each byte writes its character.
constexpr ByteRule byte_rule(const ByteTable &t) {
    ByteRule rule{};
    for (uint32_t b = 0x80; b < 256; ++b)
        rule.extra[b - 0x80] = t.packed[b] == 0 ? kRefused : static_cast<unsigned char>((t.packed[b] >> 24) - 1);
    return with_regular_range(rule);
}

// GBK: a pair writes at most three bytes and each of its two bytes counts at
// least two when above ASCII (a lead byte always is), so a pair never writes
// more than its bytes count; a byte that is a character alone (0x80) counts
// what it writes. A byte never taken is neither a character nor a lead nor a
// trail byte. The count bounds every prefix of the text too, which the
// decoder's whole-block stores rely on. A byte counts at least what CP1252
// writes for it, too (and so what ISO-8859-1 writes): when the fallback
// chain's first step fails, its buffer serves the steps after it.
constexpr ByteRule gbk_rule(const ByteRule &cp1252) {
    ByteRule rule{};
    for (uint32_t b = 0x80; b < 256; ++b) {
        uint16_t c = kGbkHigh[b - 0x80];
        unsigned char &extra = rule.extra[b - 0x80];
        if (c == 0 && (b < kGbkFirstTrail || b > kGbkLastTrail)) {
            extra = kRefused;
            continue;
        }
        extra = c != 0 && c != kGbkLead && pack(c) >> 24 > 2 ? static_cast<unsigned char>((pack(c) >> 24) - 1) : 1;
        if (unsigned char other = cp1252.extra[b - 0x80]; other != kRefused && other > extra) extra = other;
    }
    return with_regular_range(rule);
}

constexpr ByteRule kLatin1Rule = byte_rule(kLatin1);
constexpr ByteRule kCp1252Rule = byte_rule(kCp1252);
constexpr ByteRule kGbkRule = gbk_rule(kCp1252Rule);
static_assert(kLatin1Rule.regular_from == 0x80 && kLatin1Rule.regular_to == 0xFF);

bool scaled_room(size_t units, size_t per_unit, size_t *room) noexcept {
    if (units > (SIZE_MAX - kSlack - 1) / per_unit) return false;
    *room = units * per_unit + kSlack;
    return true;
}

// Adds what the bytes of [in, in + n) above ASCII add to the room; false at
// a refused byte.
template <const ByteRule &kRule>
inline bool add_extra(const unsigned char *in, size_t n, uint64_t &extra) noexcept {
    for (size_t i = 0; i < n; ++i) {
        if (n - i >= 8) {  // eight ASCII bytes at once
            uint64_t w;
            std::memcpy(&w, in + i, 8);
            if ((w & 0x8080808080808080u) == 0) {
                i += 7;
                continue;
            }
        }
        if (in[i] < 0x80) continue;
        unsigned char e = kRule.extra[in[i] - 0x80];
        if (e == kRefused) return false;
        extra += e;
    }
    return true;
}

template <const ByteRule &kRule>
bool room_bytes(const unsigned char *in, size_t n, size_t *room) noexcept {
    uint64_t extra = 0;  // what the bytes above ASCII add beyond one each
    size_t i = 0;
#ifdef VOKRA_SCAN_VECTOR
    constexpr bool kAllRegular = kRule.regular_from == 0x80 && kRule.regular_to == 0xFF;
    const Bytes below = splat(static_cast<char>(kRule.regular_from - 1));
    const Bytes top = splat(static_cast<char>(kRule.regular_to));
    while (n - i >= 64) {
        // Each lane counts the high bytes of its four vectors for at most 63
        // blocks of 64 bytes, then the lanes are summed.
        size_t blocks = (n - i) / 64 < 63 ? (n - i) / 64 : 63;
        Bytes counts = splat(0);
        for (size_t k = 0; k < blocks; ++k, i += 64) {
            Bytes odd = splat(0);
            for (int q = 0; q < 4; ++q) {
                Bytes v = load16(in + i + 16 * q);
                Bytes high = high_mask(v);
                counts = minus(counts, high);
                if constexpr (!kAllRegular)
                    odd = either(odd, both(high, either(bytes_at_most(v, below), bytes_above(v, top))));
            }
            // The odd bytes again one by one, less the one counted.
            if (!kAllRegular && marks(odd) != 0) {
                for (size_t j = i; j < i + 64; ++j) {
                    unsigned b = in[j];
                    if (b < 0x80 || (b >= kRule.regular_from && b <= kRule.regular_to)) continue;
                    if (kRule.extra[b - 0x80] == kRefused) return false;
                    extra += kRule.extra[b - 0x80] - 1u;
                }
            }
        }
        extra += byte_sum(counts);
    }
#endif
    if (!add_extra<kRule>(in + i, n - i, extra)) return false;
    if (extra > SIZE_MAX - kSlack - 1 || n > SIZE_MAX - kSlack - 1 - extra) return false;
    *room = n + static_cast<size_t>(extra) + kSlack;
    return true;
}

// Two bytes write at most three, four (a pair) at most four.
bool room_utf16(const unsigned char *, size_t n, size_t *room) noexcept { return scaled_room(n / 2, 3, room); }

// Four bytes write at most four.
bool room_utf32(const unsigned char *, size_t n, size_t *room) noexcept { return scaled_room(n / 4, 4, room); }

struct CodecRow {
    DecodeEnd (*decode)(const unsigned char *, size_t, char *) noexcept;
    bool (*room)(const unsigned char *, size_t, size_t *) noexcept;
};

// In the order of Codec.
constexpr CodecRow kCodecs[] = {
    {decode_utf16<false>, room_utf16},
    {decode_utf16<true>, room_utf16},
    {decode_utf32<false>, room_utf32},
    {decode_utf32<true>, room_utf32},
    {decode_gbk, room_bytes<kGbkRule>},
    {decode_single<kCp1252>, room_bytes<kCp1252Rule>},
    {decode_single<kLatin1>, room_bytes<kLatin1Rule>},
};

}  // namespace

bool utf8_room(Codec codec, const unsigned char *in, size_t length, size_t *room) noexcept {
    return kCodecs[static_cast<size_t>(codec)].room(in, length, room);
}

size_t utf8_likely(Codec codec, size_t length, size_t room) noexcept {
    switch (codec) {
        case Codec::Cp1252:
        case Codec::Latin1:
            return room;  // exact
        case Codec::Gbk:
            // Chinese text: its pairs of high bytes write three bytes each,
            // half of the one more each byte of them counts.
            return length + (room - kSlack - length) / 2;
        case Codec::Utf16Le:
        case Codec::Utf16Be:
            return length / 2;
        case Codec::Utf32Le:
        case Codec::Utf32Be:
            return length / 4;
    }
    return 0;
}

DecodeEnd decode(Codec codec, const unsigned char *in, size_t length, char *out) noexcept {
    return kCodecs[static_cast<size_t>(codec)].decode(in, length, out);
}

}  // namespace vokra::detail
