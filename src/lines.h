// The line rules shared by the line-based parsers (M3U, streaming list, CUE).
//
// A line runs to the first LF or CR, or to the end of the text; CR LF ends it
// together. The terminator is overwritten with NUL in the working copy, and a
// terminator at the very end yields no extra empty line. A NUL byte inside a
// line ends that line's content. White space is 0x20 and 0x09..0x0D.
#ifndef VOKRA_LINES_H
#define VOKRA_LINES_H

#include <cstddef>
#include <cstring>

namespace vokra::detail {

inline bool is_space(unsigned char c) noexcept { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

inline bool is_digit(unsigned char c) noexcept { return c >= '0' && c <= '9'; }

// A line's content: `length` bytes at `text`, followed by a NUL.
struct Line {
    char *text;
    size_t length;
};

// Walks the working copy line by line. Each of the three searched bytes
// (LF, CR, NUL) is found with memchr and its next position is cached, so every
// byte is scanned at most once per kind however the lines end (a text with
// CR-only line ends or without any line end stays linear).
class LineCursor {
public:
    LineCursor(char *text, size_t length) noexcept
        : pos_(text), end_(text + length), next_lf_(text), next_cr_(text), next_nul_(text) {}

    // Cuts the next line and returns true, or returns false at the end.
    bool next(Line &line) noexcept {
        if (pos_ >= end_) return false;
        char *lf = find(next_lf_, '\n');
        char *cr = find(next_cr_, '\r');
        char *term = lf < cr ? lf : cr;
        char *nul = find(next_nul_, '\0');
        line.text = pos_;
        line.length = static_cast<size_t>((nul < term ? nul : term) - pos_);
        char *after = term;
        if (term < end_) {
            after = term + 1;
            if (*term == '\r' && after < end_ && *after == '\n') ++after;
            *term = '\0';
        }
        pos_ = after;
        return true;
    }

private:
    // Next occurrence of c at or after pos_ (end_ when none). The cache holds
    // the first occurrence at or after an earlier position, so it is still
    // right while it lies at or after pos_ and still holds c.
    char *find(char *&cached, char c) noexcept {
        if (cached < pos_ || (cached < end_ && *cached != c)) {
            void *hit = std::memchr(pos_, c, static_cast<size_t>(end_ - pos_));
            cached = hit != nullptr ? static_cast<char *>(hit) : end_;
        }
        return cached;
    }

    char *pos_;
    char *end_;
    char *next_lf_;
    char *next_cr_;
    char *next_nul_;
};

// Trims white space at both ends. The trimmed text is NUL-terminated in place
// (the first trailing blank is overwritten), so it can be read as a C string.
inline Line trim(Line line) noexcept {
    auto *b = reinterpret_cast<unsigned char *>(line.text);
    size_t n = line.length;
    size_t start = 0;
    while (start < n && is_space(b[start])) ++start;
    while (n > start && is_space(b[n - 1])) --n;
    if (n < line.length) line.text[n] = '\0';
    return Line{line.text + start, n - start};
}

}  // namespace vokra::detail

#endif  // VOKRA_LINES_H
