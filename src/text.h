// Byte and text rules shared by the modules: ASCII folding and the
// comparisons built on it, byte search, and the UTF-8 readers. Each rule is
// written once here and named for what it applies.
#ifndef VOKRA_TEXT_H
#define VOKRA_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vokra::detail {

// A run of bytes inside the working copy (or a literal).
struct Span {
    const char *text;
    size_t length;
};

// ASCII folding: only A-Z change (to a-z). A table, since the comparisons
// below fold both sides of every byte.
struct FoldTable {
    unsigned char to[256];
};

constexpr FoldTable make_fold_table() {
    FoldTable t{};
    for (unsigned c = 0; c < 256; ++c) t.to[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return t;
}

inline constexpr FoldTable kFold = make_fold_table();

inline unsigned char fold(unsigned char c) noexcept { return kFold.to[c]; }

// The n bytes at a and b are equal under ASCII folding.
inline bool folded_equal(const char *a, const char *b, size_t n) noexcept {
    for (size_t i = 0; i < n; ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Equality of two whole texts under ASCII folding; two nulls are equal.
inline bool str_ieq(const char *a, const char *b) noexcept {
    if (a == nullptr || b == nullptr) return a == b;
    for (;; ++a, ++b) {
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
        if (*a == '\0') return true;
    }
}

// A span equals a literal of n bytes under ASCII folding.
inline bool span_ieq(Span s, const char *literal, size_t n) noexcept {
    return s.length == n && folded_equal(s.text, literal, n);
}

// True when text begins with prefix under ASCII folding; null gives false.
// A text shorter than the prefix fails at its NUL.
inline bool str_istart(const char *text, const char *prefix) noexcept {
    if (text == nullptr || prefix == nullptr) return false;
    for (; *prefix != '\0'; ++prefix, ++text)
        if (fold(static_cast<unsigned char>(*text)) != fold(static_cast<unsigned char>(*prefix))) return false;
    return true;
}

// A byte of a URL scheme name: letters, digits, '+', '-' and '.'.
inline bool is_scheme_char(unsigned char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// First occurrence of the n bytes of `needle` in the `length` bytes at `hay`,
// or null.
inline const char *find_bytes(const char *hay, size_t length, const char *needle, size_t n) noexcept {
    if (n == 0) return hay;
    while (length >= n) {
        const void *hit = std::memchr(hay, needle[0], length - n + 1);
        if (hit == nullptr) return nullptr;
        const char *at = static_cast<const char *>(hit);
        if (std::memcmp(at, needle, n) == 0) return at;
        length -= static_cast<size_t>(at - hay) + 1;
        hay = at + 1;
    }
    return nullptr;
}

// Whether the n bytes at `text` hold `marker` anywhere under ASCII folding.
inline bool contains_folded(const char *text, size_t n, const char *marker) noexcept {
    size_t m = std::strlen(marker);
    for (size_t i = 0; i + m <= n; ++i)
        if (folded_equal(text + i, marker, m)) return true;
    return false;
}

// The first `window` bytes of a text, cut at the first NUL: the part of a
// window that is searched as a C string.
inline size_t window_length(const char *text, size_t length, size_t window) noexcept {
    size_t n = length < window ? length : window;
    if (const void *nul = std::memchr(text, '\0', n)) n = static_cast<size_t>(static_cast<const char *>(nul) - text);
    return n;
}

// ---------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------

// The length a lead byte announces by its bit pattern alone: 1 for ASCII,
// 2, 3 or 4 for C0..DF, E0..EF, F0..F7, and 0 for bytes that lead nothing
// (continuation bytes and F8..FF).
struct LeadTable {
    unsigned char length[256];
};

constexpr LeadTable make_lead_table() {
    LeadTable t{};
    for (unsigned c = 0; c < 256; ++c)
        t.length[c] = static_cast<unsigned char>(c < 0x80 ? 1 : c < 0xC0 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 0);
    return t;
}

inline constexpr LeadTable kLeadLengths = make_lead_table();

inline size_t utf8_lead_length(unsigned char c) noexcept { return kLeadLengths.length[c]; }

// What a byte starts in well-formed UTF-8: the length of its sequence (1
// for ASCII, 0 for a byte that cannot lead one: a continuation byte, C0, C1,
// F5..FF) and the range of the byte after a lead, which keeps out overlong
// forms, surrogates and values past U+10FFFF. The one statement of the
// strict rule; the Java binding's converter reads it too.
struct Utf8Lead {
    unsigned char length;
    unsigned char lo, hi;  // the range of the second byte
};

constexpr Utf8Lead utf8_lead(unsigned char c) noexcept {
    if (c < 0x80) return Utf8Lead{1, 0, 0};
    if (c < 0xC2 || c > 0xF4) return Utf8Lead{0, 0, 0};
    return Utf8Lead{kLeadLengths.length[c], static_cast<unsigned char>(c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80),
                    static_cast<unsigned char>(c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF)};
}

// Length of the well-formed UTF-8 sequence that starts at b[at], or 0 when
// the bytes there (up to `length`) do not form one: a stray continuation
// byte, an overlong form, a surrogate, a value past U+10FFFF, or a sequence
// cut off by the end.
inline size_t utf8_sequence_at(const unsigned char *b, size_t at, size_t length) noexcept {
    Utf8Lead lead = utf8_lead(b[at]);
    size_t n = lead.length;
    if (n <= 1) return n;
    if (n > length - at) return 0;
    if (b[at + 1] < lead.lo || b[at + 1] > lead.hi) return 0;
    for (size_t i = 2; i < n; ++i)
        if ((b[at + i] & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace vokra::detail

#endif  // VOKRA_TEXT_H
