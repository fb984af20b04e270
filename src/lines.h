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

// Walks the working copy line by line. One scan finds the first LF, CR or
// NUL of a line; after a NUL (which ends the line's content early) the scan
// goes on for the terminator. Every byte is looked at once, however the lines
// end, so a text with CR-only line ends or without any line end stays linear.
class LineCursor {
public:
    LineCursor(char *text, size_t length) noexcept : pos_(text), end_(text + length) {}

    // Cuts the next line and returns true, or returns false at the end.
    bool next(Line &line) noexcept {
        if (pos_ >= end_) return false;
        if (number_ < INT32_MAX) ++number_;
        char *stop = find_first_of3(pos_, end_, '\n', '\r', '\0');
        line.text = pos_;
        line.length = static_cast<size_t>(stop - pos_);
        char *term = stop;
        if (term < end_ && *term == '\0') term = find_first_of3(term + 1, end_, '\n', '\r', '\r');
        char *after = term;
        if (term < end_) {
            after = term + 1;
            if (*term == '\r' && after < end_ && *after == '\n') ++after;
            *term = '\0';
        }
        pos_ = after;
        return true;
    }

    // The 1-based number of the line cut last (INT32_MAX at most).
    int32_t number() const noexcept { return number_; }

private:
    char *pos_;
    char *end_;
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

}  // namespace vokra::detail

#endif  // VOKRA_LINES_H
