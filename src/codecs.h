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

struct ParseResult;
struct Decoded;
struct ConverterPins;

// The single-byte code pages from Cp1250 to Viscii are in the order of the
// generated tables (kPageHigh).
enum class Codec : uint8_t {
    Utf16Le, Utf16Be, Utf32Le, Utf32Be, Gbk, Cp1252, Latin1,
    Cp1250, Cp1251, Cp1253, Cp1254, Cp1256, Cp1257, Koi8R, Koi8U,
    Iso8859_2, Iso8859_3, Iso8859_4, Iso8859_5, Iso8859_6, Iso8859_7, Iso8859_8, Iso8859_9,
    Iso8859_10, Iso8859_11, Iso8859_13, Iso8859_15, Iso8859_16,
    Ibm852, Ibm855, Ibm865, Ibm866, MacCentralEurope, MacCyrillic, Tis620, Viscii,
    Cp932, EucJp, Cp949, EucKr, Big5, Gb18030,
};

// How a decode ended: the whole input read, an illegal sequence, or a
// sequence cut off by the end of the input (iconv's EILSEQ and EINVAL).
enum class Stop : uint8_t { Done, Illegal, Incomplete };

struct DecodeEnd {
    Stop stop;
    size_t read;     // input bytes decoded: all, or up to the failing sequence
    size_t written;  // UTF-8 bytes written for them
};

// The room `out` needs to decode these `length` bytes (no NUL), found by a
// quick scan: at least what the decoder writes, with a few bytes for its
// stores past the end. Exact for the single-byte encodings (each byte
// counted as the one to three bytes it becomes), near for GBK (the text's
// bytes, and one more for each above ASCII, two for 0x80 and for those CP1252
// makes three bytes of, so that the chain's CP1252 and ISO-8859-1 steps fit
// in the room of its GBK step) and the other multi-byte encodings (each byte
// above ASCII counted as two, or three where a pair's character lies beyond
// the BMP, or as the three bytes of a character it is alone), the most the units
// can write for UTF-16 and UTF-32. False when the decode would fail for sure
// (a byte the encoding never takes, as CP1252's undefined ones or 0xFF in
// GBK) or the room does not fit a size_t.
bool utf8_room(Codec codec, const unsigned char *in, size_t length, size_t *room) noexcept;

// Of that room, what a decode that succeeds is likely to write: all of it
// for the single-byte encodings, what Chinese text writes for GBK and the
// other multi-byte ones (the input's bytes, half a byte more for each above
// ASCII), a byte per unit for
// UTF-16 and UTF-32.
size_t utf8_likely(Codec codec, size_t length, size_t room) noexcept;

// Decodes `length` bytes into `out`, which has utf8_room bytes. Writes no NUL;
// after a failure `out` holds the text before the failing sequence, and
// bytes past it may have been written too.
DecodeEnd decode(Codec codec, const unsigned char *in, size_t length, char *out) noexcept;

// The built-in decoder of a converter name (ASCII case folded), and the
// name as its table writes it (*table_name, a constant text); false when
// only the platform converter may know the name.
bool find_builtin(const char *name, Codec *codec, const char **table_name) noexcept;

// The code unit of an encoding's lines: 2 bytes for UTF-16, 4 for UTF-32,
// 1 for the others, in which LF and CR are never part of a character.
inline size_t code_unit(Codec codec) noexcept {
    switch (codec) {
        case Codec::Utf16Le: case Codec::Utf16Be: return 2;
        case Codec::Utf32Le: case Codec::Utf32Be: return 4;
        default: return 1;
    }
}

inline bool big_endian_units(Codec codec) noexcept { return codec == Codec::Utf16Be || codec == Codec::Utf32Be; }

// Converts `length` bytes from the encoding `from` (a converter name) to
// UTF-8 into *out: with the built-in decoder of that name (ASCII case
// folded), in a text buffer of the record (the kept one when it is large
// enough; given back to be kept after a failure), else with the platform
// converter, when the library is built with one. Returns 0 on success, -1
// on failure (a refused name, an illegal or cut-off sequence, no memory).
int convert_to_utf8(ParseResult &r, const char *from, const char *bytes, size_t length, Decoded *out) noexcept;

// As above without a record (encoding detection): the text in a malloc
// buffer of its own, NUL-terminated, of its length. `pins` (may be null) are
// the object's, which hold the platform converter's modules loaded.
int convert_to_utf8(ConverterPins *pins, const char *from, const char *bytes, size_t length, char **out_text,
                    size_t *out_length) noexcept;

}  // namespace vokra::detail

#endif
