// The parse driver in which every parse entry point ends, and the file
// entry that reads a playlist file whole before handing it to the driver.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "decode.h"
#include "huge_pages.h"
#include "options.h"
#include "parse_driver.h"
#include "parsers.h"
#include "record.h"
#include "vokra_engine.h"

namespace vokra::detail {

namespace {

constexpr const char *kMsgNullText = "null text";
constexpr const char *kMsgNullPath = "null path";
constexpr const char *kMsgHls = "HLS manifest detected; not parsed as playlist items";
constexpr const char *kMsgUnknownFormat = "unknown playlist format";

int32_t dispatch(ParseResult &r, const ParseOptions &o, int32_t format, char *work, size_t length) {
    switch (format) {
        case VOKRA_FORMAT_M3U: return parse_m3u(r, o, work, length);
        case VOKRA_FORMAT_STREAMING_LIST: return parse_streaming_list(r, o, work, length);
        default: return parse_cue_sheet(r, o, work, length);
    }
}

// Reads a stream that cannot seek (a pipe, a FIFO) to its end into a text
// buffer (*out), which doubles as it fills. A status as read_whole_file's.
int32_t read_stream(ParseResult &r, std::FILE *f, Decoded *out) {
    size_t size = 0, length = 0;
    char *buffer = take_text_buffer(r, 65536, &size);
    if (buffer == nullptr) return VOKRA_ERR_NOMEM;
    unpoison_memory(buffer, size);  // all of a kept buffer is filled
    for (;;) {
        if (size - length < 2) {
            if (size > SIZE_MAX / 2) {
                keep_text_buffer(r, buffer, size);
                return VOKRA_ERR_NOMEM;
            }
            auto *grown = static_cast<char *>(std::realloc(buffer, size * 2));
            if (grown == nullptr) {
                keep_text_buffer(r, buffer, size);
                return VOKRA_ERR_NOMEM;
            }
            buffer = grown;
            size *= 2;
        }
        errno = 0;
        size_t got = std::fread(buffer + length, 1, size - length - 1, f);
        length += got;
        if (got != 0) continue;
        if (std::ferror(f)) {
            int err = errno;
            keep_text_buffer(r, buffer, size);
            set_io_error(r, err);
            return VOKRA_ERR_IO;
        }
        break;
    }
    buffer[length] = '\0';
    *out = Decoded{buffer, length, size};
    return VOKRA_OK;
}

// Reads the whole file into a text buffer (*out). Returns a status: VOKRA_OK
// with the buffer, or a failure with last_error set as it says.
int32_t read_whole_file(ParseResult &r, const char *path, Decoded *out, FileKind kind) {
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
        set_io_error(r, errno);
        return VOKRA_ERR_IO;
    }
    struct Closer {
        std::FILE *f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    // Probe one byte first: a stream that cannot be read at all (a directory,
    // whose size some file systems report as huge and others refuse to seek)
    // fails here with its own error instead of as "seek" or a huge allocation.
    errno = 0;
    int c = std::fgetc(f);
    if (c == EOF && std::ferror(f)) {
        set_io_error(r, errno);
        return VOKRA_ERR_IO;
    }
    errno = 0;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        // The byte probed is read again.
        if (errno == ESPIPE && kind == FileKind::kAny && (c == EOF || std::ungetc(c, f) != EOF))
            return read_stream(r, f, out);
        set_io_failure(r, "seek", errno);
        return VOKRA_ERR_IO;
    }
    long position = std::ftell(f);
    if (position < 0) {
        set_io_failure(r, "tell", errno);
        return VOKRA_ERR_IO;
    }
    std::rewind(f);
    auto size = static_cast<unsigned long>(position);
    if (size >= SIZE_MAX) return VOKRA_ERR_NOMEM;  // size + 1 would not fit
    // The buffer the last parse left, when it is large enough.
    size_t allocated = 0;
    char *buffer = take_text_buffer(r, static_cast<size_t>(size) + 1, &allocated);
    if (buffer == nullptr) return VOKRA_ERR_NOMEM;
    errno = 0;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f);
    // A short read is the end of a file that shrank, unless the stream failed.
    if (std::ferror(f)) {
        int err = errno;
        keep_text_buffer(r, buffer, allocated);
        set_io_error(r, err);
        return VOKRA_ERR_IO;
    }
    buffer[got] = '\0';
    *out = Decoded{buffer, got, allocated};
    return VOKRA_OK;
}

// Room for the items and attributes a text of `length` bytes usually makes
// (an entry per 64 bytes, an attribute per 32), taken in one step so that
// growing the arrays copies nothing; a larger result grows as usual, and
// room that cannot be had is simply not taken. A CUE sheet stores neither
// (its parser reserves for its tracks). The item array asks for huge pages:
// a list of short entries fills it with a third of the input's size, and
// its pages are the largest fresh cost after the working copy's.
void reserve_for_text(ParseResult &r, int32_t format, size_t length) {
    if (format == VOKRA_FORMAT_CUE) return;
    r.items.reserve(length / 64);
    r.attrs.reserve(length / 32);
    advise_huge_pages_past_first(r.items.data, r.items.capacity * sizeof(ItemSlot));
}

// The parse proper; do_parse records its status.
int32_t run_parse(ParseResult &r, const ParseOptions &options, const char *text, size_t length, int32_t format,
                  const char *encoding, Decoded *input) {
    reset_result(r);
    r.defects_only = options.defect_warnings;
    if (text == nullptr && length != 0) {
        set_error(r, "%s", kMsgNullText);
        return VOKRA_ERR_ARG;
    }
    if (text == nullptr) text = "";
    // The decoded text itself becomes the working copy: nothing reads it once
    // the parse has begun, so it is cut in place, and the result's texts are
    // kept where they lie in it until the next clear. That saves a copy of
    // the whole input and of every text.
    Decoded work{};
    if (int rc = decode_to_utf8(r, text, length, encoding, &work, input); rc != 0)
        return rc == kDecodeNoMemory ? VOKRA_ERR_NOMEM : VOKRA_ERR_DECODE;
    ReadPlan plan{};
    int32_t status = plan_read(r, options, format, work.text, work.length, &plan);
    if (status == VOKRA_OK) {
        reserve_for_text(r, plan.format, work.length);
        status = dispatch(r, plan.options, plan.format, work.text, work.length);
    }
    r.current_line = 0;
    r.source = work;  // the result's texts lie in it
    return status;
}

}  // namespace

int32_t plan_read(ParseResult &r, const ParseOptions &options, int32_t format, const char *text, size_t length,
                  ReadPlan *plan) noexcept {
    plan->options = options;
    if (format == VOKRA_FORMAT_AUTO) {
        format = sniff(text, length, options);
        // What lenient detection calls M3U may lack the header (a list of
        // locations, a blank text): it is read as an M3U body.
        if (format == VOKRA_FORMAT_M3U && options.lenient_detection) plan->options.accept_headerless = true;
    }
    r.detected_format = format;
    plan->format = format;
    switch (format) {
        case VOKRA_FORMAT_M3U:
            if (!looks_hls(text, length)) return VOKRA_OK;
            r.detected_format = VOKRA_FORMAT_M3U8_HLS;
            [[fallthrough]];
        case VOKRA_FORMAT_M3U8_HLS:
            set_error(r, "%s", kMsgHls);
            return VOKRA_ERR_FORMAT;
        case VOKRA_FORMAT_STREAMING_LIST:
        case VOKRA_FORMAT_CUE:
            return VOKRA_OK;
        default:
            set_error(r, "%s", kMsgUnknownFormat);
            return VOKRA_ERR_FORMAT;
    }
}

int32_t do_parse(ParseResult &r, const ParseOptions &options, const char *text, size_t length, int32_t format,
                 const char *encoding, Decoded *input) noexcept {
    r.status = run_parse(r, options, text, length, format, encoding, input);
    return r.status;
}

int32_t parse_file(ParseResult &r, const ParseOptions &options, const char *path, int32_t format,
                   const char *encoding, FileKind kind) noexcept {
    if (path == nullptr) {
        set_error(r, "%s", kMsgNullPath);
        return r.status = VOKRA_ERR_ARG;
    }
    Decoded file{};
    int32_t status = read_whole_file(r, path, &file, kind);
    if (status != VOKRA_OK) return r.status = status;
    // Valid UTF-8 is parsed in the file buffer itself (the decoder takes it
    // over, leaving `file` empty); otherwise the buffer is kept for the next
    // parse.
    int32_t result = do_parse(r, options, file.text, file.length, format, encoding, &file);
    keep_text_buffer(r, file.text, file.size);
    return result;
}

}  // namespace vokra::detail
