// Private header: decoding the input to UTF-8 (decode.cpp) and the
// converter pins an object holds (convert.cpp).
#ifndef VOKRA_DECODE_H
#define VOKRA_DECODE_H

#include <cstddef>

namespace vokra::detail {

struct ParseResult;
struct Decoded;
struct ConverterPins;

// Converts the input to UTF-8 into *out, a text buffer the caller then
// owns. Returns 0 on success, kDecodeFailed when a conversion failed
// (last_error set), or kDecodeNoMemory when a plain copy could not be
// allocated (no message). After a failure *out is empty.
inline constexpr int kDecodeFailed = 1;
inline constexpr int kDecodeNoMemory = 2;
// `input` (may be null) is the caller's text buffer holding the bytes: the
// pass-through route then takes it over as *out (leaving *input empty)
// instead of copying; otherwise it stays the caller's.
int decode_to_utf8(ParseResult &r, const char *bytes, size_t length, const char *encoding, Decoded *out,
                   Decoded *input = nullptr) noexcept;

// The converter that a byte-order mark at the start of `bytes` (at least 4
// of them, or all there are), or else the encoding name, settles on before
// any text is read; null when the text decides (no name, a UTF-8 name,
// "auto").
const char *settled_converter(const char *bytes, size_t length, const char *encoding) noexcept;

// The UTF-8 test of the pass-through, copying the bytes to `copy` as it
// tests them (the copy is partial after a failure).
bool copy_if_utf8(const char *bytes, size_t length, char *copy) noexcept;

// Copies the bytes to `out` (room for 3 * length), each byte that begins
// no sequence of the UTF-8 test written as U+FFFD instead; returns the
// bytes written.
size_t copy_replacing_non_utf8(const char *bytes, size_t length, char *out) noexcept;

// Closes the descriptors the pins hold and empties them (convert.cpp).
void release_converter_pins(ConverterPins &pins) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_DECODE_H
