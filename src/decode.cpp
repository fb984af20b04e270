// Decoding the input to UTF-8: byte-order marks, encoding names, the UTF-8
// validity test, the converting routes and the fallback chain.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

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

// UTF-16 by mark. The converter writes the mark itself as U+FEFF; that one
// leading character is dropped so the text reads like its UTF-8 twin.
int utf16_route(ParseResult &r, const char *from, const char *bytes, size_t length, const char *failure) {
    char *out = nullptr;
    size_t n = 0;
    if (iconv_to_utf8(from, bytes, length, &out, &n) != 0) {
        set_error(r, "%s", failure);
        return 1;
    }
    if (n >= 3 && std::memcmp(out, "\xEF\xBB\xBF", 3) == 0) {
        n -= 3;
        std::memmove(out, out + 3, n + 1);
    }
    set_decoded(r, out, n, n + 1);
    return 0;
}

int named_route(ParseResult &r, const char *converter, const char *bytes, size_t length) {
    char *out = nullptr;
    size_t n = 0;
    if (iconv_to_utf8(converter, bytes, length, &out, &n) != 0) {
        set_error(r, "iconv %s fail", converter);
        return 1;
    }
    set_decoded(r, out, n, n + 1);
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
        char *out = nullptr;
        size_t n = 0;
        if (iconv_to_utf8(step.converter, bytes, length, &out, &n) == 0) {
            set_decoded(r, out, n, n + 1);
            warnf(r, "%s", step.warning);
            return 0;
        }
    }
    if (int rc = copy_through(r, bytes, length); rc != 0) return rc;
    warnf(r, "%s", kWarnCopied);
    return 0;
}

}  // namespace

int iconv_to_utf8(const char *from, const char *bytes, size_t length, char **out_text,
                  size_t *out_length) noexcept {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    // 4 * n + 16 bytes: room for any of the table's encodings, checked.
    if (length > (SIZE_MAX - 16) / 4) {
        iconv_close(cd);
        return -1;
    }
    size_t capacity = 4 * length + 16;
    char *buffer = static_cast<char *>(std::malloc(capacity));
    if (buffer == nullptr) {
        iconv_close(cd);
        return -1;
    }
    char *in = const_cast<char *>(bytes);
    size_t in_left = length;
    char *out = buffer;
    size_t out_left = capacity - 1;
    size_t rc = iconv(cd, &in, &in_left, &out, &out_left);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) {
        std::free(buffer);
        return -1;
    }
    size_t n = static_cast<size_t>(out - buffer);
    buffer[n] = '\0';
    // Give back the unused room; keep the larger buffer if that fails.
    if (void *shrunk = std::realloc(buffer, n + 1)) buffer = static_cast<char *>(shrunk);
    *out_text = buffer;
    *out_length = n;
    return 0;
}

int decode_to_utf8(ParseResult &r, const char *bytes, size_t length, const char *encoding,
                   char **adoptable) noexcept {
    std::free(r.decoded.text);
    set_decoded(r, nullptr, 0, 0);
    if (bytes == nullptr || length == 0) return copy_through(r, "", 0);

    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    const char *converter = converter_name(encoding);
    if (length >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return utf16_route(r, "UTF-16LE", bytes, length, "utf16le fail");
    if (length >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return utf16_route(r, "UTF-16BE", bytes, length, "utf16be fail");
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
