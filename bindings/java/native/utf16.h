// UTF-8 to UTF-16 for the Java binding. The JNI's own "UTF" functions take
// modified UTF-8, which breaks on 4-byte sequences and invalid bytes (and
// Android's CheckJNI aborts on them), so the library's texts are converted
// here. No JNI type appears, so the converter is tested on its own.
#ifndef VOKRA_JAVA_UTF16_H
#define VOKRA_JAVA_UTF16_H

#include <cstddef>

namespace vokra::java {

// Converts `length` bytes at `text` to UTF-16 at `out`, which has room for
// `length` code units (never more are needed: every byte sequence gives at
// most one unit per byte). Characters above U+FFFF become surrogate pairs;
// each maximal ill-formed subpart becomes one U+FFFD. Returns the number of
// units written.
size_t utf8_to_utf16(const unsigned char *text, size_t length, char16_t *out);

// The length of the run of ASCII bytes (below 0x80) that `text` starts with.
size_t ascii_prefix(const unsigned char *text, size_t length);

// Copies `length` bytes to `out` and tells whether all of them are ASCII.
bool copy_ascii(const unsigned char *text, size_t length, unsigned char *out);

}  // namespace vokra::java

#endif
