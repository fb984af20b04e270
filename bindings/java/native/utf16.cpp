#include "utf16.h"

#include <cstdint>
#include <cstring>

#include "scan.h"
#include "text.h"

namespace vokra::java {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// What a lead byte starts: the number of continuation bytes it needs, the
// range the first of them must lie in, by the library's strict rule
// (text.h), and the payload bits of the lead.
struct Lead {
    unsigned char first_lo, first_hi;
    uint8_t continuations;  // 0: the byte is invalid as a lead
    uint8_t mask;
};

Lead lead_of(unsigned char b) {
    vokra::detail::Utf8Lead lead = vokra::detail::utf8_lead(b);
    if (lead.length < 2) return {0, 0, 0, 0};
    return {lead.lo, lead.hi, static_cast<uint8_t>(lead.length - 1), static_cast<uint8_t>(0x7F >> lead.length)};
}

}  // namespace

// The library's scan (scan.h), vector forms included.
size_t ascii_prefix(const unsigned char *text, size_t length) { return vokra::detail::ascii_prefix(text, length); }

bool copy_ascii(const unsigned char *text, size_t length, unsigned char *out) {
    size_t run = vokra::detail::copy_ascii_prefix(text, length, out);
    if (run == length) return true;
    std::memcpy(out + run, text + run, length - run);
    return false;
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
