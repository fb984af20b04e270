// Decoding the input to UTF-8: byte-order marks, encoding names, the UTF-8
// validity test, the converting routes and the fallback chain.
#include <cstdint>
#include <cstring>

#include "codecs.h"
#include "encoding_detect.h"
#include "internal.h"
#include "scan.h"

namespace vokra::detail {

namespace {

// The name that asks for detection ("auto", any case): told apart from the
// converter names by its address.
constexpr char kAuto[] = "auto";

struct NameRow {
    const char *alias;
    const char *converter;
};

// Every alias, compared as a whole under ASCII folding.
constexpr NameRow kNameTable[] = {
    {"utf-8", "UTF-8"},         {"utf8", "UTF-8"},
    {"utf-16le", "UTF-16LE"},   {"utf16le", "UTF-16LE"},
    {"utf-16be", "UTF-16BE"},   {"utf16be", "UTF-16BE"},
    {"gbk", "GBK"},             {"cp936", "GBK"},
    {"gb2312", "GBK"},          {"gb18030", "GBK"},
    {"big5", "BIG5"},
    {"cp1252", "CP1252"},       {"windows-1252", "CP1252"},
    {"latin1", "ISO-8859-1"},   {"iso-8859-1", "ISO-8859-1"},
    {"auto", kAuto},
};

struct FallbackStep {
    const char *converter;
    const char *warning;
};

constexpr FallbackStep kFallbackChain[] = {
    {"GBK", "encoding: GBK fallback"},
    {"CP1252", "encoding: CP1252 fallback"},
    {"ISO-8859-1", "encoding: latin1 fallback"},
};
constexpr const char *kWarnCopied = "encoding: copied bytes as-is";
constexpr const char *kWarnNoDetector = "encoding: detection not built in";

// The converter name for a caller's encoding name; null for none.
const char *converter_name(const char *name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (const NameRow &row : kNameTable)
        if (str_ieq(name, row.alias)) return row.converter;
    return name;
}

// The structural UTF-8 test: lead and continuation bytes only. Overlong
// forms, surrogates and values above U+10FFFF pass; leads run to F7.
// With `copy` the bytes are also copied there as they are tested, so a
// valid text costs one pass over the input; after a failure the copy is
// partial.
bool check_utf8(const unsigned char *b, size_t length, unsigned char *copy) {
    size_t p = 0;
#ifdef VOKRA_SCAN_SSE2
    // Sixty-four bytes at a time: a block of ASCII is only copied; in any
    // other, the continuation bytes the leads announce (one, two or three
    // after C0..DF, E0..EF, F0..F7) must be exactly the continuation bytes
    // there are, the announcement carried over from one sixteen bytes to
    // the next. The signed compares sort the bytes above 0x7F by their top
    // bits.
    const __m128i from_c0 = _mm_set1_epi8(static_cast<char>(0xBF));
    const __m128i from_e0 = _mm_set1_epi8(static_cast<char>(0xDF));
    const __m128i from_f0 = _mm_set1_epi8(static_cast<char>(0xEF));
    const __m128i from_f8 = _mm_set1_epi8(static_cast<char>(0xF7));
    uint32_t announced = 0;  // continuation bytes owed at the next byte on
    for (; length - p >= 64; p += 64) {
        const auto *in = reinterpret_cast<const __m128i *>(b + p);
        __m128i v[4] = {_mm_loadu_si128(in), _mm_loadu_si128(in + 1), _mm_loadu_si128(in + 2),
                        _mm_loadu_si128(in + 3)};
        if (copy != nullptr) {
            auto *out = reinterpret_cast<__m128i *>(copy + p);
            _mm_storeu_si128(out, v[0]);
            _mm_storeu_si128(out + 1, v[1]);
            _mm_storeu_si128(out + 2, v[2]);
            _mm_storeu_si128(out + 3, v[3]);
        }
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]))) == 0) {
            if (announced != 0) return false;
            continue;
        }
        for (const __m128i &x : v) {
            auto high = static_cast<uint32_t>(_mm_movemask_epi8(x));
            if ((high | announced) == 0) continue;
            auto lead = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(x, from_c0))) & high;
            auto lead3 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(x, from_e0))) & high;
            uint32_t lead4 = 0;
            if (lead3 != 0) {  // three- and four-byte sequences, and the bytes that lead nothing
                lead4 = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(x, from_f0))) & high;
                if ((static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(x, from_f8))) & high) != 0) return false;
            }
            uint32_t owed = (lead << 1) | (lead3 << 2) | (lead4 << 3) | announced;
            if ((owed & 0xFFFFu) != (high & ~lead)) return false;
            announced = owed >> 16;
        }
    }
    // The continuation bytes still owed open the tail.
    for (; announced != 0; announced >>= 1, ++p) {
        if (p >= length || (b[p] & 0xC0) != 0x80) return false;
        if (copy != nullptr) copy[p] = b[p];
    }
#endif
    while (p < length) {
        p += copy_ascii_prefix(b + p, length - p, copy != nullptr ? copy + p : nullptr);
        // Then the sequences that follow, until the next ASCII byte.
        while (p < length && b[p] >= 0x80) {
            size_t n = utf8_lead_length(b[p]);
            if (n == 0 || n > length - p) return false;
            if (length - p >= 4) {
                // Four bytes at once: the continuation bits of the n - 1
                // bytes after the lead, tested under one mask; the copy
                // takes all four (the extra ones are written again later).
                uint32_t w = uint32_t{b[p]} | uint32_t{b[p + 1]} << 8 | uint32_t{b[p + 2]} << 16 |
                             uint32_t{b[p + 3]} << 24;
                uint32_t mask = (n == 2 ? 0x0000C000u : n == 3 ? 0x00C0C000u : 0xC0C0C000u);
                if ((w & mask) != (mask & 0x80808080u)) return false;
                if (copy != nullptr) std::memcpy(copy + p, b + p, 4);
            } else {
                for (size_t i = 1; i < n; ++i)
                    if ((b[p + i] & 0xC0) != 0x80) return false;
                if (copy != nullptr) std::memcpy(copy + p, b + p, n);
            }
            p += n;
        }
    }
    return true;
}

// `size` is the buffer's allocated size (at least length + 1).
void set_decoded(ParseResult &r, char *text, size_t length, size_t size) { r.decoded = Decoded{text, length, size}; }

// The pass-through copy. When it cannot be allocated the decode reports
// kDecodeNoMemory without a message (decoded_text stays absent, length 0), and
// a parse returns VOKRA_ERR_NOMEM as for any other allocation failure.
//
// A caller that owns the input buffer may offer it (`adoptable`: a malloc
// buffer holding the bytes, with room for one more); the text is then moved
// to its start and the buffer taken over instead of copied.
int copy_through(ParseResult &r, const char *bytes, size_t length, char **adoptable = nullptr) {
    if (adoptable != nullptr && *adoptable != nullptr) {
        char *buffer = *adoptable;
        *adoptable = nullptr;
        if (bytes != buffer) std::memmove(buffer, bytes, length);
        buffer[length] = '\0';
        set_decoded(r, buffer, length, length + 1);
        return 0;
    }
    if (length == SIZE_MAX) return kDecodeNoMemory;
    size_t size = 0;
    char *copy = take_text_buffer(r, length + 1, &size);
    if (copy == nullptr) return kDecodeNoMemory;
    if (length != 0) std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    set_decoded(r, copy, length, size);
    return 0;
}

struct MarkRoute {
    const char *mark;
    size_t mark_length;
    const char *converter;
    const char *failure;
};

// The UTF-32 marks first: FF FE 00 00 also begins like UTF-16LE.
constexpr MarkRoute kMarkRoutes[] = {
    {"\xFF\xFE\x00\x00", 4, "UTF-32LE", "utf32le fail"},
    {"\x00\x00\xFE\xFF", 4, "UTF-32BE", "utf32be fail"},
    {"\xFF\xFE", 2, "UTF-16LE", "utf16le fail"},
    {"\xFE\xFF", 2, "UTF-16BE", "utf16be fail"},
};

// UTF-16 or UTF-32 by mark. The mark, U+FEFF, is not decoded, so the text
// reads like its UTF-8 twin.
int mark_route(ParseResult &r, const MarkRoute &route, const char *bytes, size_t length) {
    Decoded out{};
    if (convert_to_utf8(r, route.converter, bytes + route.mark_length, length - route.mark_length, &out) != 0) {
        set_error(r, "%s", route.failure);
        return 1;
    }
    r.decoded = out;
    return 0;
}

int named_route(ParseResult &r, const char *converter, const char *bytes, size_t length) {
    Decoded out{};
    if (convert_to_utf8(r, converter, bytes, length, &out) != 0) {
        set_error(r, "iconv %s fail", converter);
        return 1;
    }
    r.decoded = out;
    return 0;
}

int fallback_chain(ParseResult &r, const char *bytes, size_t length);

// "auto" for text that is not UTF-8: the detected encoding when one
// converts cleanly, else the chain.
int detected_route(ParseResult &r, const char *bytes, size_t length) {
    DetectedText found{};
    switch (detect_and_convert(bytes, length, &found)) {
        case Detection::kConverted:
            set_decoded(r, found.text, found.length, found.length + 1);
            warnf(r, "encoding: detected %s", found.encoding);
            return 0;
        case Detection::kNoMemory:
            return kDecodeNoMemory;
        case Detection::kNotBuiltIn:
            warnf(r, "%s", kWarnNoDetector);
            break;
        case Detection::kNoAnswer:
            break;
    }
    return fallback_chain(r, bytes, length);
}

int not_utf8(ParseResult &r, const char *bytes, size_t length, bool detect) {
    return detect ? detected_route(r, bytes, length) : fallback_chain(r, bytes, length);
}

// No name, a UTF-8 name or "auto": valid text is taken as it is (copied
// while it is tested, or in the caller's own buffer), anything else goes to
// the chain, or with `detect` to detection first.
int utf8_route(ParseResult &r, const char *bytes, size_t length, char **adoptable, bool detect) {
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    bool own = adoptable != nullptr && *adoptable != nullptr;
    size_t size = 0;
    char *copy = own || length == SIZE_MAX ? nullptr : take_text_buffer(r, length + 1, &size);
    if (copy == nullptr) {
        // Test first, then take the caller's buffer or report the memory.
        if (!check_utf8(b, length, nullptr)) return not_utf8(r, bytes, length, detect);
        return own ? copy_through(r, bytes, length, adoptable) : kDecodeNoMemory;
    }
    if (!check_utf8(b, length, reinterpret_cast<unsigned char *>(copy))) {
        std::free(copy);
        return not_utf8(r, bytes, length, detect);
    }
    copy[length] = '\0';
    set_decoded(r, copy, length, size);
    return 0;
}

int fallback_chain(ParseResult &r, const char *bytes, size_t length) {
    for (const FallbackStep &step : kFallbackChain) {
        Decoded out{};
        if (convert_to_utf8(r, step.converter, bytes, length, &out) == 0) {
            r.decoded = out;
            warnf(r, "%s", step.warning);
            return 0;
        }
    }
    if (int rc = copy_through(r, bytes, length); rc != 0) return rc;
    warnf(r, "%s", kWarnCopied);
    return 0;
}

}  // namespace

int decode_to_utf8(ParseResult &r, const char *bytes, size_t length, const char *encoding,
                   char **adoptable) noexcept {
    std::free(r.decoded.text);
    set_decoded(r, nullptr, 0, 0);
    if (bytes == nullptr || length == 0) return copy_through(r, "", 0);

    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    const char *converter = converter_name(encoding);
    for (const MarkRoute &route : kMarkRoutes)
        if (length >= route.mark_length && std::memcmp(bytes, route.mark, route.mark_length) == 0)
            return mark_route(r, route, bytes, length);
    if (length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        bytes += 3;
        length -= 3;
    }
    bool detect = converter == kAuto;
    if (converter != nullptr && !detect && std::strcmp(converter, "UTF-8") != 0)
        return named_route(r, converter, bytes, length);
    return utf8_route(r, bytes, length, adoptable, detect);
}

}  // namespace vokra::detail
