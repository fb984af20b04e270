// Private header: the format sniffer (sniff.cpp) and the parsers
// (m3u.cpp, streaming_list.cpp, cue_sheet.cpp).
#ifndef VOKRA_PARSERS_H
#define VOKRA_PARSERS_H

#include <cstddef>
#include <cstdint>

#include "text.h"

namespace vokra::detail {

struct ParseResult;
struct ParseOptions;

// The HLS marker test over the first 65536 bytes.
bool looks_hls(const char *text, size_t length) noexcept;

// The format sniffer, by the strict or the lenient rules of the "detection"
// option; never returns -1.
int32_t sniff(const char *text, size_t length, const ParseOptions &options) noexcept;

// Each parser takes the writable working copy (length bytes + NUL).
int32_t parse_m3u(ParseResult &r, const ParseOptions &options, char *text, size_t length) noexcept;
int32_t parse_streaming_list(ParseResult &r, const ParseOptions &options, char *text, size_t length) noexcept;
int32_t parse_cue_sheet(ParseResult &r, const ParseOptions &options, char *text, size_t length) noexcept;

// Reads key=value attributes (at most `limit`) from [p, end) into spans;
// returns how many. The one attribute rule of #EXTINF and #EXTM3U lines.
// Bytes up to `readable` (at least end) may be loaded by the scans.
int read_attributes(const char *p, const char *end, const char *readable, Span *keys, Span *values,
                    int limit) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_PARSERS_H
