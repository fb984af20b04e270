// Private header: the parse entry points behind the C interface: the parse
// driver and the file entry (parse_driver.cpp), and format detection
// (sniff.cpp).
#ifndef VOKRA_PARSE_DRIVER_H
#define VOKRA_PARSE_DRIVER_H

#include <cstddef>
#include <cstdint>

#include "options.h"

namespace vokra::detail {

struct ParseResult;
struct ParseOptions;
struct Decoded;

// What a decoded text is read as: the format the caller names or detection
// finds, and the options of its reader (lenient detection reads a
// headerless M3U as a body).
struct ReadPlan {
    int32_t format;
    ParseOptions options;
};

// Settles the plan: detection when the format is VOKRA_FORMAT_AUTO, then the
// refusals (an HLS manifest, an unknown code) with the record's detected
// format and error set. VOKRA_OK or the refusal's status. The one rule of
// every parse, whole or streamed.
int32_t plan_read(ParseResult &r, const ParseOptions &options, int32_t format, const char *text, size_t length,
                  ReadPlan *plan) noexcept;

// The parse driver in which every parse entry point ends. `input` as for
// decode_to_utf8.
int32_t do_parse(ParseResult &r, const ParseOptions &options, const char *text, size_t length, int32_t format,
                 const char *encoding, Decoded *input = nullptr) noexcept;

// Which files a file entry reads: seekable ones only (its size told by a
// seek to the end, a failure of that reported as "seek"), or also pipes,
// FIFOs and other streams, read to their end.
enum class FileKind { kSeekable, kAny };

// Reads the file whole and parses it as `format` (VOKRA_FORMAT_AUTO: detection).
int32_t parse_file(ParseResult &r, const ParseOptions &options, const char *path, int32_t format,
                   const char *encoding, FileKind kind = FileKind::kAny) noexcept;

// vokra_detect: decodes (without clearing the record) and sniffs, as the
// object's options say (detection, and how its warning reads).
int32_t detect_format(ParseResult &r, const ParseOptions &options, const char *bytes, size_t length) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_PARSE_DRIVER_H
