// Private header: push parsing (push_parse.cpp), a playlist read as it
// arrives, behind the vokra_parser_stream_ functions.
#ifndef VOKRA_PUSH_PARSE_H
#define VOKRA_PUSH_PARSE_H

#include <cstddef>
#include <cstdint>

namespace vokra::detail {

struct ParseResult;
struct ParseOptions;

int32_t stream_begin(ParseResult &r, const ParseOptions &options, int32_t format, const char *encoding) noexcept;
int32_t stream_feed(ParseResult &r, const char *bytes, size_t length) noexcept;
int32_t stream_finish(ParseResult &r) noexcept;
int32_t stream_release(ParseResult &r) noexcept;
int64_t stream_bytes(const ParseResult &r) noexcept;
int64_t stream_items(const ParseResult &r) noexcept;
int64_t stream_released(const ParseResult &r) noexcept;

// Streams a file in fixed chunks and finishes.
int32_t stream_file(ParseResult &r, const ParseOptions &options, const char *path, int32_t format,
                    const char *encoding) noexcept;

// Ends the record's stream, if any, releasing all it holds (a reset or a
// clear of the record).
void end_stream(ParseResult &r) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_PUSH_PARSE_H
