// Conversion to UTF-8 by converter name: the built-in decoders for the
// encodings of the fallback chain, the byte-order marks and the detector's
// answers (with their usual names), the platform
// converter (iconv) for every other name, when the library has one, whose
// descriptors each object keeps open until its next conversion with the
// same name, its clear or its free.
#include <cstdlib>
#include <cstring>

#include "codecs.h"
#include "decode.h"
#include "record.h"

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
// folding as the platform converter compares them: each decoder's glibc name
// and the aliases glibc gives the same converter, so that a name reads the
// same with or without glibc. GB18030 is reached as a converter name of
// "auto" only: the caller's "gb18030" reads as GBK (decode.cpp). SHIFT_JIS
// and SJIS are not CP932 in glibc (0x5C, 0x7E and the NEC rows differ), so
// they go to the platform converter.
constexpr BuiltIn kBuiltIns[] = {
    {"UTF-16LE", Codec::Utf16Le}, {"UTF-16BE", Codec::Utf16Be}, {"UTF-32LE", Codec::Utf32Le},
    {"UTF-32BE", Codec::Utf32Be}, {"GBK", Codec::Gbk},          {"CP1252", Codec::Cp1252},
    {"ISO-8859-1", Codec::Latin1},
    {"CP1250", Codec::Cp1250}, {"WINDOWS-1250", Codec::Cp1250},
    {"CP1251", Codec::Cp1251}, {"WINDOWS-1251", Codec::Cp1251},
    {"CP1253", Codec::Cp1253}, {"WINDOWS-1253", Codec::Cp1253},
    {"CP1254", Codec::Cp1254}, {"WINDOWS-1254", Codec::Cp1254},
    {"CP1256", Codec::Cp1256}, {"WINDOWS-1256", Codec::Cp1256},
    {"CP1257", Codec::Cp1257}, {"WINDOWS-1257", Codec::Cp1257},
    {"KOI8-R", Codec::Koi8R},  {"KOI8R", Codec::Koi8R},
    {"KOI8-U", Codec::Koi8U},  {"KOI8U", Codec::Koi8U},
    {"ISO-8859-2", Codec::Iso8859_2},   {"ISO8859-2", Codec::Iso8859_2},   {"LATIN2", Codec::Iso8859_2},
    {"ISO-8859-3", Codec::Iso8859_3},   {"ISO8859-3", Codec::Iso8859_3},   {"LATIN3", Codec::Iso8859_3},
    {"ISO-8859-4", Codec::Iso8859_4},   {"ISO8859-4", Codec::Iso8859_4},   {"LATIN4", Codec::Iso8859_4},
    {"ISO-8859-5", Codec::Iso8859_5},   {"ISO8859-5", Codec::Iso8859_5},   {"CYRILLIC", Codec::Iso8859_5},
    {"ISO-8859-6", Codec::Iso8859_6},   {"ISO8859-6", Codec::Iso8859_6},   {"ARABIC", Codec::Iso8859_6},
    {"ISO-8859-7", Codec::Iso8859_7},   {"ISO8859-7", Codec::Iso8859_7},   {"GREEK", Codec::Iso8859_7},
    {"ISO-8859-8", Codec::Iso8859_8},   {"ISO8859-8", Codec::Iso8859_8},   {"HEBREW", Codec::Iso8859_8},
    {"ISO-8859-9", Codec::Iso8859_9},   {"ISO8859-9", Codec::Iso8859_9},   {"LATIN5", Codec::Iso8859_9},
    {"ISO-8859-10", Codec::Iso8859_10}, {"ISO8859-10", Codec::Iso8859_10}, {"LATIN6", Codec::Iso8859_10},
    {"ISO-8859-11", Codec::Iso8859_11}, {"ISO8859-11", Codec::Iso8859_11},
    {"ISO-8859-13", Codec::Iso8859_13}, {"ISO8859-13", Codec::Iso8859_13}, {"LATIN7", Codec::Iso8859_13},
    {"ISO-8859-15", Codec::Iso8859_15}, {"ISO8859-15", Codec::Iso8859_15}, {"LATIN9", Codec::Iso8859_15},
    {"ISO-8859-16", Codec::Iso8859_16}, {"ISO8859-16", Codec::Iso8859_16}, {"LATIN10", Codec::Iso8859_16},
    {"IBM852", Codec::Ibm852}, {"CP852", Codec::Ibm852},
    {"IBM855", Codec::Ibm855}, {"CP855", Codec::Ibm855},
    {"IBM865", Codec::Ibm865}, {"CP865", Codec::Ibm865},
    {"IBM866", Codec::Ibm866}, {"CP866", Codec::Ibm866},
    {"MAC-CENTRALEUROPE", Codec::MacCentralEurope},
    {"MAC-CYRILLIC", Codec::MacCyrillic}, {"MACCYRILLIC", Codec::MacCyrillic},
    {"TIS-620", Codec::Tis620}, {"TIS620", Codec::Tis620},
    {"VISCII", Codec::Viscii},
    {"CP932", Codec::Cp932},   {"WINDOWS-31J", Codec::Cp932}, {"MS932", Codec::Cp932},
    {"EUC-JP", Codec::EucJp},  {"EUCJP", Codec::EucJp},
    {"CP949", Codec::Cp949},   {"UHC", Codec::Cp949},
    {"EUC-KR", Codec::EucKr},  {"EUCKR", Codec::EucKr},
    {"BIG5", Codec::Big5},     {"BIG-5", Codec::Big5},        {"CP950", Codec::Big5},
    {"GB18030", Codec::Gb18030},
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
//
// The room is exact for the single-byte encodings and near for the others,
// and of a new buffer only what the decode is sure to write when it succeeds
// is made resident at once. Room past the text is never written, so it never
// becomes resident either: a shrinking realloc would give back only address
// space, and nothing promises it would not copy.
int builtin_to_utf8(ParseResult *r, Codec codec, const char *bytes, size_t length, Decoded *out) noexcept {
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    size_t room = 0;
    if (!utf8_room(codec, in, length, &room)) return -1;
    size_t size = room + 1;
    char *buffer = r != nullptr ? take_text_buffer(*r, room + 1, &size, utf8_likely(codec, length, room))
                                : static_cast<char *>(std::malloc(size));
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
inline bool opened(iconv_t cd) noexcept { return cd != reinterpret_cast<iconv_t>(-1); }

// glibc loads a converter module with the first descriptor of its kind and
// unloads it a few closes after the last, so a host alternating names had
// it loaded and unloaded again and again (under the loader's locks, which
// also cost threads their parallelism). An object therefore keeps the
// descriptor of its last conversion with each name open, until its next
// conversion with that name (which opens its own first), its clear or its
// free: the module stays loaded while the object lives, and a parse opens
// and closes as many descriptors as before, one, only later.
//
// Kept, never used again: each conversion opens a fresh descriptor.
// iconv(cd, NULL, ...) resets the shift state only; glibc's UTF-16 and
// UTF-32 converters read the byte-order mark on a descriptor's first call
// alone, so a reused one would read a second text in the first one's byte
// order. Kept per object rather than per process: objects share no lock,
// and a clear still leaves the library holding no memory. The slots live
// in the record, so keeping costs no allocation; a name too long for a slot
// is closed at once, as before.
void keep_converter(ConverterPins *pins, const char *from, iconv_t cd) noexcept {
    size_t n = std::strlen(from);
    if (pins == nullptr || n >= kPinnedNameSize) {
        iconv_close(cd);
        return;
    }
    // The slot of this name, else a free one, else the least lately used.
    PinnedConverter *slot = &pins->slots[0];
    for (PinnedConverter &s : pins->slots) {
        if (s.descriptor != nullptr && std::strcmp(s.name, from) == 0) {
            slot = &s;
            break;
        }
        if (slot->descriptor != nullptr && (s.descriptor == nullptr || s.last_use < slot->last_use)) slot = &s;
    }
    if (slot->descriptor != nullptr) iconv_close(static_cast<iconv_t>(slot->descriptor));
    std::memcpy(slot->name, from, n + 1);
    slot->descriptor = cd;
    slot->last_use = ++pins->uses;
}

int iconv_to_utf8(ConverterPins *pins, const char *from, const char *bytes, size_t length,
                  Decoded *decoded) noexcept {
    // 4 * n + 16 bytes: room for any encoding, checked.
    if (length > (SIZE_MAX - 16) / 4) return -1;
    iconv_t cd = iconv_open("UTF-8", from);
    if (!opened(cd)) return -1;
    size_t capacity = 4 * length + 16;
    char *buffer = static_cast<char *>(std::malloc(capacity));
    size_t rc = static_cast<size_t>(-1);
    char *out = buffer;
    if (buffer != nullptr) {
        char *in = const_cast<char *>(bytes);
        size_t in_left = length;
        size_t out_left = capacity - 1;
        rc = iconv(cd, &in, &in_left, &out, &out_left);
    }
    keep_converter(pins, from, cd);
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

int convert(ParseResult *r, ConverterPins *pins, const char *from, const char *bytes, size_t length,
            Decoded *out) noexcept {
    for (const BuiltIn &row : kBuiltIns)
        if (str_ieq(from, row.name)) return builtin_to_utf8(r, row.codec, bytes, length, out);
#if VOKRA_HAVE_ICONV
    return iconv_to_utf8(pins, from, bytes, length, out);
#else
    (void)pins;
    return -1;  // no converter for any other name
#endif
}

}  // namespace

bool find_builtin(const char *name, Codec *codec, const char **table_name) noexcept {
    for (const BuiltIn &row : kBuiltIns)
        if (name != nullptr && str_ieq(name, row.name)) {
            *codec = row.codec;
            *table_name = row.name;
            return true;
        }
    return false;
}

int convert_to_utf8(ParseResult &r, const char *from, const char *bytes, size_t length, Decoded *out) noexcept {
    return convert(&r, &r.pins, from, bytes, length, out);
}

int convert_to_utf8(ConverterPins *pins, const char *from, const char *bytes, size_t length, char **out_text,
                    size_t *out_length) noexcept {
    Decoded out{};
    if (convert(nullptr, pins, from, bytes, length, &out) != 0) return -1;
    *out_text = out.text;
    *out_length = out.length;
    return 0;
}

void release_converter_pins(ConverterPins &pins) noexcept {
#if VOKRA_HAVE_ICONV
    for (PinnedConverter &slot : pins.slots)
        if (slot.descriptor != nullptr) iconv_close(static_cast<iconv_t>(slot.descriptor));
#endif
    pins = ConverterPins{};
}

}  // namespace vokra::detail
