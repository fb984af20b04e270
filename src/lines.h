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
        __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(above_tab, four), above_tab);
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

// Walks the working copy line by line. The bytes that can end a line or its
// content (LF, CR, NUL) are all at most 0x0D, so the cursor keeps a bit mask
// of the bytes <= 0x0D in one 64-byte block at a time and steps from one such
// byte to the next; the few others (TAB, VT, FF, control bytes) are passed
// over. Every block is classified once, however the lines end, so a text with
// CR-only line ends, NULs or without any line end stays linear.
class LineCursor {
public:
    LineCursor(char *text, size_t length) noexcept : pos_(text), end_(text + length), block_(text) {
        if (length != 0) mask_ = low_byte_mask(block_);
    }

    // Cuts the next line and returns true, or returns false at the end.
    bool next(Line &line) noexcept {
        if (pos_ >= end_) return false;
        if (number_ < INT32_MAX) ++number_;
        line.text = pos_;
        char *c = take_low_byte();
        if (c < end_ && *c == '\n') {  // the usual line: its LF comes first
            line.length = static_cast<size_t>(c - pos_);
            *c = '\0';
            pos_ = c + 1;
            return true;
        }
        char *content_end = nullptr;  // the first NUL of the line
        for (; c < end_ && *c != '\n' && *c != '\r'; c = take_low_byte()) {
            if (*c == '\0') {  // the content ends; only the terminator is sought from here
                content_end = c;
                c = skip_to_terminator(c + 1);
                break;
            }
        }
        line.length = static_cast<size_t>((content_end != nullptr ? content_end : c) - pos_);
        char *after = c;
        if (c < end_) {
            after = c + 1;
            if (*c == '\r' && after < end_ && *after == '\n') {
                take_low_byte();  // that LF
                ++after;
            }
            *c = '\0';
        }
        pos_ = after;
        return true;
    }

    // The 1-based number of the line cut last (INT32_MAX at most).
    int32_t number() const noexcept { return number_; }

private:
    static constexpr size_t kBlock = 64;

    // Bit i: byte i of the block at `block` is at most 0x0D. A block that
    // would reach past the end holds only the bytes before it.
    uint64_t low_byte_mask(const char *block) const noexcept {
        auto n = static_cast<size_t>(end_ - block);
#ifdef VOKRA_SCAN_SSE2
        if (n >= kBlock) {
            const __m128i top = _mm_set1_epi8(0x0D);
            const auto *in = reinterpret_cast<const __m128i *>(block);
            auto low = [&](int k) {
                __m128i v = _mm_loadu_si128(in + k);
                return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)))};
            };
            return low(0) | low(1) << 16 | low(2) << 32 | low(3) << 48;
        }
#endif
        if (n > kBlock) n = kBlock;
        uint64_t mask = 0;
        for (size_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(block[i]) <= 0x0D) mask |= uint64_t{1} << i;
        return mask;
    }

    // The next byte <= 0x0D not taken yet, or end_; the bytes before it are
    // never asked for again.
    char *take_low_byte() noexcept {
        while (mask_ == 0) {
            if (static_cast<size_t>(end_ - block_) <= kBlock) return end_;
            block_ += kBlock;
            mask_ = low_byte_mask(block_);
        }
        char *c = block_ + __builtin_ctzll(mask_);
        mask_ &= mask_ - 1;
        return c;
    }

    // The first LF or CR at or after `from`, or end_, found sixteen bytes
    // at a time past the NULs and control bytes before it; the block mask
    // then starts after it.
    char *skip_to_terminator(char *from) noexcept {
        char *term = find_first_of3(from, end_, '\n', '\r', '\r');
        if (term >= end_) {
            block_ = end_;
            mask_ = 0;
            return end_;
        }
        block_ += (static_cast<size_t>(term - block_) / kBlock) * kBlock;
        auto at = static_cast<unsigned>(term - block_);
        mask_ = at == kBlock - 1 ? 0 : low_byte_mask(block_) & (~uint64_t{0} << (at + 1));
        return term;
    }

    char *pos_;
    char *end_;
    char *block_;       // the block mask_ describes
    uint64_t mask_ = 0;  // its bytes <= 0x0D not taken yet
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
    while (n > start && is_space(b[n - 1])) --n;
    if (n < line.length) line.text[n] = '\0';
    return Line{line.text + start, n - start};
}


// ---------------------------------------------------------------------------
// The same lines, found 64 bytes at a time
// ---------------------------------------------------------------------------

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

// LineCursor's walk (the same lines, contents, numbers and cuts) for texts of
// many short lines: the LF, CR and NUL bytes of 64 bytes are found in one go
// and kept as a bit mask, so that a line costs a bit scan instead of a search
// of its own. Every byte is still looked at once, in order.
class BlockLineCursor {
public:
    BlockLineCursor(char *text, size_t length) noexcept : pos_(text), end_(text + length), block_(text) {
        bits_ = text < end_ ? block_bits() : 0;
    }

    // Cuts the next line and returns true, or returns false at the end.
    bool next(Line &line) noexcept {
        if (pos_ >= end_) return false;
        if (number_ < INT32_MAX) ++number_;
        char *term = next_end();
        line.text = pos_;
        line.length = static_cast<size_t>(term - pos_);
        // A NUL ends the content; the line runs on to its LF or CR.
        while (term < end_ && *term == '\0') {
            pass();
            term = next_end();
        }
        char *after = term;
        if (term < end_) {
            pass();
            after = term + 1;
            if (*term == '\r' && after < end_ && *after == '\n') {
                next_end();  // that LF, in this block or the next
                pass();
                ++after;
            }
            *term = '\0';
        }
        pos_ = after;
        return true;
    }

    // The 1-based number of the line cut last (INT32_MAX at most).
    int32_t number() const noexcept { return number_; }

private:
    // The mask of the block at block_ (64 bytes, or the rest before end_).
    uint64_t block_bits() const noexcept {
        const auto *b = reinterpret_cast<const unsigned char *>(block_);
        size_t n = static_cast<size_t>(end_ - block_);
        uint64_t bits = 0;
        if (n >= 64) {
#ifdef VOKRA_SCAN_SSE2
            const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128();
            for (int i = 0; i < 4; ++i) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 16 * i));
                __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                           _mm_cmpeq_epi8(v, nul));
                bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * i);
            }
#else
            for (int i = 0; i < 8; ++i) bits |= uint64_t{line_end_bits8(load_le64(b + 8 * i))} << (8 * i);
#endif
            return bits;
        }
        for (size_t i = 0; i < n; ++i)
            if (b[i] == '\n' || b[i] == '\r' || b[i] == '\0') bits |= uint64_t{1} << i;
        return bits;
    }

    // The first LF, CR or NUL not yet passed, or end_.
    char *next_end() noexcept {
        while (bits_ == 0) {
            if (end_ - block_ <= 64) return end_;
            block_ += 64;
            bits_ = block_bits();
        }
        return block_ + __builtin_ctzll(bits_);
    }

    // Passes the end byte that next_end returned last.
    void pass() noexcept { bits_ &= bits_ - 1; }

    char *pos_;
    char *end_;
    char *block_;    // the block whose mask bits_ is
    uint64_t bits_;  // end bytes of the block not yet passed
    int32_t number_ = 0;
};

}  // namespace vokra::detail

#endif  // VOKRA_LINES_H
