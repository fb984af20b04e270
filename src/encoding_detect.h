// Private header: the statistical encoding detection behind the "auto"
// encoding name (encoding_detect.cpp).
#ifndef VOKRA_ENCODING_DETECT_H
#define VOKRA_ENCODING_DETECT_H

#include <cstddef>

namespace vokra::detail {

struct ConverterPins;

enum class Detection {
    kConverted,    // *out holds the text converted with the detected encoding
    kNoAnswer,     // no candidate, or none that converts cleanly
    kNoMemory,     // the detector or a conversion ran out of memory
    kNotBuiltIn,   // built without the detector (VOKRA_DETECT_ENCODING=OFF)
};

struct DetectedText {
    char *text;            // NUL-terminated malloc buffer
    size_t length;
    const char *encoding;  // the converter name it was read with, e.g. "CP1251"
};

// Detects the encoding of `length` bytes that carry no byte-order mark and
// are not UTF-8, and converts them with the first candidate that converts
// cleanly. Only kConverted fills *out. `pins` are the object's (see
// convert_to_utf8).
Detection detect_and_convert(const char *bytes, size_t length, DetectedText *out, ConverterPins *pins) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_ENCODING_DETECT_H
