// Private header: the process-wide result record, its sub-records and the
// internal operations shared by the modules. Nothing here is exported.
#ifndef VOKRA_INTERNAL_H
#define VOKRA_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vokra_engine.h"

namespace vokra::detail {

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

inline constexpr int kMaxAttrs = 64;        // attributes per item
inline constexpr int kMaxIndices = 32;      // INDEX entries per CUE track
inline constexpr int kMaxWarnings = 512;    // warnings stored per parse
inline constexpr int kMessageSize = 512;    // error buffer and warning scratch
inline constexpr int kFirstItemCapacity = 64;
inline constexpr int kFirstTrackCapacity = 16;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

struct ItemAttr {
    char *key;    // as written in the input; null when its copy failed
    char *value;  // "" when empty; null when its copy failed
};

// One playlist entry. Its attributes live out of line in
// ParseResult::attrs, slots [attr_first, attr_first + attr_count).
struct PlaylistItem {
    char *location;
    char *title;
    int32_t duration_ms;
    int32_t extinf_value;
    int32_t release_date;
    int32_t attr_count;   // 0..64
    size_t attr_first;    // first slot in ParseResult::attrs
};

struct CueTime {
    int32_t minutes;
    int32_t seconds;
    int32_t frames;
    int64_t total_frames;  // minutes * 4500 + seconds * 75 + frames
};

struct CueIndex {
    int32_t number;
    CueTime time;
};

struct CueGap {
    CueTime time;
    int32_t present;
};

struct CueTrack {
    int32_t number;
    char *datatype;
    char *title;
    char *performer;
    char *songwriter;
    char *isrc;
    char *file;
    char *filetype;
    char *flags;
    // INDEX entries live out of line in CueSheet::indices, slots
    // [index_first, index_first + index_count).
    size_t index_first;
    int32_t index_count;  // 0..32
    CueGap pregap;
    CueGap postgap;
};

struct CueSheet {
    char *title;
    char *performer;
    char *songwriter;
    char *catalog;
    char *cdtextfile;
    CueTrack *tracks;
    int32_t track_count;
    int32_t track_capacity;
    // The INDEX entries of all tracks, in track order.
    CueIndex *indices;
    size_t index_used;
    size_t index_capacity;
};

// The record's texts live in blocks of one pool: a text is a bump copy, and
// clearing releases the blocks, not the texts one by one. A text that cannot
// be stored is absent (null), as for any failed copy.
struct TextBlock;
struct TextPool {
    TextBlock *blocks;  // newest first; the first one is being filled
    char *next;         // free room of the first block
    size_t left;
    TextBlock *spare;   // emptied blocks of the last parse, filled again first
};

// What one parse leaves to the next so that a host parsing again and again
// does not pay for fresh memory each time: the emptied text blocks, the
// item, attribute, track and INDEX arrays (their capacity) and the buffer of
// the last working copy. vokra_clear releases all of it.
struct Reserve {
    char *work;          // a buffer for the next decoded text, or null
    size_t work_size;
    void *json_memory;   // the JSON builder's allocator (result_json.cpp), or null
    bool json_text_in_memory;  // json_text came from that allocator
};

struct ParseResult {
    TextPool texts;
    PlaylistItem *items;
    int32_t item_count;
    int32_t item_capacity;
    // Attribute slots of all items, in item order.
    ItemAttr *attrs;
    size_t attr_used;
    size_t attr_capacity;
    int32_t imdb_date_playlist;
    CueSheet cue;
    char *warnings[kMaxWarnings];
    int32_t warning_count;
    char last_error[kMessageSize];
    char *json_text;
    int32_t detected_format;
    char *decoded_text;
    uint64_t decoded_length;
    size_t decoded_size;  // bytes allocated for decoded_text
    Reserve reserve;
};

// The one record of the process; lives in vokra_engine.cpp.
extern ParseResult g_result;

// ---------------------------------------------------------------------------
// Result store (vokra_engine.cpp)
// ---------------------------------------------------------------------------

// Releases everything the record owns and zeroes it.
void clear_result() noexcept;

// Discards the result as clear_result does, as far as anything can observe,
// but keeps the buffers for the next parse (see Reserve).
void reset_result() noexcept;

// A buffer of at least `size` bytes for a decoded text: the reserved one when
// it is large enough, else a new one (null when memory runs out). Its
// allocated size goes to *allocated.
char *take_text_buffer(size_t size, size_t *allocated) noexcept;

// Stores a NUL-terminated copy of n bytes in the record's text pool and
// returns it; null when memory runs out. Valid until the next clear.
char *store_bytes_slow(const char *s, size_t n) noexcept;
inline char *store_bytes(const char *s, size_t n) noexcept {
    TextPool &pool = g_result.texts;
    if (n < pool.left) {
        char *d = pool.next;
        if (n != 0) std::memcpy(d, s, n);
        d[n] = '\0';
        pool.next += n + 1;
        pool.left -= n + 1;
        return d;
    }
    return store_bytes_slow(s, n);
}

// Formats into last_error (cut at 511 bytes, on a character boundary).
void set_error(const char *format, ...) noexcept __attribute__((format(printf, 1, 2)));

// Appends a heap copy of the formatted message, unless 512 are stored.
void warnf(const char *format, ...) noexcept __attribute__((format(printf, 1, 2)));

// Makes room for one more item, zeroes it (attr_first set to the end of the
// attribute array) and counts it. Returns null when the array cannot grow.
PlaylistItem *append_item() noexcept;

// Reallocates a malloc array to `wanted` elements of `size` bytes; false
// (array untouched) on size overflow or allocation failure.
bool grow_array(void **array, size_t size, size_t wanted) noexcept;

// Doubles the attribute array (first 256 slots); false when it cannot grow.
bool grow_attrs() noexcept;

// Adds one attribute to the item appended last. Returns false (and stores
// nothing) when the item is full or the attribute array cannot grow.
inline bool append_item_attr(PlaylistItem *item, char *key, char *value) noexcept {
    ParseResult &r = g_result;
    if (item->attr_count >= kMaxAttrs) return false;
    if (r.attr_used == r.attr_capacity && !grow_attrs()) return false;
    r.attrs[r.attr_used++] = ItemAttr{key, value};
    ++item->attr_count;
    return true;
}

// The HLS marker test over the first 65536 bytes: 1 or 0.
int looks_hls(const char *text, size_t length) noexcept;

// The parse driver in which every parse entry point ends. `adoptable` as
// for decode_to_utf8.
int32_t do_parse(const char *text, size_t length, int32_t format, const char *encoding,
                 char **adoptable = nullptr) noexcept;

// ---------------------------------------------------------------------------
// Decoding (decode.cpp) and sniffing (sniff.cpp)
// ---------------------------------------------------------------------------

// Converts the input to UTF-8 into g_result.decoded_text / decoded_length.
// Returns 0 on success, kDecodeFailed when a conversion failed (last_error
// set), or kDecodeNoMemory when a plain copy could not be allocated (no
// message). After a failure decoded_text is null and decoded_length 0.
inline constexpr int kDecodeFailed = 1;
inline constexpr int kDecodeNoMemory = 2;
// `adoptable` (may be null) offers the malloc buffer holding the bytes: the
// pass-through route then takes it over (setting *adoptable to null) instead
// of copying.
int decode_to_utf8(const char *bytes, size_t length, const char *encoding,
                   char **adoptable = nullptr) noexcept;

// Converts `length` bytes from `from` to UTF-8. On success returns 0 and hands
// out a NUL-terminated malloc buffer and its length; on failure returns -1.
int iconv_to_utf8(const char *from, const char *bytes, size_t length,
                  char **out_text, size_t *out_length) noexcept;

// The format sniffer; never returns -1.
int32_t sniff(const char *text, size_t length) noexcept;

// vokra_detect: decodes (without clearing the record) and sniffs.
int32_t detect_format(const char *bytes, size_t length) noexcept;

// ---------------------------------------------------------------------------
// Parsers: each takes the writable working copy (length bytes + NUL)
// ---------------------------------------------------------------------------

int32_t parse_m3u(char *text, size_t length) noexcept;
int32_t parse_streaming_list(char *text, size_t length) noexcept;
int32_t parse_cue_sheet(char *text, size_t length) noexcept;

// Releases the texts and the track array of the sheet (not zeroing it).
void free_cue_sheet(CueSheet *sheet) noexcept;

// The CUE queries, with the out-of-range answers of the public header.
const char *cue_meta(const char *key) noexcept;
int32_t cue_track_count() noexcept;
const char *cue_track_field(int32_t track, const char *key) noexcept;
int32_t cue_track_index_count(int32_t track) noexcept;
int32_t cue_track_index_number(int32_t track, int32_t index) noexcept;
int64_t cue_track_index_frames(int32_t track, int32_t index) noexcept;
int32_t cue_track_index_ms(int32_t track, int32_t index) noexcept;

// ---------------------------------------------------------------------------
// JSON (result_json.cpp)
// ---------------------------------------------------------------------------

const char *build_result_json() noexcept;

// Releases json_text (to the allocator it came from) and sets it null.
void release_json_text() noexcept;

// Releases json_text and the JSON builder's allocator with its memory.
void release_json_memory() noexcept;

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------

inline unsigned char fold(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Equality of two whole texts under ASCII folding; two nulls are equal.
bool str_ieq(const char *a, const char *b) noexcept;

// True when text begins with prefix under ASCII folding; null gives false.
// A text shorter than the prefix fails at its NUL.
inline bool str_istart(const char *text, const char *prefix) noexcept {
    if (text == nullptr || prefix == nullptr) return false;
    const auto *t = reinterpret_cast<const unsigned char *>(text);
    const auto *p = reinterpret_cast<const unsigned char *>(prefix);
    for (; *p != '\0'; ++p, ++t)
        if (fold(*t) != fold(*p)) return false;
    return true;
}

// A NUL-terminated malloc copy of n bytes; null when allocation fails.
inline char *dup_bytes(const char *s, size_t n) noexcept {
    if (n == SIZE_MAX) return nullptr;
    char *p = static_cast<char *>(std::malloc(n + 1));
    if (p == nullptr) return nullptr;
    if (n != 0) std::memcpy(p, s, n);
    p[n] = '\0';
    return p;
}

// First occurrence of the n bytes of `needle` in the `length` bytes at `hay`,
// or null.
inline const char *find_bytes(const char *hay, size_t length, const char *needle, size_t n) noexcept {
    if (n == 0) return hay;
    while (length >= n) {
        const void *hit = std::memchr(hay, needle[0], length - n + 1);
        if (hit == nullptr) return nullptr;
        const char *at = static_cast<const char *>(hit);
        if (std::memcmp(at, needle, n) == 0) return at;
        length -= static_cast<size_t>(at - hay) + 1;
        hay = at + 1;
    }
    return nullptr;
}

inline char *dup_text(const char *s) noexcept {
    return s == nullptr ? nullptr : dup_bytes(s, std::strlen(s));
}


}  // namespace vokra::detail

#endif  // VOKRA_INTERNAL_H
