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
#ifdef VOKRA_SCAN_VECTOR
    const Bytes equals = splat('=');
    const Bytes blank = splat(' ');
    const Bytes tab = splat(0x09);
    const Bytes four = splat(4);
    const Bytes quote = splat('"');
    while (end - p > 0 && readable - p >= 16) {
        Bytes v = load16(p);
        // 0x09..0x0D: the bytes whose distance above 0x09 is at most 4.
        Bytes control = bytes_at_most(minus(v, tab), four);
        Bytes hit = either(either(equal(v, equals), equal(v, blank)), control);
        if constexpr (kStopAtQuote) hit = either(hit, equal(v, quote));
        if (Marks mask = marks(hit); mask != 0) {
            const char *at = p + first_marked(mask);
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

#include "line_cursor.h"

#if defined(VOKRA_DISPATCH) && defined(VOKRA_SCAN_SSE2)
// The cursor and the loop over it once more, for machines with AVX2 (asked
// at run time, cpu.h). What the loop calls is compiled once, for every
// machine: a function takes the target of the place where it is defined, so
// only the code written in the region, and what is inlined into it, uses
// AVX2.
VOKRA_TARGET_BEGIN("avx2")
namespace avx2 {
#define VOKRA_CURSOR_AVX2 1
#include "line_cursor.h"
#undef VOKRA_CURSOR_AVX2
}  // namespace avx2
VOKRA_TARGET_END
#endif

// The lines of the working copy, each cut, to on_line(line, number) until it
// returns false (see each_line), with the widest cursor the machine runs.
template <class OnLine>
inline void for_each_line(char *text, size_t length, OnLine &&on_line) noexcept {
#if defined(VOKRA_DISPATCH) && defined(VOKRA_SCAN_SSE2)
    if (cpu_has_avx2()) return avx2::each_line(text, length, on_line);
#endif
    each_line(text, length, on_line);
}

// The number of line n of a run after `before` lines, saturating as the
// line cursor's count does.
inline int32_t line_after(int32_t before, int32_t n) noexcept {
    int64_t sum = int64_t{before} + n;
    return sum < INT32_MAX ? static_cast<int32_t>(sum) : INT32_MAX;
}

// The lines of a run to on_line(line, number), numbered on from *number,
// which ends as the last one's, until on_line returns a status other than
// 0 (VOKRA_OK); returns the last status.
template <class OnLine>
inline int32_t for_each_numbered_line(char *text, size_t length, int32_t *number, OnLine &&on_line) noexcept {
    int32_t before = *number, last = 0, status = 0;
    for_each_line(text, length, [&](Line raw, int32_t n) {
        last = n;
        status = on_line(raw, line_after(before, n));
        return status == 0;
    });
    *number = line_after(before, last);
    return status;
}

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
