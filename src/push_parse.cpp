// Push parsing: a playlist read as it arrives, in memory that does not grow
// with the input (the header's "Push parsing" says what a host sees).
//
// The input goes through three steps. Until the encoding window has
// arrived its bytes are gathered; the window is decoded as a whole text
// is, and how it was read (UTF-8 as it is, a built-in decoder, bytes as
// they are) decodes the rest, a run of whole lines at a time, so that no
// character is ever cut. The decoded text goes into a text block, where
// the format's line reader (parsers.h) reads it line by line once the
// format window is there, cutting it in place as a whole-text parse cuts
// its working copy; the items' texts stay where they lie. When the block
// is full its unread tail moves to a new one, with the texts the reader
// still needs (moved by the reader itself); the old block is kept while
// items not yet released lie in it, and freed when they are released.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codecs.h"
#include "decode.h"
#include "lines.h"
#include "parse_driver.h"
#include "parsers.h"
#include "push_parse.h"
#include "record.h"
#include "scan.h"
#include "vokra_engine.h"

namespace vokra::detail {

namespace {

// Both windows reach from the start to the first line end at or after this
// many bytes.
constexpr size_t kWindow = 65536;
// The input is decoded a slice at a time, so that a huge chunk costs no
// block of its size.
constexpr size_t kSlice = size_t{1} << 20;
// The smallest text block.
constexpr size_t kBlockSize = size_t{2} << 20;
// The chunk the file entry reads.
constexpr size_t kFileChunk = 65536;
constexpr size_t kNone = SIZE_MAX;

constexpr const char *kMsgNoStream = "no stream";
constexpr const char *kMsgNullText = "null text";
constexpr const char *kMsgNullPath = "null path";
constexpr const char *kMsgUnknownFormat = "unknown playlist format";
constexpr const char *kWarnNotEncoding = "encoding: line is not %s";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

enum class Phase : uint8_t {
    kEncodingWindow,  // gathering the window's bytes
    kWhole,           // gathering everything: decoded whole at the end
    kFormatWindow,    // decoding; no line read yet
    kReading,
    kFinished,
};

// How the text after the encoding window is decoded.
enum class Route : uint8_t { kUtf8, kCodec, kBytes };

struct Block {
    char *base;
    size_t size;
};

}  // namespace

struct PushStream {
    ParseOptions options;
    int32_t format;
    char *encoding;  // the caller's name, copied; null for none
    Phase phase;
    int32_t status;  // VOKRA_OK, or the failure that ended the stream
    int64_t bytes;
    int64_t released;
    // The bytes of the encoding window, then those of a line not yet whole.
    Array<char> raw;
    Route route;
    Codec codec;
    const char *codec_name;
    size_t unit;  // bytes of a code unit of the input
    bool big_endian;
    size_t window_scan;  // where the search for a window's end goes on
    // The block being filled: its text is [0, fill), a NUL at fill. Lines
    // from pos on are not read yet, and none of them ends before scan.
    Block block;
    size_t fill;
    size_t pos;
    size_t scan;
    bool skip_lf;  // the last line ended at a CR that was the last byte
    int32_t line_number;
    Array<Block> retired;  // given up, still holding items not yet released
    Array<Block> pinned;   // given up, holding a result text that could not move
    // Where lines begin that did not decode, ascending: those from
    // warn_first on are still to come.
    Array<size_t> warn_at;
    size_t warn_first;
    LineReader *reader;
};

namespace {

// --- moving texts out of a block --------------------------------------------

}  // namespace

char *TextMover::pending(const char *p, size_t n) noexcept {
    if (measuring) {
        pending_room += n + 1;
        return const_cast<char *>(p);
    }
    char *copy = to;
    std::memcpy(copy, p, n + 1);
    to += n + 1;
    return copy;
}

const char *TextMover::kept(const char *p, size_t n) noexcept {
    if (measuring) return p;
    const char *copy = store_bytes(*r, p, n);
    if (copy != nullptr) return copy;
    kept_failed = true;
    return p;
}


void destroy_reader(LineReader *reader) noexcept {
    if (reader == nullptr) return;
    reader->~LineReader();
    std::free(reader);
}

namespace {

void free_blocks(Array<Block> &blocks) {
    for (const Block &b : blocks) std::free(b.base);
    blocks.size = 0;
}

int32_t fail(ParseResult &r, PushStream &s, int32_t status) {
    s.status = status;
    r.status = status;
    return status;
}

// --- line ends in the input -------------------------------------------------

bool is_line_end(unsigned char c) { return c == '\n' || c == '\r'; }

// Whether a code unit of LF or CR begins at p (its whole unit readable).
bool line_end_unit(const PushStream &s, const unsigned char *p) {
    switch (s.unit) {
        case 1: return is_line_end(p[0]);
        case 2: return s.big_endian ? p[0] == 0 && is_line_end(p[1]) : is_line_end(p[0]) && p[1] == 0;
        default:
            return s.big_endian ? p[0] == 0 && p[1] == 0 && p[2] == 0 && is_line_end(p[3])
                                : is_line_end(p[0]) && p[1] == 0 && p[2] == 0 && p[3] == 0;
    }
}

// Just past the first line end of [p + from, p + n), where the units begin
// at p; kNone for none.
size_t first_line_end(const PushStream &s, const char *p, size_t from, size_t n) {
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    if (s.unit == 1) {
        for (size_t i = from; i < n; ++i)
            if (is_line_end(b[i])) return i + 1;
        return kNone;
    }
    for (size_t i = (from + s.unit - 1) / s.unit * s.unit; i + s.unit <= n; i += s.unit)
        if (line_end_unit(s, b + i)) return i + s.unit;
    return kNone;
}

// Just past the last line end of [p, p + n), units beginning at p; kNone
// for none.
size_t last_line_end(const PushStream &s, const char *p, size_t n) {
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    for (size_t i = n / s.unit * s.unit; i >= s.unit; i -= s.unit)
        if (line_end_unit(s, b + i - s.unit)) return i;
    return kNone;
}

// --- the text block -----------------------------------------------------------

// Room for `need` more bytes after the text (and its NUL). When the block
// lacks it, the unread tail and the texts the reader still needs move to a
// new block; the old one is freed, or kept while it holds items (or a
// result text that could not move).
int32_t ensure_room(ParseResult &r, PushStream &s, size_t need) {
    if (s.block.base != nullptr && s.block.size - s.fill - 1 >= need) return VOKRA_OK;
    TextMover m{s.block.base, s.block.base + s.block.size, true, 0, nullptr, &r, false};
    if (s.reader != nullptr) s.reader->move_texts(m);
    size_t tail = s.fill - s.pos;
    size_t want = m.pending_room + tail;
    if (need > SIZE_MAX - 1 - want) return VOKRA_ERR_NOMEM;
    want += need + 1;
    size_t size = want > kBlockSize ? want + want / 2 : kBlockSize;
    if (size < want) size = want;
    // Room to keep the old block is had first, so that nothing can fail
    // once texts begin to move.
    if (!s.retired.reserve(s.retired.size + 1) || !s.pinned.reserve(s.pinned.size + 1)) return VOKRA_ERR_NOMEM;
    auto *base = static_cast<char *>(std::malloc(size));
    if (base == nullptr) return VOKRA_ERR_NOMEM;
    m.measuring = false;
    m.to = base;
    if (s.reader != nullptr) s.reader->move_texts(m);
    size_t start = m.pending_room;
    if (tail != 0) std::memcpy(base + start, s.block.base + s.pos, tail);
    if (s.block.base != nullptr) {
        if (m.kept_failed)
            *s.pinned.push(1) = s.block;
        else if (r.items.size != 0)
            *s.retired.push(1) = s.block;
        else
            std::free(s.block.base);
    }
    // Offsets into the tail move with it.
    auto moved = [&](size_t at) { return at - s.pos + start; };
    s.scan = s.scan > s.pos ? moved(s.scan) : start;
    for (size_t i = s.warn_first; i < s.warn_at.size; ++i) s.warn_at[i] = moved(s.warn_at[i]);
    s.window_scan = s.window_scan > s.pos ? moved(s.window_scan) : start;
    s.block = Block{base, size};
    s.fill = start + tail;
    s.pos = start;
    base[s.fill] = '\0';
    return VOKRA_OK;
}

// --- decoding ------------------------------------------------------------------

// What a decode of [in, in + n) into the block may write: three bytes for
// each byte at most (a character of any encoding here, or a U+FFFD for a
// byte or unit), and the stores past the end a decoder makes.
bool decode_room(size_t n, size_t *room) {
    if (n > (SIZE_MAX - 16) / 3) return false;
    *room = 3 * n + 16;
    return true;
}

// One line that did not decode: the decoder up to each sequence it does
// not take, which becomes U+FFFD, a code unit at a time.
size_t decode_replacing(const PushStream &s, const unsigned char *in, size_t n, char *out) {
    size_t w = 0;
    for (size_t p = 0; p < n;) {
        DecodeEnd d = decode(s.codec, in + p, n - p, out + w);
        w += d.written;
        p += d.read;
        if (d.stop == Stop::Done) break;
        std::memcpy(out + w, kReplacement, 3);
        w += 3;
        p += s.unit < n - p ? s.unit : n - p;
    }
    return w;
}

// A run of whole lines (or the input's last bytes), decoded line by line:
// for input whose run as a whole did not decode. Each line that does not
// decode is noted to warn when it is read.
size_t decode_lines(PushStream &s, const char *in, size_t n, char *out) {
    size_t w = 0;
    for (size_t p = 0; p < n;) {
        size_t end = first_line_end(s, in + p, 0, n - p);
        size_t len = end == kNone ? n - p : end;
        const char *line = in + p;
        size_t at = s.fill + w;
        bool clean = false;
        size_t written = 0;
        if (s.route == Route::kUtf8) {
            clean = copy_if_utf8(line, len, out + w);
            written = clean ? len : copy_replacing_non_utf8(line, len, out + w);
        } else {
            DecodeEnd d = decode(s.codec, reinterpret_cast<const unsigned char *>(line), len, out + w);
            clean = d.stop == Stop::Done;
            written = clean ? d.written : decode_replacing(s, reinterpret_cast<const unsigned char *>(line), len, out + w);
        }
        // The room was had for the run, so the note is the only thing
        // that may fail: the line is then read without its warning.
        if (!clean)
            if (size_t *slot = s.warn_at.push(16)) *slot = at;
        w += written;
        p += len;
    }
    return w;
}

// Decodes a run of whole lines (or the input's last bytes) onto the text.
int32_t decode_run(ParseResult &r, PushStream &s, const char *in, size_t n) {
    if (n == 0) return VOKRA_OK;
    size_t room = 0;
    if (!decode_room(n, &room)) return VOKRA_ERR_NOMEM;
    if (int32_t status = ensure_room(r, s, room); status != VOKRA_OK) return status;
    char *out = s.block.base + s.fill;
    size_t written = 0;
    switch (s.route) {
        case Route::kBytes:
            std::memcpy(out, in, n);
            written = n;
            break;
        case Route::kUtf8:
            written = copy_if_utf8(in, n, out) ? n : decode_lines(s, in, n, out);
            break;
        case Route::kCodec: {
            DecodeEnd d = decode(s.codec, reinterpret_cast<const unsigned char *>(in), n, out);
            written = d.stop == Stop::Done ? d.written : decode_lines(s, in, n, out);
            break;
        }
    }
    s.fill += written;
    s.block.base[s.fill] = '\0';
    return VOKRA_OK;
}

// Appends bytes to the carry; false when it cannot grow.
bool carry(PushStream &s, const char *p, size_t n) {
    if (n == 0) return true;
    char *to = s.raw.extend(n, 4096);
    if (to == nullptr) return false;
    std::memcpy(to, p, n);
    return true;
}

// --- reading lines ---------------------------------------------------------------

// The format window: the decoded text up to its first line end at or after
// kWindow bytes; its length, or 0 while it has not arrived.
size_t format_window(PushStream &s) {
    if (s.fill < kWindow) return 0;
    const char *b = s.block.base;
    size_t from = s.window_scan > kWindow - 1 ? s.window_scan : kWindow - 1;
    for (size_t i = from; i < s.fill; ++i)
        if (is_line_end(static_cast<unsigned char>(b[i]))) return i + 1;
    s.window_scan = s.fill;
    return 0;
}

LineReader *new_reader(ParseResult &r, const ReadPlan &plan) {
    switch (plan.format) {
        case VOKRA_FORMAT_M3U: return new_m3u_reader(r, plan.options);
        case VOKRA_FORMAT_STREAMING_LIST: return new_streaming_list_reader(r, plan.options);
        default: return new_cue_reader(r, plan.options);
    }
}

// Settles the format on the first `length` bytes of the text, as a parse
// settles it on a whole text, and starts the reader.
int32_t start_reader(ParseResult &r, PushStream &s, size_t length) {
    char *text = s.block.base != nullptr ? s.block.base : const_cast<char *>("");
    // The window reads as a text of its own: NUL-terminated for the while.
    char after = text[length];
    text[length] = '\0';
    ReadPlan plan{};
    int32_t status = plan_read(r, s.options, s.format, text, length, &plan);
    text[length] = after;
    if (status != VOKRA_OK) return status;
    s.reader = new_reader(r, plan);
    if (s.reader == nullptr) return VOKRA_ERR_NOMEM;
    if (plan.format == VOKRA_FORMAT_CUE) {
        r.track_items = true;
        r.open_track = true;
    }
    s.phase = Phase::kReading;
    return VOKRA_OK;
}

// Reads the lines of [pos, stop), which ends where a line ends (or is the
// rest of the text at the end), as one run: the byte at stop reads as a NUL
// for the while, so that the run is a text of its own to the reader.
int32_t read_run(PushStream &s, size_t stop) {
    char *b = s.block.base;
    if (s.skip_lf && s.pos < stop) {
        if (b[s.pos] == '\n') ++s.pos;
        s.skip_lf = false;
    }
    if (s.pos >= stop) return VOKRA_OK;
    // A CR that ends the run ends its line together with an LF after it.
    bool cr_last = b[stop - 1] == '\r';
    char after = b[stop];
    b[stop] = '\0';
    s.reader->set_bounds(b, b + stop + 1);
    int32_t status = s.reader->read_run(b + s.pos, stop - s.pos, &s.line_number);
    b[stop] = after;
    s.pos = stop;
    s.skip_lf = cr_last;
    return status;
}

// Reads the lines up to `end` (where a line ends, or the text's end), a
// line that did not decode warning as it comes: runs stop there.
int32_t read_runs(ParseResult &r, PushStream &s, size_t end) {
    while (s.pos < end) {
        for (; s.warn_first < s.warn_at.size && s.warn_at[s.warn_first] <= s.pos; ++s.warn_first) {
            if (s.warn_at[s.warn_first] != s.pos) continue;
            r.current_line = line_after(s.line_number, 1);
            warnf(r, kWarnNotEncoding, s.route == Route::kUtf8 ? "UTF-8" : s.codec_name);
        }
        if (s.warn_first == s.warn_at.size) s.warn_first = s.warn_at.size = 0;
        size_t next = s.warn_first < s.warn_at.size ? s.warn_at[s.warn_first] : kNone;
        size_t stop = next < end ? next : end;
        if (int32_t status = read_run(s, stop); status != VOKRA_OK) return status;
    }
    return VOKRA_OK;
}

// Reads the whole lines of the text: those up to its last line end, which
// is sought back from the end, not before `scan` (none is before it).
int32_t read_lines(ParseResult &r, PushStream &s) {
    if (s.phase == Phase::kFormatWindow) {
        size_t window = format_window(s);
        if (window == 0) return VOKRA_OK;
        if (int32_t status = start_reader(r, s, window); status != VOKRA_OK) return status;
    }
    const char *b = s.block.base;
    size_t from = s.scan > s.pos ? s.scan : s.pos;
    size_t end = s.fill;
    while (end > from && !is_line_end(static_cast<unsigned char>(b[end - 1]))) --end;
    s.scan = s.fill;
    if (end == from) return VOKRA_OK;
    return read_runs(r, s, end);
}

// --- the encoding window ------------------------------------------------------

// How the window was decoded decides how the rest is (see the header).
void take_route(ParseResult &r, PushStream &s) {
    s.route = Route::kUtf8;
    if (r.decoded_as_bytes) {
        s.route = Route::kBytes;
    } else if (r.decoder != nullptr) {
        if (!find_builtin(r.decoder, &s.codec, &s.codec_name)) {
            s.phase = Phase::kWhole;  // only the platform converter knows it
            return;
        }
        s.route = Route::kCodec;
    }
    s.phase = Phase::kFormatWindow;
}

// The unit the input's lines end in, as its mark or its encoding's name
// settle it (UTF-8 and the ASCII-based encodings: a byte).
void settle_unit(PushStream &s) {
    s.unit = 1;
    s.big_endian = false;
    Codec codec{};
    const char *name = nullptr;
    const char *converter = settled_converter(s.raw.data, s.raw.size, s.encoding);
    if (converter != nullptr && find_builtin(converter, &codec, &name)) {
        s.unit = code_unit(codec);
        s.big_endian = big_endian_units(codec);
    }
}

// Decodes the window as a whole text is decoded, and makes it the block's
// text; the bytes after it stay in the carry.
int32_t decode_window(ParseResult &r, PushStream &s, size_t length) {
    Decoded out{};
    r.decoder = nullptr;
    r.decoded_as_bytes = false;
    if (int rc = decode_to_utf8(r, s.raw.data, length, s.encoding, &out); rc != 0)
        return rc == kDecodeNoMemory ? VOKRA_ERR_NOMEM : VOKRA_ERR_DECODE;
    take_route(r, s);
    if (s.phase == Phase::kWhole) {
        keep_text_buffer(r, out.text, out.size);
        return VOKRA_OK;
    }
    int32_t status = ensure_room(r, s, out.length);
    if (status == VOKRA_OK) {
        std::memcpy(s.block.base + s.fill, out.text, out.length);
        s.fill += out.length;
        s.block.base[s.fill] = '\0';
        std::memmove(s.raw.data, s.raw.data + length, s.raw.size - length);
        s.raw.size -= length;
    }
    keep_text_buffer(r, out.text, out.size);
    return status;
}

// Gathers the encoding window; how many of the bytes it took (all of them
// while the window goes on).
int32_t gather_window(ParseResult &r, PushStream &s, const char *p, size_t n, size_t *taken) {
    size_t k = n < kSlice ? n : kSlice;
    *taken = k;
    if (!carry(s, p, k)) return VOKRA_ERR_NOMEM;
    if (s.phase == Phase::kWhole || s.raw.size < kWindow) return VOKRA_OK;
    settle_unit(s);
    size_t from = s.window_scan > kWindow - 1 ? s.window_scan : kWindow - 1;
    size_t end = first_line_end(s, s.raw.data, from, s.raw.size);
    if (end == kNone) {
        s.window_scan = s.raw.size > s.unit ? s.raw.size - s.unit : 0;
        return VOKRA_OK;
    }
    s.window_scan = 0;
    return decode_window(r, s, end);
}

// --- feeding -------------------------------------------------------------------

// Decodes a slice of input after the window: the carry and the slice's
// first line as one run, the whole lines after it as another, the rest to
// the carry.
int32_t decode_slice(ParseResult &r, PushStream &s, const char *p, size_t k) {
    // The units of the slice begin where the carry's end.
    size_t phase = s.raw.size % s.unit;
    size_t skip = phase == 0 ? 0 : s.unit - phase;
    size_t first = skip <= k ? first_line_end(s, p + skip, 0, k - skip) : kNone;
    if (first == kNone) return carry(s, p, k) ? VOKRA_OK : VOKRA_ERR_NOMEM;
    first += skip;
    if (!carry(s, p, first)) return VOKRA_ERR_NOMEM;
    int32_t status = decode_run(r, s, s.raw.data, s.raw.size);
    if (status != VOKRA_OK) return status;
    s.raw.size = 0;
    size_t last = last_line_end(s, p + first, k - first);
    if (last != kNone) {
        if (status = decode_run(r, s, p + first, last); status != VOKRA_OK) return status;
        first += last;
    }
    return carry(s, p + first, k - first) ? VOKRA_OK : VOKRA_ERR_NOMEM;
}

int32_t take_input(ParseResult &r, PushStream &s, const char *p, size_t n) {
    while (n != 0) {
        size_t k = 0;
        int32_t status = VOKRA_OK;
        if (s.phase == Phase::kEncodingWindow || s.phase == Phase::kWhole) {
            if (s.phase == Phase::kWhole) {
                k = n;
                status = carry(s, p, n) ? VOKRA_OK : VOKRA_ERR_NOMEM;
            } else {
                status = gather_window(r, s, p, n, &k);
            }
            // The bytes gathered past the window are decoded now.
            if (status == VOKRA_OK && s.phase == Phase::kFormatWindow && s.raw.size != 0) {
                Array<char> rest = s.raw;
                s.raw = Array<char>{};
                status = decode_slice(r, s, rest.data, rest.size);
                rest.release();
            }
        } else {
            k = n < kSlice ? n : kSlice;
            status = decode_slice(r, s, p, k);
        }
        if (status == VOKRA_OK && (s.phase == Phase::kFormatWindow || s.phase == Phase::kReading))
            status = read_lines(r, s);
        if (status != VOKRA_OK) return status;
        p += k;
        n -= k;
    }
    return VOKRA_OK;
}

// The input ended before its encoding window, or is decoded whole: it is
// parsed as one whole text, by the parse every other entry uses.
int32_t parse_gathered(ParseResult &r, PushStream &s) {
    r.stream = nullptr;  // the parse resets the record, which would end the stream
    Array<char> raw = s.raw;
    s.raw = Array<char>{};
    int32_t status = do_parse(r, s.options, raw.data != nullptr ? raw.data : "", raw.size, s.format, s.encoding);
    raw.release();
    r.stream = &s;
    return status;
}

int32_t finish_reading(ParseResult &r, PushStream &s) {
    if (int32_t status = decode_run(r, s, s.raw.data, s.raw.size); status != VOKRA_OK) return status;
    s.raw.size = 0;
    if (s.phase == Phase::kFormatWindow)
        if (int32_t status = start_reader(r, s, s.fill); status != VOKRA_OK) return status;
    if (int32_t status = read_lines(r, s); status != VOKRA_OK) return status;
    if (int32_t status = read_runs(r, s, s.fill); status != VOKRA_OK) return status;
    r.open_track = false;
    return s.reader->finish();
}

char *copy_name(const char *name) {
    size_t n = std::strlen(name);
    auto *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy != nullptr) std::memcpy(copy, name, n + 1);
    return copy;
}

PushStream *open_stream(ParseResult &r) {
    PushStream *s = r.stream;
    return s != nullptr && s->phase != Phase::kFinished ? s : nullptr;
}

}  // namespace

void end_stream(ParseResult &r) noexcept {
    PushStream *s = r.stream;
    if (s == nullptr) return;
    r.stream = nullptr;
    destroy_reader(s->reader);
    std::free(s->block.base);
    free_blocks(s->retired);
    free_blocks(s->pinned);
    s->retired.release();
    s->pinned.release();
    s->raw.release();
    s->warn_at.release();
    std::free(s->encoding);
    std::free(s);
}

int32_t stream_begin(ParseResult &r, const ParseOptions &options, int32_t format, const char *encoding) noexcept {
    reset_result(r);  // which ends a stream under way
    r.defects_only = options.defect_warnings;
    if (format < VOKRA_FORMAT_AUTO || format > VOKRA_FORMAT_CUE) {
        r.detected_format = format;  // as a parse refusing the code reports it
        set_error(r, "%s", kMsgUnknownFormat);
        return r.status = VOKRA_ERR_FORMAT;
    }
    auto *s = static_cast<PushStream *>(std::calloc(1, sizeof(PushStream)));
    char *name = encoding != nullptr && encoding[0] != '\0' ? copy_name(encoding) : nullptr;
    if (s == nullptr || (encoding != nullptr && encoding[0] != '\0' && name == nullptr)) {
        std::free(s);
        std::free(name);
        return r.status = VOKRA_ERR_NOMEM;
    }
    s->options = options;
    s->format = format;
    s->encoding = name;
    s->phase = Phase::kEncodingWindow;
    s->unit = 1;
    r.stream = s;
    return r.status = VOKRA_OK;
}

int32_t stream_feed(ParseResult &r, const char *bytes, size_t length) noexcept {
    PushStream *s = open_stream(r);
    if (s == nullptr) {
        set_error(r, "%s", kMsgNoStream);
        return VOKRA_ERR_ARG;
    }
    if (bytes == nullptr && length != 0) {
        set_error(r, "%s", kMsgNullText);
        return VOKRA_ERR_ARG;
    }
    if (s->status != VOKRA_OK) return s->status;
    s->bytes += static_cast<int64_t>(length);
    int32_t status = take_input(r, *s, bytes, length);
    r.current_line = 0;
    return status != VOKRA_OK ? fail(r, *s, status) : (r.status = VOKRA_OK);
}

int32_t stream_finish(ParseResult &r) noexcept {
    PushStream *s = open_stream(r);
    if (s == nullptr) {
        set_error(r, "%s", kMsgNoStream);
        return VOKRA_ERR_ARG;
    }
    int32_t status = s->status;
    if (status == VOKRA_OK) {
        status = s->phase == Phase::kEncodingWindow || s->phase == Phase::kWhole ? parse_gathered(r, *s)
                                                                                 : finish_reading(r, *s);
    }
    r.open_track = false;
    r.current_line = 0;
    s->phase = Phase::kFinished;
    s->status = status;
    return r.status = status;
}

int32_t stream_release(ParseResult &r) noexcept {
    PushStream *s = r.stream;
    if (s == nullptr) return 0;
    size_t n = item_total(r);
    if (r.track_items) {
        r.track_item_first += static_cast<uint32_t>(n);
    } else if (n != 0) {
        if (s->reader != nullptr) s->reader->before_release();
        r.items.empty();
        r.attrs.empty();
        r.options.empty();
    }
    free_blocks(s->retired);
    s->released += static_cast<int64_t>(n);
    return static_cast<int32_t>(n);
}

int64_t stream_bytes(const ParseResult &r) noexcept { return r.stream != nullptr ? r.stream->bytes : 0; }

int64_t stream_released(const ParseResult &r) noexcept { return r.stream != nullptr ? r.stream->released : 0; }

int64_t stream_items(const ParseResult &r) noexcept {
    return r.stream != nullptr ? r.stream->released + static_cast<int64_t>(item_total(r)) : 0;
}

int32_t stream_file(ParseResult &r, const ParseOptions &options, const char *path, int32_t format,
                    const char *encoding) noexcept {
    if (path == nullptr) {
        set_error(r, "%s", kMsgNullPath);
        return r.status = VOKRA_ERR_ARG;
    }
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
        set_io_error(r, errno);
        return r.status = VOKRA_ERR_IO;
    }
    int32_t status = stream_begin(r, options, format, encoding);
    auto *chunk = static_cast<char *>(std::malloc(kFileChunk));
    if (chunk == nullptr && status == VOKRA_OK) status = fail(r, *r.stream, VOKRA_ERR_NOMEM);
    while (status == VOKRA_OK) {
        errno = 0;
        size_t got = std::fread(chunk, 1, kFileChunk, f);
        if (got != 0) status = stream_feed(r, chunk, got);
        if (status != VOKRA_OK || got == kFileChunk) continue;
        if (std::ferror(f)) {
            int err = errno;
            set_io_error(r, err);
            status = fail(r, *r.stream, VOKRA_ERR_IO);
            break;
        }
        status = stream_finish(r);
        break;
    }
    std::free(chunk);
    std::fclose(f);
    // A stream that failed is over: the finish makes that known to the
    // stream queries and keeps the failure.
    if (PushStream *s = open_stream(r)) {
        s->phase = Phase::kFinished;
        r.open_track = false;
    }
    return r.status = status;
}

}  // namespace vokra::detail
