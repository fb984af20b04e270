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

// Closes the descriptors the pins hold and empties them (convert.cpp).
void release_converter_pins(ConverterPins &pins) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_DECODE_H
