// Private header: the built-in decoders to UTF-8 (codecs.cpp, tables in the
// generated codec_tables.cpp) and the conversion that picks a built-in decoder
// or the platform converter by name (convert.cpp).
//
// The built-in decoders give what glibc's converter gives for the same name,
// byte for byte, and fail where it fails: the fallback chain and the
// byte-order-mark routes then read a text the same way on every platform,
// also where the C library has no converter for these encodings (Android).
#ifndef VOKRA_CODECS_H
#define VOKRA_CODECS_H

#include <cstddef>
#include <cstdint>

namespace vokra::detail {

enum class Codec : uint8_t { Utf16Le, Utf16Be, Utf32Le, Utf32Be, Gbk, Cp1252, Latin1 };

// How a decode ended: the whole input read, an illegal sequence, or a
// sequence cut off by the end of the input (iconv's EILSEQ and EINVAL).
enum class Stop : uint8_t { Done, Illegal, Incomplete };

struct DecodeEnd {
    Stop stop;
    size_t read;     // input bytes decoded: all, or up to the failing sequence
    size_t written;  // UTF-8 bytes written for them
};

// The room `out` needs for `length` input bytes of `codec` (no NUL); false
// when it does not fit a size_t.
bool utf8_room(Codec codec, size_t length, size_t *room) noexcept;

// Decodes `length` bytes into `out`, which has utf8_room bytes. Writes no NUL;
// after a failure `out` holds the text before the failing sequence, and
// bytes past it may have been written too.
DecodeEnd decode(Codec codec, const unsigned char *in, size_t length, char *out) noexcept;

// Converts `length` bytes from the encoding `from` (a converter name) to
// UTF-8: with the built-in decoder of that name (ASCII case folded), else
// with the platform converter, when the library is built with one. On
// success returns 0 and hands out a NUL-terminated malloc buffer and its
// length; on failure (a refused name, an illegal or cut-off sequence, no
// memory) returns -1.
int convert_to_utf8(const char *from, const char *bytes, size_t length, char **out_text,
                    size_t *out_length) noexcept;

// The generated tables (codec_tables.cpp).
inline constexpr uint16_t kGbkLead = 0xFFFF;  // in kGbkHigh: the byte leads a pair
inline constexpr unsigned kGbkFirstLead = 0x81, kGbkLastLead = 0xFE;
inline constexpr unsigned kGbkFirstTrail = 0x40, kGbkLastTrail = 0xFE;
extern const uint16_t kCp1252High[128];
extern const uint16_t kGbkHigh[128];
extern const uint16_t kGbkPairs[kGbkLastLead - kGbkFirstLead + 1][kGbkLastTrail - kGbkFirstTrail + 1];

}  // namespace vokra::detail

#endif
