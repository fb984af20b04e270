// The result store: the one process-wide record, the parse driver, the file
// entry, the diagnostics channels, the item queries and the exported C API.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace vokra::detail {

ParseResult g_result;  // static storage: starts all zero

namespace {

constexpr const char *kFormatNames[] = {"auto", "m3u", "m3u8-hls", "streaming-list", "cue"};

constexpr const char *kHlsMarkers[] = {
    "#EXT-X-TARGETDURATION", "#EXT-X-STREAM-INF", "#EXT-X-MEDIA-SEQUENCE",
    "#EXT-X-ENDLIST",        "#EXT-X-KEY:",       "#EXT-X-MAP:",
};
constexpr size_t kHlsWindow = 65536;

constexpr const char *kMsgNullText = "null text";
constexpr const char *kMsgNullPath = "null path";
constexpr const char *kMsgHls = "HLS manifest detected; not parsed as playlist items";
constexpr const char *kMsgUnknownFormat = "unknown playlist format";

// Length of the well-formed UTF-8 sequence that starts at b[at], or 0 when
// the bytes there (up to `length`) do not form one: a stray continuation
// byte, an overlong form, a surrogate, a value past U+10FFFF, or a sequence
// cut off by the end.
size_t utf8_sequence_at(const unsigned char *b, size_t at, size_t length) {
    unsigned char c = b[at];
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    else return 0;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (n > length - at) return 0;
    if (b[at + 1] < lo || b[at + 1] > hi) return 0;
    for (size_t i = 2; i < n; ++i)
        if ((b[at + i] & 0xC0) != 0x80) return 0;
    return n;
}

// Where to cut a message of `length` bytes so that at most `limit` remain:
// at the limit, moved back to the start of the character that the cut would
// split, when the bytes there form a well-formed sequence (ill-formed bytes
// are cut as bytes).
size_t message_cut(const char *msg, size_t length, size_t limit) {
    if (length <= limit) return length;
    const auto *b = reinterpret_cast<const unsigned char *>(msg);
    if ((b[limit] & 0xC0) != 0x80) return limit;  // the cut falls between characters
    for (size_t back = 1; back <= 3 && back <= limit; ++back) {
        size_t lead = limit - back;
        if ((b[lead] & 0xC0) == 0x80) continue;
        return utf8_sequence_at(b, lead, length) > back ? lead : limit;
    }
    return limit;
}

// Formats a message into `out` (kMessageSize bytes), cut as message_cut says.
// The scratch keeps a few bytes past the limit so the cut can see the
// character that straddles it.
// The attribute lets the compiler check the callers' literal formats instead
// of warning about the variable one here.
__attribute__((format(printf, 2, 0))) void format_message(char *out, const char *format,
                                                          va_list args) {
    char scratch[kMessageSize + 8];
    int n = std::vsnprintf(scratch, sizeof scratch, format, args);
    size_t length = n < 0 ? 0 : static_cast<size_t>(n);
    if (length > sizeof scratch - 1) length = sizeof scratch - 1;
    size_t cut = message_cut(scratch, length, kMessageSize - 1);
    std::memcpy(out, scratch, cut);
    out[cut] = '\0';
}

bool item_in_range(int32_t item) { return item >= 0 && item < g_result.item_count; }

const char *format_name(int32_t format) {
    if (format < -1 || format > 3) return "unknown";
    return kFormatNames[format + 1];
}


}  // namespace

// ---------------------------------------------------------------------------
// Shared operations
// ---------------------------------------------------------------------------

bool str_ieq(const char *a, const char *b) noexcept {
    if (a == nullptr || b == nullptr) return a == b;
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
    for (;; ++x, ++y) {
        if (fold(*x) != fold(*y)) return false;
        if (*x == '\0') return true;
    }
}


void set_error(const char *format, ...) noexcept {
    va_list args;
    va_start(args, format);
    format_message(g_result.last_error, format, args);
    va_end(args);
}

void warnf(const char *format, ...) noexcept {
    if (g_result.warning_count >= kMaxWarnings) return;
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    format_message(message, format, args);
    va_end(args);
    // A failed copy still takes its slot: the slot reads as null.
    g_result.warnings[g_result.warning_count++] = dup_text(message);
}

PlaylistItem *append_item() noexcept {
    ParseResult &r = g_result;
    if (r.item_count == r.item_capacity) {
        if (r.item_capacity > INT32_MAX / 2) return nullptr;
        int32_t wanted = r.item_capacity == 0 ? kFirstItemCapacity : r.item_capacity * 2;
        void *items = r.items;
        if (!grow_array(&items, sizeof(PlaylistItem), static_cast<size_t>(wanted))) return nullptr;
        r.items = static_cast<PlaylistItem *>(items);
        r.item_capacity = wanted;
    }
    PlaylistItem *item = &r.items[r.item_count++];
    std::memset(item, 0, sizeof *item);
    item->attr_first = r.attr_used;
    return item;
}

bool grow_array(void **array, size_t size, size_t wanted) noexcept {
    if (wanted > SIZE_MAX / size) return false;
    void *p = std::realloc(*array, wanted * size);
    if (p == nullptr) return false;
    *array = p;
    return true;
}

bool grow_attrs() noexcept {
    ParseResult &r = g_result;
    size_t wanted = r.attr_capacity == 0 ? 256 : r.attr_capacity * 2;
    void *attrs = r.attrs;
    if (wanted < r.attr_capacity || !grow_array(&attrs, sizeof(ItemAttr), wanted)) return false;
    r.attrs = static_cast<ItemAttr *>(attrs);
    r.attr_capacity = wanted;
    return true;
}

int looks_hls(const char *text, size_t length) noexcept {
    if (text == nullptr) return 0;
    size_t window = length < kHlsWindow ? length : kHlsWindow;
    // The window is searched as a C string: a NUL inside it ends the search.
    if (const void *nul = std::memchr(text, '\0', window))
        window = static_cast<size_t>(static_cast<const char *>(nul) - text);
    for (const char *marker : kHlsMarkers)
        if (find_bytes(text, window, marker, std::strlen(marker)) != nullptr) return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// The text pool
// ---------------------------------------------------------------------------

struct TextBlock {
    TextBlock *next;
    size_t size;  // bytes of text room after the header
};

namespace {

constexpr size_t kFirstBlock = 64 * 1024;
constexpr size_t kLargestBlock = 4 * 1024 * 1024;

char *block_room(TextBlock *b) { return reinterpret_cast<char *>(b + 1); }

TextBlock *new_block(size_t room) {
    if (room > SIZE_MAX - sizeof(TextBlock)) return nullptr;
    auto *b = static_cast<TextBlock *>(std::malloc(sizeof(TextBlock) + room));
    if (b != nullptr) b->size = room;
    return b;
}

void free_blocks(TextBlock *b) {
    while (b != nullptr) {
        TextBlock *next = b->next;
        std::free(b);
        b = next;
    }
}

void free_pool(TextPool &pool) {
    free_blocks(pool.blocks);
    free_blocks(pool.spare);
    pool = TextPool{};
}

// Empties the pool, keeping its blocks as spares for the next parse.
void empty_pool(TextPool &pool) {
    TextBlock *spare = pool.spare;
    for (TextBlock *b = pool.blocks; b != nullptr;) {
        TextBlock *next = b->next;
        b->next = spare;
        spare = b;
        b = next;
    }
    pool = TextPool{};
    pool.spare = spare;
}

// A spare block with room for `room` bytes, unlinked, or null.
TextBlock *take_spare(TextPool &pool, size_t room) {
    for (TextBlock **link = &pool.spare; *link != nullptr; link = &(*link)->next) {
        TextBlock *b = *link;
        if (b->size >= room) {
            *link = b->next;
            return b;
        }
    }
    return nullptr;
}

}  // namespace

// The first block is the one being filled. A text too large for a fresh block
// of the usual size gets a block of its own, kept behind the first so the
// room left there is not lost; otherwise a new block (twice the size of the
// last, up to 4 MiB) takes the first place.
char *store_bytes_slow(const char *s, size_t n) noexcept {
    TextPool &pool = g_result.texts;
    if (n == SIZE_MAX) return nullptr;
    size_t last = pool.blocks != nullptr ? pool.blocks->size : kFirstBlock / 2;
    size_t usual = last >= kLargestBlock ? kLargestBlock : last * 2;
    if (n + 1 > usual / 4 && pool.blocks != nullptr) {
        TextBlock *own = new_block(n + 1);
        if (own == nullptr) return nullptr;
        own->next = pool.blocks->next;
        pool.blocks->next = own;
        char *d = block_room(own);
        if (n != 0) std::memcpy(d, s, n);
        d[n] = '\0';
        return d;
    }
    TextBlock *b = take_spare(pool, n + 1 > kFirstBlock ? n + 1 : kFirstBlock);
    if (b == nullptr) b = new_block(n + 1 > usual ? n + 1 : usual);
    if (b == nullptr) return nullptr;
    b->next = pool.blocks;
    pool.blocks = b;
    pool.next = block_room(b);
    pool.left = b->size;
    return store_bytes(s, n);
}

void clear_result() noexcept {
    ParseResult &r = g_result;
    free_pool(r.texts);
    std::free(r.items);
    std::free(r.attrs);
    free_cue_sheet(&r.cue);
    for (int32_t i = 0; i < r.warning_count; ++i) std::free(r.warnings[i]);
    release_json_memory();
    std::free(r.decoded_text);
    std::free(r.reserve.work);
    std::memset(&r, 0, sizeof r);
}

void reset_result() noexcept {
    ParseResult &r = g_result;
    // What is kept: emptied text blocks, the arrays with their capacity and
    // the reserved text buffer. Everything a query reads is zeroed.
    TextPool texts = r.texts;
    empty_pool(texts);
    PlaylistItem *items = r.items;
    int32_t item_capacity = r.item_capacity;
    ItemAttr *attrs = r.attrs;
    size_t attr_capacity = r.attr_capacity;
    CueTrack *tracks = r.cue.tracks;
    int32_t track_capacity = r.cue.track_capacity;
    CueIndex *indices = r.cue.indices;
    size_t index_capacity = r.cue.index_capacity;
    release_json_text();
    Reserve reserve = r.reserve;
    for (int32_t i = 0; i < r.warning_count; ++i) std::free(r.warnings[i]);
    std::free(r.decoded_text);
    std::memset(&r, 0, sizeof r);
    r.texts = texts;
    r.items = items;
    r.item_capacity = item_capacity;
    r.attrs = attrs;
    r.attr_capacity = attr_capacity;
    r.cue.tracks = tracks;
    r.cue.track_capacity = track_capacity;
    r.cue.indices = indices;
    r.cue.index_capacity = index_capacity;
    r.reserve = reserve;
}

char *take_text_buffer(size_t size, size_t *allocated) noexcept {
    Reserve &reserve = g_result.reserve;
    if (reserve.work != nullptr && reserve.work_size >= size) {
        char *p = reserve.work;
        *allocated = reserve.work_size;
        reserve.work = nullptr;
        reserve.work_size = 0;
        return p;
    }
    char *p = static_cast<char *>(std::malloc(size));
    *allocated = p != nullptr ? size : 0;
    return p;
}

namespace {

// Keeps the buffer of a finished working copy for the next parse (the larger
// of it and the one already kept).
void reserve_text_buffer(char *p, size_t size) {
    Reserve &reserve = g_result.reserve;
    if (p == nullptr) return;
    if (reserve.work != nullptr && reserve.work_size >= size) {
        std::free(p);
        return;
    }
    std::free(reserve.work);
    reserve.work = p;
    reserve.work_size = size;
}

}  // namespace

// ---------------------------------------------------------------------------
// The parse driver and the file entry
// ---------------------------------------------------------------------------

namespace {

int32_t dispatch(int32_t format, char *work, size_t length) {
    switch (format) {
        case VOKRA_FORMAT_M3U:
            if (looks_hls(work, length) == 0) return parse_m3u(work, length);
            g_result.detected_format = VOKRA_FORMAT_M3U8_HLS;
            [[fallthrough]];
        case VOKRA_FORMAT_M3U8_HLS:
            set_error("%s", kMsgHls);
            return VOKRA_ERR_FORMAT;
        case VOKRA_FORMAT_STREAMING_LIST:
            return parse_streaming_list(work, length);
        case VOKRA_FORMAT_CUE:
            return parse_cue_sheet(work, length);
        default:
            set_error("%s", kMsgUnknownFormat);
            return VOKRA_ERR_FORMAT;
    }
}

}  // namespace

int32_t do_parse(const char *text, size_t length, int32_t format, const char *encoding,
                 char **adoptable) noexcept {
    reset_result();
    if (text == nullptr && length != 0) {
        set_error("%s", kMsgNullText);
        return VOKRA_ERR_ARG;
    }
    if (text == nullptr) text = "";
    if (int rc = decode_to_utf8(text, length, encoding, adoptable); rc != 0)
        return rc == kDecodeNoMemory ? VOKRA_ERR_NOMEM : VOKRA_ERR_DECODE;
    // The decoded text itself becomes the working copy: nothing reads it once
    // the parse has begun, so it is cut in place, and its buffer is kept for
    // the next parse. That saves a copy of the whole input.
    size_t n = static_cast<size_t>(g_result.decoded_length);
    char *work = g_result.decoded_text;
    size_t work_size = g_result.decoded_size;
    g_result.decoded_text = nullptr;
    g_result.decoded_length = 0;
    g_result.decoded_size = 0;
    if (format == VOKRA_FORMAT_AUTO) format = sniff(work, n);
    g_result.detected_format = format;
    int32_t status = dispatch(format, work, n);
    reserve_text_buffer(work, work_size);
    return status;
}

namespace {

// The C library's text for a failed stream operation; EIO when it left no
// error number.
void set_io_error(int err) { set_error("io: %s", std::strerror(err != 0 ? err : EIO)); }

// Reads the whole file into a NUL-terminated malloc buffer. Returns a status:
// VOKRA_OK with the buffer, or a failure with last_error set as it says.
int32_t read_whole_file(const char *path, char **out, size_t *out_length, size_t *out_size) {
    std::FILE *f = std::fopen(path, "rb");
    if (f == nullptr) {
        set_io_error(errno);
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
    if (std::fgetc(f) == EOF && std::ferror(f)) {
        set_io_error(errno);
        return VOKRA_ERR_IO;
    }
    if (std::fseek(f, 0, SEEK_END) != 0) {
        set_error("seek");
        return VOKRA_ERR_IO;
    }
    long position = std::ftell(f);
    if (position < 0) {
        set_error("tell");
        return VOKRA_ERR_IO;
    }
    std::rewind(f);
    auto size = static_cast<unsigned long>(position);
    if (size >= SIZE_MAX) return VOKRA_ERR_NOMEM;  // size + 1 would not fit
    // The buffer the last parse left, when it is large enough.
    size_t allocated = 0;
    char *buffer = take_text_buffer(static_cast<size_t>(size) + 1, &allocated);
    if (buffer == nullptr) return VOKRA_ERR_NOMEM;
    errno = 0;
    size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f);
    // A short read is the end of a file that shrank, unless the stream failed.
    if (std::ferror(f)) {
        int err = errno;
        std::free(buffer);
        set_io_error(err);
        return VOKRA_ERR_IO;
    }
    buffer[got] = '\0';
    *out = buffer;
    *out_length = got;
    *out_size = allocated;
    return VOKRA_OK;
}

int32_t parse_file(const char *path, const char *encoding) {
    if (path == nullptr) {
        set_error("%s", kMsgNullPath);
        return VOKRA_ERR_ARG;
    }
    char *buffer = nullptr;
    size_t length = 0;
    size_t size = 0;
    int32_t status = read_whole_file(path, &buffer, &length, &size);
    if (status != VOKRA_OK) return status;
    // Valid UTF-8 is parsed in the file buffer itself (the decoder takes it
    // over); otherwise the buffer is kept for the next parse.
    char *owned = buffer;
    int32_t result = do_parse(buffer, length, VOKRA_FORMAT_AUTO, encoding, &owned);
    reserve_text_buffer(owned, size);
    return result;
}

const PlaylistItem *item_at(int32_t item) {
    return item_in_range(item) ? &g_result.items[item] : nullptr;
}

const char *item_attr_key(int32_t item, int32_t attr) {
    const PlaylistItem *it = item_at(item);
    if (it == nullptr || attr < 0 || attr >= it->attr_count) return nullptr;
    return g_result.attrs[it->attr_first + static_cast<size_t>(attr)].key;
}

const char *item_attr(int32_t item, const char *key) {
    const PlaylistItem *it = item_at(item);
    if (it == nullptr || key == nullptr) return nullptr;
    const ItemAttr *slots = g_result.attrs + it->attr_first;
    for (int32_t i = 0; i < it->attr_count; ++i)
        if (slots[i].key != nullptr && str_ieq(slots[i].key, key)) return slots[i].value;
    return nullptr;
}

}  // namespace

}  // namespace vokra::detail

// ---------------------------------------------------------------------------
// The exported C interface. Each function is a thin fence over the internals:
// nothing below throws, and the catch clauses only guard the ABI.
// ---------------------------------------------------------------------------

using namespace vokra::detail;

extern "C" {

VOKRA_API int32_t vokra_parse(const char *text, size_t length, int32_t format) {
    try {
        return do_parse(text, length, format, nullptr);
    } catch (...) {
        return VOKRA_ERR_NOMEM;
    }
}

VOKRA_API int32_t vokra_parse_enc(const char *text, size_t length, int32_t format,
                                  const char *encoding) {
    try {
        return do_parse(text, length, format, encoding);
    } catch (...) {
        return VOKRA_ERR_NOMEM;
    }
}

VOKRA_API int32_t vokra_parse_file(const char *path) {
    try {
        return parse_file(path, nullptr);
    } catch (...) {
        return VOKRA_ERR_NOMEM;
    }
}

VOKRA_API int32_t vokra_parse_file_enc(const char *path, const char *encoding) {
    try {
        return parse_file(path, encoding);
    } catch (...) {
        return VOKRA_ERR_NOMEM;
    }
}

VOKRA_API void vokra_clear(void) { clear_result(); }

VOKRA_API int32_t vokra_item_count(void) { return g_result.item_count; }

VOKRA_API const char *vokra_item_location(int32_t item) {
    const PlaylistItem *it = item_at(item);
    return it != nullptr ? it->location : nullptr;
}

VOKRA_API const char *vokra_item_title(int32_t item) {
    const PlaylistItem *it = item_at(item);
    return it != nullptr ? it->title : nullptr;
}

VOKRA_API int32_t vokra_item_duration_ms(int32_t item) {
    const PlaylistItem *it = item_at(item);
    return it != nullptr ? it->duration_ms : 0;
}

VOKRA_API int32_t vokra_item_release_date(int32_t item) {
    const PlaylistItem *it = item_at(item);
    return it != nullptr ? it->release_date : 0;
}

VOKRA_API int32_t vokra_item_attr_count(int32_t item) {
    const PlaylistItem *it = item_at(item);
    return it != nullptr ? it->attr_count : 0;
}

VOKRA_API const char *vokra_item_attr_key(int32_t item, int32_t attr) {
    return item_attr_key(item, attr);
}

VOKRA_API const char *vokra_item_attr(int32_t item, const char *key) { return item_attr(item, key); }

VOKRA_API int32_t vokra_m3u_is_imdb_date_playlist(void) { return g_result.imdb_date_playlist; }

VOKRA_API int32_t vokra_warning_count(void) { return g_result.warning_count; }

VOKRA_API const char *vokra_warning(int32_t index) {
    if (index < 0 || index >= g_result.warning_count) return nullptr;
    return g_result.warnings[index];
}

VOKRA_API const char *vokra_last_error(void) { return g_result.last_error; }

VOKRA_API int32_t vokra_detected_format(void) { return g_result.detected_format; }

VOKRA_API const char *vokra_format_name(int32_t format) { return format_name(format); }

VOKRA_API int32_t vokra_detect(const char *bytes, size_t length) {
    try {
        return detect_format(bytes, length);
    } catch (...) {
        return VOKRA_FORMAT_UNKNOWN;
    }
}

VOKRA_API const char *vokra_cue_meta(const char *key) { return cue_meta(key); }

VOKRA_API int32_t vokra_cue_track_count(void) { return cue_track_count(); }

VOKRA_API const char *vokra_cue_track_field(int32_t track, const char *key) {
    return cue_track_field(track, key);
}

VOKRA_API int32_t vokra_cue_track_index_count(int32_t track) { return cue_track_index_count(track); }

VOKRA_API int32_t vokra_cue_track_index_number(int32_t track, int32_t index) {
    return cue_track_index_number(track, index);
}

VOKRA_API int64_t vokra_cue_track_index_frames(int32_t track, int32_t index) {
    return cue_track_index_frames(track, index);
}

VOKRA_API int32_t vokra_cue_track_index_ms(int32_t track, int32_t index) {
    return cue_track_index_ms(track, index);
}

VOKRA_API const char *vokra_result_json(void) {
    try {
        return build_result_json();
    } catch (...) {
        return "{}";
    }
}

}  // extern "C"
