// The line rules shared by the line-based parsers (M3U, streaming list, CUE).
//
// A line runs to the first LF or CR, or to the end of the text; CR LF ends it
// together. The terminator is overwritten with NUL in the working copy, and a
// terminator at the very end yields no extra empty line. A NUL byte inside a
// line ends that line's content. White space is 0x20 and 0x09..0x0D.
#ifndef VOKRA_LINES_H
#define VOKRA_LINES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scan.h"
#include "text.h"

namespace vokra::detail {

// Byte classes of the line rules, as one table: white space, and what ends
// an attribute key ('=' or white space).
inline constexpr unsigned char kClassSpace = 1;
inline constexpr unsigned char kClassKeyEnd = 2;

struct ClassTable {
    unsigned char of[256];
};

constexpr ClassTable make_class_table() {
    ClassTable t{};
    for (unsigned c = 0; c < 256; ++c) {
        bool space = c == ' ' || (c >= 0x09 && c <= 0x0D);
        t.of[c] = static_cast<unsigned char>((space ? kClassSpace | kClassKeyEnd : 0) | (c == '=' ? kClassKeyEnd : 0));
    }
    return t;
}

inline constexpr ClassTable kByteClasses = make_class_table();

inline bool is_space(unsigned char c) noexcept { return (kByteClasses.of[c] & kClassSpace) != 0; }

// '=' or white space: where an attribute key ends.
inline bool ends_key(unsigned char c) noexcept { return (kByteClasses.of[c] & kClassKeyEnd) != 0; }

// The first byte of [p, end) that ends an attribute key, or end; with
// `kStopAtQuote` a '"' stops the search too. Bytes up to `readable` (at least
// end) may be loaded, so that a key near the end of its range is one block
// too; nothing past end counts.
template <bool kStopAtQuote = false>
inline const char *find_key_end(const char *p, const char *end, const char *readable) noexcept {
#ifdef VOKRA_SCAN_SSE2
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8(0x09);
    const __m128i four = _mm_set1_epi8(4);
    const __m128i quote = _mm_set1_epi8('"');
    while (end - p > 0 && readable - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // 0x09..0x0D: the bytes whose distance above 0x09 is at most 4.
        __m128i above_tab = _mm_sub_epi8(v, tab);
        __m128i control = bytes_at_most(above_tab, four);
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, equals), _mm_cmpeq_epi8(v, blank)), control);
        if constexpr (kStopAtQuote) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, quote));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) {
            const char *at = p + __builtin_ctz(mask);
            return at < end ? at : end;
        }
        p += 16;
    }
#else
    (void)readable;
#endif
    while (p < end && !ends_key(static_cast<unsigned char>(*p)) && !(kStopAtQuote && *p == '"')) ++p;
    return p < end ? p : end;
}

inline bool is_digit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

// The first byte of [p, end) that is not white space, or end.
inline const char *skip_space(const char *p, const char *end) noexcept {
    while (p < end && is_space(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The same within a NUL-terminated text (the NUL is not white space).
inline const char *skip_space(const char *p) noexcept {
    while (is_space(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// The first byte of [p, end) that is white space, or end.
inline const char *skip_nonspace(const char *p, const char *end) noexcept {
    while (p < end && !is_space(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// A line's content: `length` bytes at `text`, followed by a NUL.
struct Line {
    char *text;
    size_t length;
};

// The bytes of a little-endian word in memory order, on any machine.
inline uint64_t load_le64(const void *p) noexcept {
    uint64_t w;
    std::memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// 0x80 in each byte of w that is zero, 0 in every other byte (exact: no
// borrow runs from one byte into the next).
inline uint64_t zero_bytes(uint64_t w) noexcept {
    constexpr uint64_t kLow7 = UINT64_C(0x7F7F7F7F7F7F7F7F);
    return ~(((w & kLow7) + kLow7) | w | kLow7);
}

// Bit i set where byte i of a little-endian word holds LF, CR or NUL.
inline unsigned line_end_bits8(uint64_t w) noexcept {
    uint64_t hit = zero_bytes(w ^ UINT64_C(0x0A0A0A0A0A0A0A0A)) | zero_bytes(w ^ UINT64_C(0x0D0D0D0D0D0D0D0D)) |
                   zero_bytes(w);
    // Gathers the top bit of each byte into the top byte, in byte order.
    return static_cast<unsigned>(((hit >> 7) * UINT64_C(0x0102040810204080)) >> 56);
}

// Walks the working copy line by line. The cursor keeps a bit mask of the
// bytes of one 64-byte block at a time that may end a line or its content
// (LF, CR, NUL; under SSE2 every byte <= 0x0D, the few others passed over)
// and steps from one to the next, so a line costs a bit scan; after a NUL
// (which ends the line's content) the terminator is sought sixteen bytes at
// a time. Every block is
// classified once, however the lines end, so a text with CR-only line ends,
// NULs or without any line end stays linear.
class LineCursor {
public:
    LineCursor(char *text, size_t length) noexcept : pos_(text), end_(text + length), block_(text) {
        if (length != 0) mask_ = end_mask(block_);
    }

    // Cuts the next line and returns true, or returns false at the end.
    bool next(Line &line) noexcept {
        if (pos_ >= end_) return false;
        if (number_ < INT32_MAX) ++number_;
        line.text = pos_;
        char *c = take_end_byte();
        if (c < end_ && (*c == '\n' || *c == '\r')) {  // the usual line: its terminator comes first
            line.length = static_cast<size_t>(c - pos_);
            return cut(c);
        }
        while (c < end_ && *c != '\n' && *c != '\r' && *c != '\0') c = take_end_byte();  // TAB, VT, FF, ...
        line.length = static_cast<size_t>(c - pos_);
        if (c < end_ && *c == '\0') c = skip_to_terminator(c + 1);
        return cut(c);
    }

    // The 1-based number of the line cut last (INT32_MAX at most).
    int32_t number() const noexcept { return number_; }

private:
    static constexpr size_t kBlock = 64;

    // Ends the line at its terminator `c` (or at the end): CR LF ends it
    // together; the terminator becomes NUL.
    bool cut(char *c) noexcept {
        char *after = c;
        if (c < end_) {
            after = c + 1;
            if (*c == '\r' && after < end_ && *after == '\n') {
                take_end_byte();  // that LF, in this block or the next
                ++after;
            }
            *c = '\0';
        }
        pos_ = after;
        return true;
    }

    // Bit i: byte i of the block at `block` may end a line (see above). A
    // block that would reach past the end holds only the bytes before it.
    uint64_t end_mask(const char *block) const noexcept {
        auto n = static_cast<size_t>(end_ - block);
        uint64_t mask = 0;
        if (n >= kBlock) {
#ifdef VOKRA_SCAN_SSE2
            // The bytes <= 0x0D: LF, CR and NUL among them, and the few other
            // control bytes, which the walk passes over. Adding 0x72 with
            // saturation sets the top bit of every other byte, so one add
            // and the inverted top bits give them.
            const __m128i lift = _mm_set1_epi8(0x72);
            const auto *in = reinterpret_cast<const __m128i *>(block);
            auto high = [&](int k) {
                __m128i v = _mm_loadu_si128(in + k);
                return static_cast<uint32_t>(_mm_movemask_epi8(_mm_adds_epu8(v, lift)));
            };
            mask = ~(uint64_t{high(0) | high(1) << 16} | uint64_t{high(2) | high(3) << 16} << 32);
#else
            for (int k = 0; k < 8; ++k) mask |= uint64_t{line_end_bits8(load_le64(block + 8 * k))} << (8 * k);
#endif
            return mask;
        }
        for (size_t i = 0; i < n; ++i)
            if (block[i] == '\n' || block[i] == '\r' || block[i] == '\0') mask |= uint64_t{1} << i;
        return mask;
    }

    // The next byte of the mask not taken yet, or end_; the bytes before it
    // are never asked for again.
    char *take_end_byte() noexcept {
        while (mask_ == 0) {
            if (static_cast<size_t>(end_ - block_) <= kBlock) return end_;
            block_ += kBlock;
            mask_ = end_mask(block_);
        }
        char *c = block_ + __builtin_ctzll(mask_);
        mask_ &= mask_ - 1;
        return c;
    }

    // The first LF or CR at or after `from`, or end_, found sixteen bytes
    // at a time past the NULs before it; the block mask then starts after it.
    char *skip_to_terminator(char *from) noexcept {
        char *term = find_first_of3(from, end_, '\n', '\r', '\r');
        if (term >= end_) {
            block_ = end_;
            mask_ = 0;
            return end_;
        }
        block_ += (static_cast<size_t>(term - block_) / kBlock) * kBlock;
        auto at = static_cast<unsigned>(term - block_);
        mask_ = at == kBlock - 1 ? 0 : end_mask(block_) & (~uint64_t{0} << (at + 1));
        return term;
    }

    char *pos_;
    char *end_;
    char *block_;        // the block mask_ describes
    uint64_t mask_ = 0;  // its bytes that may end a line, not taken yet
    int32_t number_ = 0;
};

// The bytes of [b, e) without white space at either end.
inline Span trim_span(const char *b, const char *e) noexcept {
    while (b < e && is_space(static_cast<unsigned char>(*b))) ++b;
    while (e > b && is_space(static_cast<unsigned char>(e[-1]))) --e;
    return Span{b, static_cast<size_t>(e - b)};
}

// Trims white space at both ends. The trimmed text is NUL-terminated in place
// (the first trailing blank is overwritten), so it can be read as a C string.
inline Line trim(Line line) noexcept {
    auto *b = reinterpret_cast<unsigned char *>(line.text);
    size_t n = line.length;
    if (n == 0 || (!is_space(b[0]) && !is_space(b[n - 1]))) return line;  // most lines
    size_t start = 0;
    if (is_space(b[0])) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Indentation is mostly spaces: skip them eight at a time.
        while (n - start >= 8) {
            uint64_t w;
            std::memcpy(&w, b + start, 8);
            w ^= UINT64_C(0x2020202020202020);
            if (w != 0) {
                start += static_cast<size_t>(__builtin_ctzll(w)) / 8;
                break;
            }
            start += 8;
        }
#endif
        while (start < n && is_space(b[start])) ++start;
    }
    if (is_space(b[n - 1])) {
        while (n > start && is_space(b[n - 1])) --n;
        if (n < line.length) line.text[n] = '\0';
    }
    return Line{line.text + start, n - start};
}



}  // namespace vokra::detail

#endif  // VOKRA_LINES_H
