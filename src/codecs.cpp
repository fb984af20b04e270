// The built-in decoders to UTF-8: UTF-16 and UTF-32 of either byte order,
// CP1252 and ISO-8859-1, the other single-byte code pages of the generated
// tables, and the multi-byte encodings: GBK, GB18030, CP932, EUC-JP, CP949,
// EUC-KR and Big5. Blocks of ASCII are copied sixteen bytes at a
// time (eight where the machine has no vectors); a block with other bytes
// goes through the encoding's rule, byte by byte or unit by unit. Each decoder
// stops at the first sequence glibc's converter refuses, at the same byte.
#include "codecs.h"

#include <bit>
#include <iterator>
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

// The single-byte code pages of the generated tables: a byte, a table
// entry, computed as it goes (one decoder for all of them); blocks of ASCII
// copied whole where the page keeps ASCII below 0x80.
struct Page {
    const uint16_t *high;  // kPageHigh's row
    const uint16_t *low;   // the low half where it is not ASCII, else null
};

constexpr size_t kFirstPage = static_cast<size_t>(Codec::Cp1250);
static_assert(static_cast<size_t>(Codec::Viscii) - kFirstPage + 1 == kPageCount);

inline bool is_page(Codec codec) noexcept {
    return static_cast<size_t>(codec) >= kFirstPage && static_cast<size_t>(codec) < kFirstPage + kPageCount;
}

Page page_of(Codec codec) noexcept {
    size_t index = static_cast<size_t>(codec) - kFirstPage;
    Page page{kPageHigh[index], nullptr};
    for (const PageLow &row : kPageLows)
        if (row.page == index) page.low = row.low;
    return page;
}

// The character of byte b; 0 where it has none (and for NUL).
inline uint32_t page_character(const Page &page, unsigned char b) noexcept {
    if (b >= 0x80) return page.high[b - 0x80];
    return page.low != nullptr ? page.low[b] : b;
}

DecodeEnd decode_page(const Page &page, const unsigned char *in, size_t n, char *out) noexcept {
    size_t i = 0;
    char *o = out;
    for (; i < n; ++i) {
        if (page.low == nullptr && n - i >= 16 && (i & 15) == 0 && high_bits16(in + i) == 0) {
            copy16(o, in + i);
            o += 16;
            i += 15;
            continue;
        }
        uint32_t c = page_character(page, in[i]);
        if (c == 0 && in[i] != 0) return {Stop::Illegal, i, static_cast<size_t>(o - out)};
        o = put_packed(o, pack(c));
    }
    return {Stop::Done, n, static_cast<size_t>(o - out)};
}

// The multi-byte encodings of the generated tables: a byte alone, a lead
// byte and a trail byte, and after some pairs a third byte (EUC-JP's JIS X
// 0212 after 0x8F) or two more (GB18030's four-byte form).
struct Level {
    const uint8_t *rows;  // the row of each key byte from 0x80 on, 0xFF for none
    unsigned first, last;  // the bytes after a key that the rows hold
    const uint16_t *pairs;
    size_t pairs_count;         // 0 for no such level
    const uint32_t (*wide)[2];  // the characters beyond the BMP (kWide)
    size_t wide_count;
};

struct MultiTable {
    const uint16_t *high;
    Level pair;
    Level third;                // empty for none
    const uint32_t (*four)[3];  // GB18030's ranges
    size_t four_count;          // 0 for none
};

template <size_t P, size_t N>
constexpr Level level(const uint8_t *rows, unsigned first, unsigned last, const uint16_t (&pairs)[P],
                      const uint32_t (&wide)[N][2]) {
    return {rows, first, last, pairs, P, wide, N};
}
template <size_t P>
constexpr Level level(const uint8_t *rows, unsigned first, unsigned last, const uint16_t (&pairs)[P]) {
    return {rows, first, last, pairs, P, nullptr, 0};
}

constexpr MultiTable kGbkTable{kGbkHigh, level(kGbkRows, kGbkFirst, kGbkLast, kGbkPairs), {}, nullptr, 0};
constexpr MultiTable kCp932Table{kCp932High, level(kCp932Rows, kCp932First, kCp932Last, kCp932Pairs), {}, nullptr, 0};
constexpr MultiTable kEucJpTable{kEucJpHigh, level(kEucJpRows, kEucJpFirst, kEucJpLast, kEucJpPairs),
                                 level(kEucJpThirdRows, kEucJpThirdFirst, kEucJpThirdLast, kEucJpThirdPairs), nullptr,
                                 0};
constexpr MultiTable kCp949Table{kCp949High, level(kCp949Rows, kCp949First, kCp949Last, kCp949Pairs, kCp949Wide), {}, nullptr, 0};
constexpr MultiTable kEucKrTable{kEucKrHigh, level(kEucKrRows, kEucKrFirst, kEucKrLast, kEucKrPairs), {}, nullptr, 0};
constexpr MultiTable kBig5Table{kBig5High, level(kBig5Rows, kBig5First, kBig5Last, kBig5Pairs), {}, nullptr, 0};
constexpr MultiTable kGb18030Table{kGb18030High,
                                   level(kGb18030Rows, kGb18030First, kGb18030Last, kGb18030Pairs, kGb18030Wide),
                                   {},
                                   kGb18030Four,
                                   std::size(kGb18030Four)};

// What the list of characters beyond the BMP holds for a pair that glibc
// refuses only after reading it (CP949's 0xA2E8): its decode stops after it.
constexpr uint32_t kRefusedAfter = 0xFFFFFFFF;

// The value of key byte and the byte after it: a character, 0 for none,
// kLead where more must follow, or kRefusedAfter.
inline uint32_t level_value(const Level &l, unsigned key, unsigned t) noexcept {
    unsigned row = l.rows[key - 0x80];
    if (row == 0xFF || t < l.first || t > l.last) return 0;
    uint32_t c = l.pairs[row * (l.last - l.first + 1) + (t - l.first)];
    if (c != kWide) return c;
    for (size_t k = 0; k < l.wide_count; ++k)
        if (l.wide[k][0] == (key << 8 | t)) return l.wide[k][1];
    return 0;
}

// GB18030's four bytes: their index, looked up in the ranges; 0 for none.
inline uint32_t four_byte(const MultiTable &m, const unsigned char *p) noexcept {
    if (p[2] < 0x81 || p[2] > 0xFE || p[3] < 0x30 || p[3] > 0x39) return 0;
    uint32_t index = (((p[0] - 0x81u) * 10 + (p[1] - 0x30u)) * 126 + (p[2] - 0x81u)) * 10 + (p[3] - 0x30u);
    size_t lo = 0, hi = m.four_count;  // the last range starting at or before index
    while (hi - lo > 1) {
        size_t mid = lo + (hi - lo) / 2;
        (m.four[mid][0] <= index ? lo : hi) = mid;
    }
    if (hi == 0 || index < m.four[lo][0] || index - m.four[lo][0] >= m.four[lo][2]) return 0;
    return m.four[lo][1] + (index - m.four[lo][0]);
}

inline char *put_character(char *o, uint32_t c) noexcept { return c < 0x10000 ? put_packed(o, pack(c)) : put_utf8(o, c); }

// A character from a byte of 0x80 or above. Returns the bytes read, 0 for
// an illegal sequence, -1 for one cut off by the end, -2 for a pair refused
// after it.
template <const MultiTable &kTable>
inline int multi_character(const unsigned char *in, size_t n, char *&o) noexcept {
    uint32_t c = kTable.high[in[0] - 0x80];
    if (c == 0) return 0;
    int used = 1;
    if (c == kLead) {
        if (n < 2) return -1;
        c = level_value(kTable.pair, in[0], in[1]);
        used = 2;
        if (c == kLead) {
            if constexpr (kTable.four_count != 0) {
                if (n < 4) return -1;
                c = four_byte(kTable, in);
                used = 4;
            } else {
                if (n < 3) return -1;
                c = level_value(kTable.third, in[1], in[2]);
                used = 3;
            }
        }
        if (c == 0) return 0;
        if (c == kRefusedAfter) return -2;
    }
    o = put_character(o, c);
    return used;
}

// Runs of ASCII, then the characters up to the next ASCII byte.
template <const MultiTable &kTable>
DecodeEnd decode_multi(const unsigned char *in, size_t n, char *out) noexcept {
    size_t i = 0;
    char *o = out;
    while (i < n) {
        size_t run = copy_ascii_prefix(in + i, n - i, reinterpret_cast<unsigned char *>(o));
        i += run;
        o += run;
        while (i < n && in[i] >= 0x80) {
            int used = multi_character<kTable>(in + i, n - i, o);
            if (used == -2) return {Stop::Illegal, i + 2, static_cast<size_t>(o - out)};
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

constexpr ByteRule kLatin1Rule = byte_rule(kLatin1);
constexpr ByteRule kCp1252Rule = byte_rule(kCp1252);

// A multi-byte encoding: a pair writes at most three bytes and each of its
// two bytes counts at least two when above ASCII (a lead byte always is), so
// a pair never writes more than its bytes count; a pair whose character lies
// beyond the BMP writes four, so where there are such pairs each byte above
// ASCII counts three. A third byte or the four-byte form's bytes add more
// count than they write. A byte that is a character alone counts what it
// writes. A byte never taken is neither a character nor a lead nor a later
// byte. The count bounds every prefix of the text too, which the decoder's
// whole-word stores rely on. For GBK a byte counts at least what CP1252
// writes for it, too (and so what ISO-8859-1 writes): when the fallback
// chain's first step fails, its buffer serves the steps after it.
constexpr bool in_level(const Level &l, uint32_t b) { return l.pairs_count != 0 && b >= l.first && b <= l.last; }

constexpr ByteRule multi_rule(const MultiTable &m, bool with_cp1252) {
    ByteRule rule{};
    unsigned char least = 1;
    for (size_t k = 0; k < m.pair.wide_count; ++k)
        if (m.pair.wide[k][1] != kRefusedAfter) least = 2;
    for (uint32_t b = 0x80; b < 256; ++b) {
        uint32_t c = m.high[b - 0x80];
        unsigned char &extra = rule.extra[b - 0x80];
        bool later = in_level(m.pair, b) || in_level(m.third, b) || (m.four_count != 0 && b >= 0x81 && b <= 0xFE);
        if (c == 0 && !later) {
            extra = kRefused;
            continue;
        }
        extra = c != 0 && c != kLead && pack(c) >> 24 > least + 1u ? static_cast<unsigned char>((pack(c) >> 24) - 1)
                                                                  : least;
        if (with_cp1252)
            if (unsigned char other = kCp1252Rule.extra[b - 0x80]; other != kRefused && other > extra) extra = other;
    }
    return with_regular_range(rule);
}

constexpr ByteRule kGbkRule = multi_rule(kGbkTable, true);
constexpr ByteRule kCp932Rule = multi_rule(kCp932Table, false);
constexpr ByteRule kEucJpRule = multi_rule(kEucJpTable, false);
constexpr ByteRule kCp949Rule = multi_rule(kCp949Table, false);
constexpr ByteRule kEucKrRule = multi_rule(kEucKrTable, false);
constexpr ByteRule kBig5Rule = multi_rule(kBig5Table, false);
constexpr ByteRule kGb18030Rule = multi_rule(kGb18030Table, false);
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

// A code page's exact room: each byte counted as the bytes of its character.
bool room_page(const Page &page, const unsigned char *in, size_t n, size_t *room) noexcept {
    uint64_t extra = 0;
    for (size_t i = 0; i < n; ++i) {
        if (page.low == nullptr && n - i >= 8) {  // eight ASCII bytes at once
            uint64_t w;
            std::memcpy(&w, in + i, 8);
            if ((w & 0x8080808080808080u) == 0) {
                i += 7;
                continue;
            }
        }
        uint32_t c = page_character(page, in[i]);
        if (c == 0 && in[i] != 0) return false;
        extra += (c >= 0x80 ? 1u : 0u) + (c >= 0x800 ? 1u : 0u);
    }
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
    {decode_multi<kGbkTable>, room_bytes<kGbkRule>},
    {decode_single<kCp1252>, room_bytes<kCp1252Rule>},
    {decode_single<kLatin1>, room_bytes<kLatin1Rule>},
};

// From Codec::Cp932 on.
constexpr CodecRow kMultiCodecs[] = {
    {decode_multi<kCp932Table>, room_bytes<kCp932Rule>}, {decode_multi<kEucJpTable>, room_bytes<kEucJpRule>},
    {decode_multi<kCp949Table>, room_bytes<kCp949Rule>}, {decode_multi<kEucKrTable>, room_bytes<kEucKrRule>},
    {decode_multi<kBig5Table>, room_bytes<kBig5Rule>},   {decode_multi<kGb18030Table>, room_bytes<kGb18030Rule>},
};
static_assert(std::size(kCodecs) == kFirstPage);
static_assert(static_cast<size_t>(Codec::Cp932) == kFirstPage + kPageCount &&
              static_cast<size_t>(Codec::Gb18030) + 1 == kFirstPage + kPageCount + std::size(kMultiCodecs));

const CodecRow &row_of(Codec codec) noexcept {
    size_t index = static_cast<size_t>(codec);
    return index < kFirstPage ? kCodecs[index] : kMultiCodecs[index - kFirstPage - kPageCount];
}

}  // namespace

bool utf8_room(Codec codec, const unsigned char *in, size_t length, size_t *room) noexcept {
    if (is_page(codec)) return room_page(page_of(codec), in, length, room);
    return row_of(codec).room(in, length, room);
}

size_t utf8_likely(Codec codec, size_t length, size_t room) noexcept {
    switch (codec) {
        case Codec::Utf16Le:
        case Codec::Utf16Be:
            return length / 2;
        case Codec::Utf32Le:
        case Codec::Utf32Be:
            return length / 4;
        case Codec::Cp1252:
        case Codec::Latin1:
            return room;  // exact
        default:
            break;
    }
    if (is_page(codec)) return room;  // exact
    // The multi-byte encodings, as Chinese text: its pairs of high bytes
    // write three bytes each, half of the one more each byte of them counts.
    return length + (room - kSlack - length) / 2;
}

DecodeEnd decode(Codec codec, const unsigned char *in, size_t length, char *out) noexcept {
    if (is_page(codec)) return decode_page(page_of(codec), in, length, out);
    return row_of(codec).decode(in, length, out);
}

}  // namespace vokra::detail
