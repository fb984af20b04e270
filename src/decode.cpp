// Decoding the input to UTF-8: byte-order marks, encoding names, the UTF-8
// validity test, the converting routes and the fallback chain.
#include <cstdint>
#include <cstring>

#include "codecs.h"
#include "decode.h"
#include "encoding_detect.h"
#include "record.h"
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
// The other encoding warnings say how a text was read; under "warnings" =
// "defects" they are left out, since the whole text comes back converted.
// Only bytes copied as they are, which are no UTF-8, still warn.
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
// partial. Where the machine has vectors, blocks of 64 bytes go first (how
// far they reach, or kNotUtf8), then the bytes after them one by one.

#ifdef VOKRA_SCAN_VECTOR
constexpr size_t kNotUtf8 = SIZE_MAX;

// Sixty-four bytes at a time, one bit a byte: a block of ASCII is only
// copied; in any other, the continuation bytes the leads announce (one, two
// or three after C0..DF, E0..EF, F0..F7) must be exactly the continuation
// bytes there are, the announcement carried over from one block to the
// next.
size_t check_blocks(const unsigned char *b, size_t length, unsigned char *copy, uint32_t &announced) {
    size_t p = 0;
    for (; length - p >= 64; p += 64) {
        Bytes v[4];
        load64(b + p, v);
        if (copy != nullptr)
            for (int i = 0; i < 4; ++i) store16(copy + p + 16 * i, v[i]);
        if (marks(high_bytes(either(either(v[0], v[1]), either(v[2], v[3])))) == 0) {
            if (announced != 0) return kNotUtf8;
            continue;
        }
        uint64_t high = top_bits64(v[0], v[1], v[2], v[3]);
        uint64_t lead = ~at_most64<0xBF>(v) & high;
        uint64_t lead3 = ~at_most64<0xDF>(v) & high;
        uint64_t lead4 = 0;
        if (lead3 != 0) {  // three- and four-byte sequences, and the bytes that lead nothing
            lead4 = ~at_most64<0xEF>(v) & high;
            if ((~at_most64<0xF7>(v) & high) != 0) return kNotUtf8;
        }
        uint64_t owed = (lead << 1) | (lead3 << 2) | (lead4 << 3) | announced;
        if (owed != (high & ~lead)) return kNotUtf8;
        announced = static_cast<uint32_t>((lead >> 63) | (lead3 >> 62) | (lead4 >> 61));
    }
    return p;
}
#endif

#if defined(VOKRA_DISPATCH) && defined(VOKRA_SCAN_SSE2)
// The same test where the machine has AVX2 (asked at run time, cpu.h; a
// build without the dispatched forms runs the 16-byte one), without
// masks: every byte of a vector at once. A byte must be a continuation byte
// (80..BF) exactly when a byte before it announces one there: C0..FF just
// before, E0..FF two before, F0..FF three before; F8..FF lead nothing.

VOKRA_TARGET_BEGIN("avx2")

// The bytes of x, each moved k places up, the first k from the end of prev.
template <int K>
[[gnu::always_inline]] inline __m256i bytes_before(__m256i prev, __m256i x) {
    return _mm256_alignr_epi8(x, _mm256_permute2x128_si256(prev, x, 0x21), 16 - K);
}

// Nonzero in each byte of x above `limit` (unsigned).
[[gnu::always_inline]] inline __m256i above(__m256i x, int limit) {
    return _mm256_subs_epu8(x, _mm256_set1_epi8(static_cast<char>(limit)));
}

// Nonzero in each byte of x that breaks the rule, given the vector before.
[[gnu::always_inline]] inline __m256i rule_breaks(__m256i prev, __m256i x) {
    __m256i owed = _mm256_or_si256(above(bytes_before<1>(prev, x), 0xBF),
                                   _mm256_or_si256(above(bytes_before<2>(prev, x), 0xDF),
                                                   above(bytes_before<3>(prev, x), 0xEF)));
    __m256i continuation = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xC0)), x);  // 80..BF, as signed bytes
    __m256i not_owed = _mm256_cmpeq_epi8(owed, _mm256_setzero_si256());
    return _mm256_or_si256(_mm256_cmpeq_epi8(not_owed, continuation), above(x, 0xF7));
}

// The byte above which each byte of a vector announces a byte past its end:
// bytes 29, 30 and 31 from F0, E0 and C0 on, the others never.
struct ReachPastEnd {
    unsigned char above[32];
};

constexpr ReachPastEnd make_reach_past_end() {
    ReachPastEnd t{};
    for (unsigned char &limit : t.above) limit = 0xFF;
    t.above[29] = 0xEF;
    t.above[30] = 0xDF;
    t.above[31] = 0xBF;
    return t;
}

constexpr ReachPastEnd kReachPastEnd = make_reach_past_end();

// Whether the last bytes of x announce continuation bytes after it.
[[gnu::always_inline]] inline bool leaves_open(__m256i x) {
    __m256i limits = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kReachPastEnd.above));
    __m256i open = _mm256_subs_epu8(x, limits);
    return _mm256_testz_si256(open, open) == 0;
}

size_t check_blocks_avx2(const unsigned char *b, size_t length, unsigned char *copy) {
    __m256i prev = _mm256_setzero_si256();
    bool open = false;  // whether prev announces bytes of the next vector
    size_t p = 0;
    for (; length - p >= 64; p += 64) {
        const auto *in = reinterpret_cast<const __m256i *>(b + p);
        __m256i v0 = _mm256_loadu_si256(in), v1 = _mm256_loadu_si256(in + 1);
        if (copy != nullptr) {
            auto *out = reinterpret_cast<__m256i *>(copy + p);
            _mm256_storeu_si256(out, v0);
            _mm256_storeu_si256(out + 1, v1);
        }
        if (_mm256_movemask_epi8(_mm256_or_si256(v0, v1)) == 0) {
            if (open) return kNotUtf8;
            prev = v1;
            continue;
        }
        __m256i breaks = _mm256_or_si256(rule_breaks(prev, v0), rule_breaks(v0, v1));
        if (_mm256_testz_si256(breaks, breaks) == 0) return kNotUtf8;
        prev = v1;
        open = leaves_open(v1);
    }
    return p;
}

VOKRA_TARGET_END

// The continuation bytes that the three bytes before p still announce at p
// on, as a bit each (bit 0 for p itself): what the blocks leave to the tail.
uint32_t announced_at(const unsigned char *b, size_t p) {
    uint32_t announced = 0;
    for (size_t k = 1; k <= 3 && k <= p; ++k) {
        size_t n = utf8_lead_length(b[p - k]);
        if (n > k) announced |= (1u << (n - k)) - 1u;
    }
    return announced;
}
#endif

bool check_utf8(const unsigned char *b, size_t length, unsigned char *copy) {
    size_t p = 0;
#ifdef VOKRA_SCAN_VECTOR
    uint32_t announced = 0;  // continuation bytes owed at the next byte on
#if defined(VOKRA_DISPATCH) && defined(VOKRA_SCAN_SSE2)
    if (cpu_has_avx2()) {
        p = check_blocks_avx2(b, length, copy);
        if (p != kNotUtf8) announced = announced_at(b, p);
    } else {
        p = check_blocks(b, length, copy, announced);
    }
#else
    p = check_blocks(b, length, copy, announced);
#endif
    if (p == kNotUtf8) return false;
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

// The pass-through copy. When it cannot be allocated the decode reports
// kDecodeNoMemory without a message (*out stays empty), and a parse returns
// VOKRA_ERR_NOMEM as for any other allocation failure.
//
// A caller that owns the input buffer may offer it (`input`: the text buffer
// holding the bytes, with room for one more); the text is then moved to its
// start and the buffer taken over instead of copied (its size recorded as
// the text's, length + 1).
int copy_through(ParseResult &r, const char *bytes, size_t length, Decoded *out, Decoded *input = nullptr) {
    if (input != nullptr && input->text != nullptr) {
        char *buffer = input->text;
        *input = Decoded{};
        if (bytes != buffer) std::memmove(buffer, bytes, length);
        buffer[length] = '\0';
        *out = Decoded{buffer, length, length + 1};
        return 0;
    }
    if (length == SIZE_MAX) return kDecodeNoMemory;
    size_t size = 0;
    char *copy = take_text_buffer(r, length + 1, &size);
    if (copy == nullptr) return kDecodeNoMemory;
    if (length != 0) std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    *out = Decoded{copy, length, size};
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
int mark_route(ParseResult &r, const MarkRoute &route, const char *bytes, size_t length, Decoded *out) {
    r.decoder = route.converter;
    if (convert_to_utf8(r, route.converter, bytes + route.mark_length, length - route.mark_length, out) != 0) {
        set_error(r, "%s", route.failure);
        return 1;
    }
    return 0;
}

int named_route(ParseResult &r, const char *converter, const char *bytes, size_t length, Decoded *out) {
    r.decoder = converter;
    if (convert_to_utf8(r, converter, bytes, length, out) != 0) {
        set_error(r, "iconv %s fail", converter);
        return 1;
    }
    return 0;
}

int fallback_chain(ParseResult &r, const char *bytes, size_t length, Decoded *out);

// "auto" for text that is not UTF-8: the detected encoding when one
// converts cleanly, else the chain.
int detected_route(ParseResult &r, const char *bytes, size_t length, Decoded *out) {
    DetectedText found{};
    switch (detect_and_convert(bytes, length, &found, &r.pins)) {
        case Detection::kConverted:
            *out = Decoded{found.text, found.length, found.length + 1};
            r.decoder = found.encoding;
            if (!r.defects_only) warnf(r, "encoding: detected %s", found.encoding);
            return 0;
        case Detection::kNoMemory:
            return kDecodeNoMemory;
        case Detection::kNotBuiltIn:
            if (!r.defects_only) warnf(r, "%s", kWarnNoDetector);
            break;
        case Detection::kNoAnswer:
            break;
    }
    return fallback_chain(r, bytes, length, out);
}

int not_utf8(ParseResult &r, const char *bytes, size_t length, bool detect, Decoded *out) {
    return detect ? detected_route(r, bytes, length, out) : fallback_chain(r, bytes, length, out);
}

// No name, a UTF-8 name or "auto": valid text is taken as it is (copied
// while it is tested, or in the caller's own buffer), anything else goes to
// the chain, or with `detect` to detection first.
int utf8_route(ParseResult &r, const char *bytes, size_t length, Decoded *input, bool detect, Decoded *out) {
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    bool own = input != nullptr && input->text != nullptr;
    size_t size = 0;
    char *copy = own || length == SIZE_MAX ? nullptr : take_text_buffer(r, length + 1, &size);
    if (copy == nullptr) {
        // Test first, then take the caller's buffer or report the memory.
        if (!check_utf8(b, length, nullptr)) return not_utf8(r, bytes, length, detect, out);
        return own ? copy_through(r, bytes, length, out, input) : kDecodeNoMemory;
    }
    if (!check_utf8(b, length, reinterpret_cast<unsigned char *>(copy))) {
        // Kept: the kept buffer of the last parse it may be is large enough
        // for the chain's steps.
        keep_text_buffer(r, copy, size);
        return not_utf8(r, bytes, length, detect, out);
    }
    copy[length] = '\0';
    *out = Decoded{copy, length, size};
    return 0;
}

int fallback_chain(ParseResult &r, const char *bytes, size_t length, Decoded *out) {
    for (const FallbackStep &step : kFallbackChain) {
        if (convert_to_utf8(r, step.converter, bytes, length, out) == 0) {
            r.decoder = step.converter;
            if (!r.defects_only) warnf(r, "%s", step.warning);
            return 0;
        }
    }
    if (int rc = copy_through(r, bytes, length, out); rc != 0) return rc;
    r.decoded_as_bytes = true;
    warnf(r, "%s", kWarnCopied);
    return 0;
}

}  // namespace

const char *settled_converter(const char *bytes, size_t length, const char *encoding) noexcept {
    for (const MarkRoute &route : kMarkRoutes)
        if (length >= route.mark_length && std::memcmp(bytes, route.mark, route.mark_length) == 0)
            return route.converter;
    const char *converter = converter_name(encoding);
    if (converter == nullptr || converter == kAuto || std::strcmp(converter, "UTF-8") == 0) return nullptr;
    return converter;
}

bool copy_if_utf8(const char *bytes, size_t length, char *copy) noexcept {
    return check_utf8(reinterpret_cast<const unsigned char *>(bytes), length, reinterpret_cast<unsigned char *>(copy));
}

size_t copy_replacing_non_utf8(const char *bytes, size_t length, char *out) noexcept {
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    size_t w = 0;
    for (size_t p = 0; p < length;) {
        size_t n = utf8_lead_length(b[p]);
        bool whole = n != 0 && n <= length - p;
        for (size_t i = 1; whole && i < n; ++i) whole = (b[p + i] & 0xC0) == 0x80;
        if (!whole) {
            std::memcpy(out + w, "\xEF\xBF\xBD", 3);
            w += 3;
            ++p;
            continue;
        }
        std::memcpy(out + w, b + p, n);
        w += n;
        p += n;
    }
    return w;
}

int decode_to_utf8(ParseResult &r, const char *bytes, size_t length, const char *encoding, Decoded *out,
                   Decoded *input) noexcept {
    *out = Decoded{};
    if (bytes == nullptr || length == 0) return copy_through(r, "", 0, out);

    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    const char *converter = converter_name(encoding);
    for (const MarkRoute &route : kMarkRoutes)
        if (length >= route.mark_length && std::memcmp(bytes, route.mark, route.mark_length) == 0)
            return mark_route(r, route, bytes, length, out);
    if (length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        bytes += 3;
        length -= 3;
    }
    bool detect = converter == kAuto;
    if (converter != nullptr && !detect && std::strcmp(converter, "UTF-8") != 0)
        return named_route(r, converter, bytes, length, out);
    return utf8_route(r, bytes, length, input, detect, out);
}

}  // namespace vokra::detail
