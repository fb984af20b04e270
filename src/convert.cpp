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

// Hands out `buffer` with its n bytes and a NUL, giving back the unused room
// (the larger buffer is kept when that fails).
void hand_out(char *buffer, size_t n, char **out_text, size_t *out_length) noexcept {
    buffer[n] = '\0';
    if (void *shrunk = std::realloc(buffer, n + 1)) buffer = static_cast<char *>(shrunk);
    *out_text = buffer;
    *out_length = n;
}

int builtin_to_utf8(Codec codec, const char *bytes, size_t length, char **out_text, size_t *out_length) noexcept {
    size_t room = 0;
    if (!utf8_room(codec, length, &room) || room == SIZE_MAX) return -1;
    char *buffer = static_cast<char *>(std::malloc(room + 1));
    if (buffer == nullptr) return -1;
    DecodeEnd d = decode(codec, reinterpret_cast<const unsigned char *>(bytes), length, buffer);
    if (d.stop != Stop::Done) {
        std::free(buffer);
        return -1;
    }
    hand_out(buffer, d.written, out_text, out_length);
    return 0;
}

#if VOKRA_HAVE_ICONV
int iconv_to_utf8(const char *from, const char *bytes, size_t length, char **out_text,
                  size_t *out_length) noexcept {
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
    hand_out(buffer, static_cast<size_t>(out - buffer), out_text, out_length);
    return 0;
}
#endif

}  // namespace

int convert_to_utf8(const char *from, const char *bytes, size_t length, char **out_text,
                    size_t *out_length) noexcept {
    for (const BuiltIn &row : kBuiltIns)
        if (str_ieq(from, row.name)) return builtin_to_utf8(row.codec, bytes, length, out_text, out_length);
#if VOKRA_HAVE_ICONV
    return iconv_to_utf8(from, bytes, length, out_text, out_length);
#else
    return -1;  // no converter for any other name
#endif
}

}  // namespace vokra::detail
