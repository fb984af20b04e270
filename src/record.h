// Private header: the result record, its sub-records, the record's store
// (record.cpp) and diagnostics (diagnostics.cpp). Nothing here is exported.
#ifndef VOKRA_RECORD_H
#define VOKRA_RECORD_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "array.h"
#include "text.h"
#include "text_pool.h"

namespace vokra::detail {

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

inline constexpr int kMaxAttrs = 64;        // attributes per item (and on the header)
inline constexpr int kMaxOptions = 64;      // option lines per item
inline constexpr int kMaxIndices = 32;      // INDEX entries per CUE track
inline constexpr int kMaxWarnings = 512;    // warnings stored per parse
inline constexpr int kMessageSize = 512;    // error buffer and warning scratch
inline constexpr size_t kFirstItemCapacity = 64;
inline constexpr size_t kFirstAttrCapacity = 256;
inline constexpr size_t kFirstTrackCapacity = 16;
inline constexpr size_t kFirstIndexCapacity = 64;
inline constexpr size_t kFirstTrackTextCapacity = 64;
inline constexpr size_t kFirstSmallCapacity = 16;  // options, REM lines, header attributes, gaps, FILE names
inline constexpr size_t kMaxCount = INT32_MAX;  // items and tracks are counted in int32_t

inline constexpr int64_t kFramesPerSecond = 75;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// An attribute slot. An attribute as written in the input is one slot: its
// key, which the parse cuts with a NUL where its '=' was, so that the value
// follows right after (after the opening quote when it is quoted, which an
// unquoted value never begins with); see attr_pair. The one attribute not
// written so, the group-title an #EXTGRP line gives, is always an item's last
// and takes two slots: kGroupTitleKey, then its value.
struct ItemAttr {
    const char *text;
};

inline constexpr char kGroupTitleKey[] = "group-title";

struct AttrPair {
    const char *key;
    const char *value;
};

// The attribute that starts at slot i.
inline AttrPair attr_pair(const ItemAttr *slots, size_t i) noexcept {
    const char *key = slots[i].text;
    if (key == kGroupTitleKey) return AttrPair{key, slots[i + 1].text};
    const char *cut = key + std::strlen(key);
    return AttrPair{key, cut + 1 + (cut[1] == '"' ? 1 : 0)};
}

// An option line of an M3U entry: its tag (a literal), its raw text and the
// item it belongs to. The lines of all items are in item order.
struct ItemOption {
    const char *tag;
    const char *value;
    uint32_t item;
};

// One playlist entry as the queries read it (see item_value). Its
// attributes live out of line in ParseResult::attrs, from slot attr_first to
// where the next item's begin (the end of the array for the last item);
// those arrays hold at most UINT32_MAX slots, so a first slot fits 32 bits.
// Its option lines are found by their item index. The duration and the
// release date follow from the #EXTINF number (see item_duration_ms and
// item_release_date), so they take no room here.
struct PlaylistItem {
    const char *location;
    const char *title;
    const char *group;      // the streaming-list heading above it, or null
    int64_t exact_ms;       // the #EXTINF number with its fraction, -1 when none
    int32_t extinf_value;   // the #EXTINF number, -1 when none
    uint32_t attr_first;    // first slot in ParseResult::attrs
};

// An entry as the record stores it: 32 bytes. An entry of a streaming list
// never has an #EXTINF number, and no other entry has a heading, so one
// field holds whichever the list's kind has (ResultFields::group_items says
// which); the other reads as none.
struct ItemSlot {
    const char *location;
    const char *title;
    union {
        int64_t exact_ms;   // an M3U entry's
        const char *group;  // a streaming-list entry's
    };
    int32_t extinf_value;
    uint32_t attr_first;
};
static_assert(sizeof(ItemSlot) == 2 * sizeof(void *) + 16, "the size the comment gives, on 64 bits");

inline constexpr size_t kMaxSlots = UINT32_MAX;  // slots of an array that a record points into with 32 bits

// Duration from the #EXTINF number: seconds scaled to milliseconds while the
// product fits, larger values kept as they are; -1 for none (or negative).
inline int32_t duration_from(int32_t v) noexcept {
    if (v < 0) return -1;
    if (v <= 2147483) return v * 1000;
    return v;
}

inline int32_t item_duration_ms(const PlaylistItem &item) noexcept { return duration_from(item.extinf_value); }

// A REM line of a CUE sheet: its key and its value without quotes.
struct CueRem {
    const char *key;
    const char *value;
};

// An INDEX entry: its number and its position in frames (75 per second),
// minutes * 4500 + seconds * 75 + frames as written, in two 32-bit halves so
// that an entry takes 12 bytes. Only the position is ever read back, so the
// parts are not kept.
struct CueIndex {
    int32_t number;
    uint32_t frames_low;
    uint32_t frames_high;

    static CueIndex make(int32_t number, int64_t frames) noexcept {
        auto bits = static_cast<uint64_t>(frames);
        return CueIndex{number, static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32)};
    }
    int64_t total_frames() const noexcept {
        return static_cast<int64_t>((uint64_t{frames_high} << 32) | frames_low);
    }
};

// The texts of a track. Each but File is a bit of CueTrack::fields, and a
// track keeps a slot only for those it has; File comes from its FILE line.
enum class CueField : uint8_t { Title, Performer, Songwriter, Isrc, Flags, Datatype, File };

struct TrackText {
    const char *text;
};

// A PREGAP or POSTGAP of a track, in frames. Few tracks have one, so they
// live beside the tracks, in track order.
enum class GapKind : uint32_t { Pregap, Postgap };

struct CueGap {
    int64_t frames;
    uint32_t track;
    GapKind kind;
};

// A track, 24 bytes for a record that a large sheet holds by the hundred
// thousand. Its runs in the arrays of ParseResult (texts, INDEX entries, REM
// lines) begin at its first slots and end where the next track's begin, or
// at the end of the array for the last track; those arrays hold at most
// UINT32_MAX slots, so a first slot fits 32 bits.
struct CueTrack {
    uint32_t text_first;   // ParseResult::track_texts: a slot per bit of `fields`, in CueField order
    uint32_t index_first;  // ParseResult::indices
    uint32_t rem_first;    // ParseResult::rems: the REM lines after the TRACK line
    int32_t number;
    int32_t file_serial;   // which FILE line the file came from (1 = first; ParseResult::files), 0 for none
    uint8_t fields;        // a bit per CueField the track has in a slot
    uint8_t known_type;    // 1 + the row of a data type every sheet writes alike, 0 for none
};
static_assert(sizeof(CueTrack) == 24 && sizeof(CueIndex) == 12, "the sizes the comments give");

inline constexpr uint8_t field_bit(CueField field) noexcept {
    return static_cast<uint8_t>(1u << static_cast<unsigned>(field));
}

// How many bits each set of fields has (the baseline x86-64 has no
// population-count instruction, and the library call costs more than this).
struct BitCounts {
    uint8_t of[64];
};

constexpr BitCounts make_bit_counts() {
    BitCounts t{};
    for (unsigned i = 1; i < 64; ++i) t.of[i] = static_cast<uint8_t>(t.of[i / 2] + (i & 1u));
    return t;
}

inline constexpr BitCounts kBitCounts = make_bit_counts();
static_assert(field_bit(CueField::Datatype) < 64, "the fields of a track fit the table");

// The slot of a field among a track's texts: after those of the fields
// before it that the track has.
inline size_t field_slot(const CueTrack &t, CueField field) noexcept {
    return t.text_first + kBitCounts.of[t.fields & (field_bit(field) - 1u)];
}

// The data types of the CD formats, as a TRACK line names them. A track of
// one of them, as nearly every track is, keeps the row instead of a slot.
inline constexpr Span kKnownTypes[] = {
    {"AUDIO", 5},       {"CDG", 3},         {"MODE1/2048", 10}, {"MODE1/2352", 10}, {"MODE2/2048", 10},
    {"MODE2/2324", 10}, {"MODE2/2336", 10}, {"MODE2/2352", 10}, {"CDI/2336", 8},    {"CDI/2352", 8},
};
static_assert(sizeof kKnownTypes / sizeof kKnownTypes[0] < 255);

// The sheet-level texts; the tracks are ParseResult::tracks.
struct CueSheet {
    const char *title;
    const char *performer;
    const char *songwriter;
    const char *catalog;
    const char *cdtextfile;
    int32_t rem_count;  // the sheet's REM lines: the first slots of ParseResult::rems
};

struct Warning {
    const char *text;    // in the text pool; null when its copy failed
    int32_t line;  // the input line that caused it, 0 for none
};

// A text buffer: a NUL-terminated malloc block of `size` bytes holding
// `length` bytes of text, or all null. Whoever holds the value owns the
// block: it hands it on (the decoder's output becomes the driver's working
// copy, then the record's `source`) or gives it back with keep_text_buffer.
struct Decoded {
    char *text;
    size_t length;
    size_t size;
};

// The platform converter's descriptors an object holds open: for each
// converter name it has converted with lately, the descriptor of its last
// conversion, never used again, so that the C library keeps the module
// loaded between the object's parses (convert.cpp). All zero is none held.
inline constexpr size_t kPinnedConverters = 8;
inline constexpr size_t kPinnedNameSize = 48;  // longer names are not held

struct PinnedConverter {
    char name[kPinnedNameSize];
    void *descriptor;  // an iconv_t; null for a free slot
    uint64_t last_use;
};

struct ConverterPins {
    PinnedConverter slots[kPinnedConverters];
    uint64_t uses;
};

// What one parse says. Every parse and clear zeroes it whole.
struct ResultFields {
    int32_t imdb_date_playlist;
    // The items are the tracks of a CUE sheet read to its end, one each (its
    // file and title), read from the tracks rather than stored twice.
    bool track_items;
    // The items are a streaming list's: each keeps its heading, not an
    // exact duration.
    bool group_items;
    CueSheet cue;
    // Fixed slots: a warning never fails for want of a slot, and a text
    // that cannot be copied still takes its slot (it reads as null).
    Warning warnings[kMaxWarnings];
    int32_t warning_count;
    char last_error[kMessageSize];
    int32_t last_errno;  // the errno behind last_error when it tells an I/O failure, else 0
    int32_t detected_format;
    int32_t status;        // of the last parse call
    int32_t current_line;  // the line a parser is reading (1-based), 0 outside
    // The parse or detect under way warns only of defects ("warnings" =
    // "defects"): what it could not take in, each naming its tag.
    bool defects_only;
    int64_t warnings_dropped;  // warnings past the 512 stored, not kept
    // A stream's view of a CUE sheet's tracks as items (push_parse.cpp):
    // those before track_item_first were released, and while the input
    // goes on the last track is still open, so not yet an item.
    uint32_t track_item_first;
    bool open_track;
    // How the last decode read the text: the converter it used (a constant
    // text), null for UTF-8 taken as it is; or its bytes copied as they are.
    const char *decoder;
    bool decoded_as_bytes;
};

struct PushStream;

// The record: the fields of the last result, and the storage it owns. The
// storage is kept, emptied, from one parse to the next, so that a host that
// parses again and again does not pay for fresh memory each time; a clear
// releases it. All zero is the empty record.
struct ParseResult : ResultFields {
    TextPool texts;
    Array<ItemSlot> items;
    Array<ItemAttr> attrs;   // attribute slots of all items, in item order
    Array<CueTrack> tracks;
    Array<TrackText> track_texts;  // the texts of all tracks, in track order
    Array<CueIndex> indices; // INDEX entries of all tracks, in track order
    Array<CueGap> gaps;      // gaps of all tracks, in track order
    Array<const char *> files;  // the name of each FILE line, in order
    Array<ItemOption> options;  // option lines of all items, in item order
    Array<ItemAttr> header_attrs;  // the attributes of the #EXTM3U line
    Array<CueRem> rems;      // REM lines: the sheet's, then each track's
    Decoded source;          // the working copy of the last parse: its texts live in it
    char *work;              // a kept buffer for the next decoded text, or null
    size_t work_size;
    // The JSON texts, one of each kind (the plain one first, then the
    // extended one), so that both can be held at once; each with the JSON
    // builder's kept arena (result_json.cpp), or null.
    char *json_text[2];
    void *json_memory[2];
    ConverterPins pins;      // kept from parse to parse, released by a clear
    PushStream *stream;      // the stream under way or finished, or null (push_parse.cpp)
};

// Every owning array of the record, for the operations that treat them alike.
template <class F>
void for_each_array(ParseResult &r, F f) {
    f(r.items);
    f(r.attrs);
    f(r.tracks);
    f(r.track_texts);
    f(r.indices);
    f(r.gaps);
    f(r.files);
    f(r.options);
    f(r.header_attrs);
    f(r.rems);
}

// ---------------------------------------------------------------------------
// The record's store (record.cpp)
// ---------------------------------------------------------------------------

// Releases everything the record owns and zeroes it.
void clear_result(ParseResult &r) noexcept;

// Discards the result as clear_result does, as far as anything can observe,
// but keeps the storage for the next parse.
void reset_result(ParseResult &r) noexcept;

// A buffer of at least `size` bytes for a decoded text: the kept one when it
// is large enough, else a new one (null when memory runs out), for which the
// kept one, too small, is released. Its allocated size goes to *allocated.
// Of a new buffer the first `populate` bytes (those the caller is sure to
// write) are made resident at once; the rest is left to fault in as written,
// so room that stays unwritten never becomes resident.
char *take_text_buffer(ParseResult &r, size_t size, size_t *allocated, size_t populate = SIZE_MAX) noexcept;

// Keeps a finished buffer for the next parse (the larger of it and the one
// already kept).
void keep_text_buffer(ParseResult &r, char *p, size_t size) noexcept;

// Frees a text buffer of `size` bytes that take_text_buffer may have given
// (the kept one, whose room past what was asked is still poisoned).
void release_text_buffer(char *p, size_t size) noexcept;

inline char *store_bytes(ParseResult &r, const char *s, size_t n) noexcept { return store_bytes(r.texts, s, n); }

// A text of the working copy kept where it lies: the byte after the span is
// overwritten with NUL (unless it is one already, as after a literal), so
// the span reads as a C string until the next clear. Only for spans whose
// following byte nothing reads again.
inline const char *keep_span(Span s) noexcept {
    if (s.text[s.length] != '\0') const_cast<char *>(s.text)[s.length] = '\0';
    return s.text;
}

// The same for a span read from the working copy, whose following byte is
// always its own: cut without looking.
inline const char *cut_span(Span s) noexcept {
    const_cast<char *>(s.text)[s.length] = '\0';
    return s.text;
}

// Appends one item with the defaults of an entry that says nothing (no
// duration, no #EXTINF number) and returns it; null when the array cannot
// grow. Inline: every parser calls it once per entry.
inline ItemSlot *append_item(ParseResult &r) noexcept {
    ItemSlot *item = r.items.push(kFirstItemCapacity, kMaxCount);
    if (item == nullptr) return nullptr;
    item->extinf_value = -1;
    item->exact_ms = -1;
    // The array stops at kMaxSlots, so its size fits.
    item->attr_first = static_cast<uint32_t>(r.attrs.size);
    return item;
}

// Adds `n` slots to the item appended last and returns the first; null
// (nothing stored) when the array cannot grow. Inline, as append_item.
inline ItemAttr *append_attr_slots(ParseResult &r, size_t n) noexcept {
    return r.attrs.extend(n, kFirstAttrCapacity, kMaxSlots);
}

// Adds one option line to the item appended last, which has fewer than
// kMaxOptions; false (nothing stored) when the array cannot grow.
bool append_item_option(ParseResult &r, const char *tag, const char *value) noexcept;

// A run of slots of one item, or of the #EXTM3U line.
template <class T>
struct Slots {
    const T *data;
    size_t size;
};

// The attribute slots of an item, and how many attributes they hold.
Slots<ItemAttr> item_attr_slots(const ParseResult &r, size_t item) noexcept;
int32_t attr_count(Slots<ItemAttr> slots) noexcept;

// The option lines of an item.
Slots<ItemOption> item_options(const ParseResult &r, size_t item) noexcept;

// How many items the result has.
inline size_t item_total(const ParseResult &r) noexcept {
    if (!r.track_items) return r.items.size;
    size_t closed = r.tracks.size - (r.open_track && r.tracks.size != 0 ? 1 : 0);
    return closed > r.track_item_first ? closed - r.track_item_first : 0;
}

inline bool item_in_range(const ParseResult &r, int32_t item) noexcept {
    return item >= 0 && static_cast<size_t>(item) < item_total(r);
}

// Item queries with the out-of-range answers of the public header.
std::optional<PlaylistItem> item_at(const ParseResult &r, int32_t item) noexcept;
int32_t item_attr_count(const ParseResult &r, int32_t item) noexcept;
// Attribute `attr` of an item; both texts null when out of range.
AttrPair item_attr_at(const ParseResult &r, int32_t item, int32_t attr) noexcept;
int32_t item_option_count(const ParseResult &r, int32_t item) noexcept;
const ItemOption *item_option_slot(const ParseResult &r, int32_t item, int32_t option) noexcept;
const char *item_attr(const ParseResult &r, int32_t item, const char *key) noexcept;
const Warning *warning_at(const ParseResult &r, int32_t index) noexcept;

// The value of the first attribute of the slots whose key matches `key`
// (ASCII case-insensitive, whole key); null when none.
const char *find_attr(Slots<ItemAttr> slots, const char *key) noexcept;

// The #EXTINF number of an entry of an IMDb date playlist, else 0.
inline int32_t item_release_date(const ParseResult &r, const PlaylistItem &item) noexcept {
    return r.imdb_date_playlist != 0 ? item.extinf_value : 0;
}

// "auto", "m3u", ... for -1..3, "unknown" otherwise.
const char *format_name(int32_t format) noexcept;

// Milliseconds of a frame total, rounded toward zero and clamped to the
// int32 range.
int64_t frames_to_ms(int64_t total_frames) noexcept;

// The FILE of track t, or a text of it; null when it has none. Inline: the
// JSON writer reads them for every track.
inline const char *cue_track_file(const ParseResult &r, const CueTrack &t) noexcept {
    return t.file_serial > 0 ? r.files[static_cast<size_t>(t.file_serial) - 1] : nullptr;
}

inline const char *cue_track_text(const ParseResult &r, const CueTrack &t, CueField field) noexcept {
    if (field == CueField::File) return cue_track_file(r, t);
    if (field == CueField::Datatype && t.known_type != 0) return kKnownTypes[t.known_type - 1].text;
    return (t.fields & field_bit(field)) != 0 ? r.track_texts[field_slot(t, field)].text : nullptr;
}

// Item `item` (below item_total). A track's item is its file (or "") and its
// title (or ""), with no durations.
inline PlaylistItem item_value(const ParseResult &r, size_t item) noexcept {
    if (!r.track_items) {
        const ItemSlot &s = r.items[item];
        if (r.group_items) return PlaylistItem{s.location, s.title, s.group, -1, s.extinf_value, s.attr_first};
        return PlaylistItem{s.location, s.title, nullptr, s.exact_ms, s.extinf_value, s.attr_first};
    }
    const CueTrack &t = r.tracks[item + r.track_item_first];
    const char *file = cue_track_file(r, t);
    const char *title = cue_track_text(r, t, CueField::Title);
    return PlaylistItem{file != nullptr ? file : "", title != nullptr ? title : "", nullptr, -1, -1, 0};
}

// ---------------------------------------------------------------------------
// Diagnostics (diagnostics.cpp)
// ---------------------------------------------------------------------------

// Formats into last_error (cut at 511 bytes, on a character boundary).
void set_error(ParseResult &r, const char *format, ...) noexcept __attribute__((format(printf, 2, 3)));

// "io: " and the C library's text for an error number (EIO for none).
void set_io_error(ParseResult &r, int err) noexcept;
// Sets last_error to `message` for an I/O failure whose errno is `err`.
void set_io_failure(ParseResult &r, const char *message, int err) noexcept;

// Stores the formatted message as the next warning, unless 512 are stored.
void warnf(ParseResult &r, const char *format, ...) noexcept __attribute__((format(printf, 2, 3)));

}  // namespace vokra::detail

#endif  // VOKRA_RECORD_H
