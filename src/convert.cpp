// Conversion to UTF-8 by converter name: the built-in decoders for the
// encodings of the fallback chain and the byte-order marks, the platform
// converter (iconv) for every other name, when the library has one.
#include <cstdlib>
#include <cstring>

#include "codecs.h"
#include "internal.h"

#if VOKRA_HAVE_ICONV
#include <iconv.h>
#endif

namespace vokra::detail {

namespace {

struct BuiltIn {
    const char *name;
    Codec codec;
};

// The converter names the built-in decoders serve, compared under ASCII
// folding as the platform converter compares them.
constexpr BuiltIn kBuiltIns[] = {
    {"UTF-16LE", Codec::Utf16Le}, {"UTF-16BE", Codec::Utf16Be}, {"UTF-32LE", Codec::Utf32Le},
    {"UTF-32BE", Codec::Utf32Be}, {"GBK", Codec::Gbk},          {"CP1252", Codec::Cp1252},
    {"ISO-8859-1", Codec::Latin1},
};

// Gives back the unused room of a malloc buffer holding n bytes and a NUL;
// the larger buffer is kept when that fails.
Decoded trimmed(char *buffer, size_t n, size_t size) noexcept {
    if (void *shrunk = std::realloc(buffer, n + 1)) return Decoded{static_cast<char *>(shrunk), n, n + 1};
    return Decoded{buffer, n, size};
}

// Decodes into a text buffer of the record, when there is one: the one kept
// from the last parse when it is large enough, so a text read again costs no
// new memory, and kept again when the decode fails, for the next step of the
// chain. Without a record, into a buffer of its own, trimmed.
int builtin_to_utf8(ParseResult *r, Codec codec, const char *bytes, size_t length, Decoded *out) noexcept {
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    size_t room = 0;
    if (!utf8_room(codec, in, length, &room)) return -1;
    size_t size = room + 1;
    char *buffer = r != nullptr ? take_text_buffer(*r, room + 1, &size) : static_cast<char *>(std::malloc(size));
    if (buffer == nullptr) return -1;
    DecodeEnd d = decode(codec, in, length, buffer);
    if (d.stop != Stop::Done) {
        if (r != nullptr) keep_text_buffer(*r, buffer, size);
        else std::free(buffer);
        return -1;
    }
    buffer[d.written] = '\0';
    *out = r != nullptr ? Decoded{buffer, d.written, size} : trimmed(buffer, d.written, size);
    return 0;
}

#if VOKRA_HAVE_ICONV
int iconv_to_utf8(const char *from, const char *bytes, size_t length, Decoded *decoded) noexcept {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    // 4 * n + 16 bytes: room for any encoding, checked.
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
    *decoded = trimmed(buffer, n, capacity);
    return 0;
}
#endif

int convert(ParseResult *r, const char *from, const char *bytes, size_t length, Decoded *out) noexcept {
    for (const BuiltIn &row : kBuiltIns)
        if (str_ieq(from, row.name)) return builtin_to_utf8(r, row.codec, bytes, length, out);
#if VOKRA_HAVE_ICONV
    return iconv_to_utf8(from, bytes, length, out);
#else
    return -1;  // no converter for any other name
#endif
}

}  // namespace

int convert_to_utf8(ParseResult &r, const char *from, const char *bytes, size_t length, Decoded *out) noexcept {
    return convert(&r, from, bytes, length, out);
}

int convert_to_utf8(const char *from, const char *bytes, size_t length, char **out_text,
                    size_t *out_length) noexcept {
    Decoded out{};
    if (convert(nullptr, from, bytes, length, &out) != 0) return -1;
    *out_text = out.text;
    *out_length = out.length;
    return 0;
}

}  // namespace vokra::detail
