// Private header: the format sniffer (sniff.cpp) and the parsers
// (m3u.cpp, streaming_list.cpp, cue_sheet.cpp).
#ifndef VOKRA_PARSERS_H
#define VOKRA_PARSERS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "text.h"
#include "vokra_engine.h"

namespace vokra::detail {

struct ParseResult;
struct ParseOptions;

// Moves the texts a reader still refers to out of a block of text that is
// given up (push_parse.cpp). `pending` copies serve the lines to come (a
// pending #EXTINF, a heading): n bytes and the byte after them, which the
// reader may still cut. `kept` copies are texts of the result that must
// outlive the block (the #EXTM3U attributes): n bytes and a NUL, in the
// record's pool. A pass that only measures returns its input and sums the room the
// pending copies take; a kept copy that fails leaves the text where it is
// and marks the block as still in use.
struct TextMover {
    const char *lo;  // the block: [lo, hi)
    const char *hi;
    bool measuring;
    size_t pending_room;  // measured
    char *to;             // where the next pending copy goes
    ParseResult *r;
    bool kept_failed;

    bool owns(const char *p) const noexcept { return p >= lo && p < hi; }
    char *pending(const char *p, size_t n) noexcept;
    const char *kept(const char *p, size_t n) noexcept;
};

// One format's reading of a text a line at a time, for a text that arrives
// in pieces; the whole-text parsers below run the same readers over their
// working copy. Each reader lives in its parser's file.
class LineReader {
public:
    virtual ~LineReader() = default;
    // Where the text is readable around the lines to come: from `begin` to
    // `end`, one past a NUL.
    virtual void set_bounds(const char *begin, const char *end) noexcept = 0;
    // The lines of [text, text + length), which ends where a line ends or
    // the text does, with a NUL at text[length]: cut by the line rules
    // (lines.h) and numbered on from *number, which ends as the last one's.
    // VOKRA_OK to go on; any other status ends the parse with it.
    virtual int32_t read_run(char *text, size_t length, int32_t *number) noexcept = 0;
    // After the last line: the parse's status.
    virtual int32_t finish() noexcept = 0;
    virtual void move_texts(TextMover &mover) noexcept = 0;
    // Before the items of the result so far leave it (a release).
    virtual void before_release() noexcept {}
};

// The readers, in malloc memory (free with destroy_reader); null when
// memory runs out. They keep a copy of the options.
LineReader *new_m3u_reader(ParseResult &r, const ParseOptions &options) noexcept;
LineReader *new_streaming_list_reader(ParseResult &r, const ParseOptions &options) noexcept;
LineReader *new_cue_reader(ParseResult &r, const ParseOptions &options) noexcept;
void destroy_reader(LineReader *reader) noexcept;

// A reader of type R in malloc memory, as the functions above give one.
template <class R>
LineReader *new_reader_of(ParseResult &r, const ParseOptions &options) noexcept {
    void *memory = std::malloc(sizeof(R));
    return memory != nullptr ? new (memory) R(r, options) : nullptr;
}

// A whole text (its NUL at text[length]) through a reader: one run, then
// the finish.
template <class R>
int32_t read_whole_text(R &reader, char *text, size_t length) noexcept {
    reader.set_bounds(text, text + length + 1);
    int32_t number = 0;
    int32_t status = reader.read_run(text, length, &number);
    return status != VOKRA_OK ? status : reader.finish();
}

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
