#include "utf16.h"

#include <cstdint>
#include <cstring>

namespace vokra::java {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// What a lead byte starts: the number of continuation bytes it needs, the
// range the first of them must lie in (which excludes overlong forms,
// surrogates and values above U+10FFFF), and the payload bits of the lead.
struct Lead {
    unsigned char first_lo, first_hi;
    uint8_t continuations;  // 0: the byte is invalid as a lead
    uint8_t mask;
};

Lead lead_of(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return {0x80, 0xBF, 1, 0x1F};
    if (b == 0xE0) return {0xA0, 0xBF, 2, 0x0F};
    if (b == 0xED) return {0x80, 0x9F, 2, 0x0F};
    if (b >= 0xE1 && b <= 0xEF) return {0x80, 0xBF, 2, 0x0F};
    if (b == 0xF0) return {0x90, 0xBF, 3, 0x07};
    if (b == 0xF4) return {0x80, 0x8F, 3, 0x07};
    if (b >= 0xF1 && b <= 0xF3) return {0x80, 0xBF, 3, 0x07};
    return {0, 0, 0, 0};
}

// True when the eight bytes at `p` are all ASCII.
bool ascii8(const unsigned char *p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & 0x8080808080808080u) == 0;
}

}  // namespace

size_t ascii_prefix(const unsigned char *text, size_t length) {
    size_t i = 0;
    while (length - i >= 8 && ascii8(text + i)) i += 8;
    while (i < length && text[i] < 0x80) ++i;
    return i;
}

bool copy_ascii(const unsigned char *text, size_t length, unsigned char *out) {
    // One pass that copies and collects the high bits, with no early exit:
    // the loop stays branch-free, and almost every text is ASCII.
    uint64_t seen = 0;
    size_t i = 0;
    for (; length - i >= 8; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        std::memcpy(out + i, &word, sizeof word);
        seen |= word;
    }
    for (; i < length; ++i) seen |= out[i] = text[i];
    return (seen & 0x8080808080808080u) == 0;
}

size_t utf8_to_utf16(const unsigned char *text, size_t length, char16_t *out) {
    size_t in = 0, n = 0;
    while (in < length) {
        // Most texts are mostly ASCII: widen such runs without decoding.
        for (size_t run = ascii_prefix(text + in, length - in); run > 0; --run) out[n++] = text[in++];
        if (in == length) break;
        unsigned char b = text[in];
        Lead lead = lead_of(b);
        ++in;
        if (lead.continuations == 0) {
            out[n++] = kReplacement;
            continue;
        }
        // Take continuation bytes while they fit; the first that does not
        // ends the ill-formed subpart and is read again as a lead.
        uint32_t cp = b & lead.mask;
        uint8_t taken = 0;
        while (taken < lead.continuations && in < length) {
            unsigned char c = text[in];
            unsigned char lo = taken == 0 ? lead.first_lo : 0x80;
            unsigned char hi = taken == 0 ? lead.first_hi : 0xBF;
            if (c < lo || c > hi) break;
            cp = (cp << 6) | (c & 0x3Fu);
            ++taken;
            ++in;
        }
        if (taken < lead.continuations) {
            out[n++] = kReplacement;
        } else if (cp < 0x10000) {
            out[n++] = static_cast<char16_t>(cp);
        } else {
            cp -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FFu));
        }
    }
    return n;
}

}  // namespace vokra::java
