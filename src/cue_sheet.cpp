// The CUE sheet parser (its queries are in cue_queries.cpp).
//
// The parser is a keyword table: each trimmed line is classified by
// read_command into one command and the rest of the line, and one loop
// switches on the command, handing the rest to a small reader. It never fails
// on content (unusable lines become "cue: " warnings); only running out of
// memory for a track, an INDEX entry, a gap or a FILE name stops it.
//
// The keyword, the rest and the FILE name are read where they lie in the
// working copy instead of being copied out: the bytes of a line stay as they
// are once the cursor has passed it, so the spans stay valid for the whole
// parse. A track keeps only what it has: a slot for each text it has (most
// have two or three of the six), its gaps beside it, its FILE as the number
// of its line, and its items are read from it.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <iterator>

#include "cue_fields.h"
#include "huge_pages.h"
#include "lines.h"
#include "options.h"
#include "parsers.h"
#include "record.h"
#include "vokra_engine.h"

namespace vokra::detail {

namespace {

constexpr const char *kWarnBeforeTrack = "cue: %s before TRACK ignored";
constexpr const char *kWarnMalformedIndex = "cue: malformed INDEX";
constexpr const char *kWarnMalformedTime = "cue: malformed %s time";
constexpr const char *kWarnEmptyTitle = "cue: empty TITLE value";
constexpr const char *kWarnFlagsBeforeTrack = "cue: FLAGS before TRACK ignored";
constexpr const char *kWarnRem = "cue: REM %s";
constexpr const char *kWarnGarbage = "cue: garbage: %s";

constexpr int64_t kFramesPerMinute = 60 * kFramesPerSecond;

// ---------------------------------------------------------------------------
// Keyword table
// ---------------------------------------------------------------------------

enum class Command {
    Empty,  // blank line: skipped without a warning
    File,
    Track,
    Index,
    Pregap,
    Postgap,
    Title,
    Text,  // PERFORMER, SONGWRITER, CATALOG, CDTEXTFILE, ISRC
    Flags,
    Rem,
    Unknown,
};

struct KeywordRow {
    const char *keyword;  // upper case, as it goes into the warnings
    size_t length;        // of the keyword
    Command command;
    // For value lines: the field set at sheet level (null where the line is
    // dropped silently there) and, when track_level, the one at track level.
    const char *CueSheet::*sheet_field;
    bool track_level;
    CueField track_field;
};

// The keywords of the other lines; a keyword must stand alone before the
// first space.
constexpr KeywordRow kLineKeywords[] = {
    {"FILE", 4, Command::File, nullptr, false, {}},
    {"TRACK", 5, Command::Track, nullptr, false, {}},
    {"INDEX", 5, Command::Index, nullptr, false, {}},
    {"PREGAP", 6, Command::Pregap, nullptr, false, {}},
    {"POSTGAP", 7, Command::Postgap, nullptr, false, {}},
    {"FLAGS", 5, Command::Flags, nullptr, false, {}},
    {"REM", 3, Command::Rem, nullptr, false, {}},
};

// A value line of kCueFields (TITLE, PERFORMER, ...) as a keyword: the texts
// it sets at sheet and at track level.
constexpr KeywordRow value_keyword(const char *key) {
    size_t sheet = cue_field_row(CueLevel::Sheet, key), track = cue_field_row(CueLevel::Track, key);
    bool sets_sheet = sheet != kNoCueField && kCueFields[sheet].value_line;
    bool sets_track = track != kNoCueField && kCueFields[track].value_line;
    return {key,
            text_length(key),
            same_text(key, "TITLE") ? Command::Title : Command::Text,
            sets_sheet ? kCueFields[sheet].sheet : nullptr,
            sets_track,
            sets_track ? kCueFields[track].track : CueField{}};
}

// Each key of a value line once, at its first row.
constexpr bool first_value_row(size_t i) {
    if (!kCueFields[i].value_line) return false;
    for (size_t j = 0; j < i; ++j)
        if (kCueFields[j].value_line && same_text(kCueFields[j].key, kCueFields[i].key)) return false;
    return true;
}

constexpr size_t value_keyword_count() {
    size_t n = 0;
    for (size_t i = 0; i < std::size(kCueFields); ++i) n += first_value_row(i) ? 1u : 0u;
    return n;
}

using KeywordTable = std::array<KeywordRow, std::size(kLineKeywords) + value_keyword_count()>;

constexpr KeywordTable make_keywords() {
    KeywordTable t{};
    size_t n = 0;
    for (const KeywordRow &row : kLineKeywords) t[n++] = row;
    for (size_t i = 0; i < std::size(kCueFields); ++i)
        if (first_value_row(i)) t[n++] = value_keyword(kCueFields[i].key);
    return t;
}

constexpr KeywordTable kKeywords = make_keywords();

// A keyword is looked up by its first two letters (five bits of each, so that
// either case lands on the same slot), then compared whole together with the
// byte after it, all in two words. No two rows may share a slot (checked
// below).
struct KeywordSlots {
    unsigned char row[32][32];  // row index + 1, 0 for none
};

constexpr unsigned slot_of(unsigned char first, unsigned char second) { return (first & 31u) * 32u + (second & 31u); }

constexpr unsigned slot_of(const KeywordRow &row) {
    return slot_of(static_cast<unsigned char>(row.keyword[0]), static_cast<unsigned char>(row.keyword[1]));
}

constexpr KeywordSlots make_keyword_slots() {
    KeywordSlots t{};
    for (size_t i = 0; i < std::size(kKeywords); ++i) {
        unsigned slot = slot_of(kKeywords[i]);
        t.row[slot / 32][slot % 32] = static_cast<unsigned char>(i + 1);
    }
    return t;
}

constexpr KeywordSlots kKeywordSlots = make_keyword_slots();

constexpr bool every_keyword_has_its_slot() {
    for (size_t i = 0; i < std::size(kKeywords); ++i) {
        unsigned slot = slot_of(kKeywords[i]);
        if (kKeywordSlots.row[slot / 32][slot % 32] != i + 1) return false;
    }
    return true;
}
static_assert(every_keyword_has_its_slot(), "two keywords share a slot");

// Sixteen bytes as two little-endian words.
struct Words {
    uint64_t lo, hi;
};

constexpr uint64_t kEveryByte = UINT64_C(0x0101010101010101);

// Setting bit 5 of every byte folds the line for the comparison: a letter
// becomes its lower-case form, and only a letter of either case gives that
// form. The byte after the keyword must be a space or the line's end, its NUL:
// exactly the two bytes that give a space.
constexpr uint64_t kFoldBits = 0x20 * kEveryByte;

// A keyword as the line must read with bit 5 set: its lower-case letters and
// a space, and which bytes of the two words take part.
struct KeywordPattern {
    Words text;
    Words mask;
};

constexpr KeywordPattern keyword_pattern(const char *keyword, size_t length) {
    KeywordPattern k{{0, 0}, {0, 0}};
    for (size_t i = 0; i <= length; ++i) {
        uint64_t c = i < length ? (static_cast<unsigned char>(keyword[i]) | 0x20u) & 0xFFu : ' ';
        (i < 8 ? k.text.lo : k.text.hi) |= c << (8 * (i % 8));
        (i < 8 ? k.mask.lo : k.mask.hi) |= uint64_t{0xFF} << (8 * (i % 8));
    }
    return k;
}

struct KeywordPatterns {
    KeywordPattern of[std::size(kKeywords)];
};

constexpr KeywordPatterns make_keyword_patterns() {
    KeywordPatterns t{};
    for (size_t i = 0; i < std::size(kKeywords); ++i)
        t.of[i] = keyword_pattern(kKeywords[i].keyword, kKeywords[i].length);
    return t;
}

constexpr KeywordPatterns kKeywordPatterns = make_keyword_patterns();

// The first sixteen bytes at p, of which those at or past `limit` (the end of
// what may be read) count as zero.
Words first_words(const char *p, const char *limit) {
    if (limit - p >= 16) return Words{load_le64(p), load_le64(p + 8)};
    unsigned char copy[16] = {};
    std::memcpy(copy, p, static_cast<size_t>(limit - p));
    return Words{load_le64(copy), load_le64(copy + 8)};
}

// The row whose keyword a trimmed line starts with, followed by a space or
// the line's end; null for none. `w` holds the line's first bytes and its
// NUL: a line shorter than a keyword differs from it at that NUL.
const KeywordRow *keyword_row(Words w) {
    unsigned slot = slot_of(static_cast<unsigned char>(w.lo), static_cast<unsigned char>(w.lo >> 8));
    unsigned row = kKeywordSlots.row[slot / 32][slot % 32];
    if (row == 0) return nullptr;
    const KeywordPattern &k = kKeywordPatterns.of[row - 1];
    uint64_t differ = (((w.lo | kFoldBits) ^ k.text.lo) & k.mask.lo) | (((w.hi | kFoldBits) ^ k.text.hi) & k.mask.hi);
    return differ == 0 ? &kKeywords[row - 1] : nullptr;
}

// One classified line. `rest` is everything after the first space (further
// spaces included), or the empty text at the line's end when it has no
// space: always inside the working copy, so the block readers may read on
// from it up to the limit.
struct CommandLine {
    Command command;
    const KeywordRow *row;  // null for Empty and Unknown
    const char *line;       // the whole trimmed line, as written
    const char *rest;       // NUL-terminated
    size_t rest_length;
};

// Classifies a line: trims it, then matches the text before its first space
// against the table under ASCII folding. A tab does not end a keyword. Bytes
// up to `limit` may be read (the line's own run, to its NUL, lies before it).
CommandLine read_command(Line raw, const char *limit) {
    Line line = trim(raw);
    CommandLine out{Command::Empty, nullptr, line.text, line.text + line.length, 0};
    if (line.length == 0) return out;
    const KeywordRow *row = keyword_row(first_words(line.text, limit));
    if (row == nullptr) {
        out.command = Command::Unknown;
        return out;
    }
    out.command = row->command;
    out.row = row;
    if (row->length < line.length) {
        out.rest = line.text + row->length + 1;
        out.rest_length = line.length - row->length - 1;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Small readers
// ---------------------------------------------------------------------------

// The last byte c among the n bytes at p, or null.
const char *find_last(const char *p, size_t n, char c) {
    while (n > 0)
        if (p[--n] == c) return p + n;
    return nullptr;
}

// The part of a value that survives quote removal, as a sub-span: between the
// first byte and the last double quote when the value opens with one and has
// another; after the first byte when it has no other; else all of it.
Span unquoted(Span value) {
    if (value.length == 0 || value.text[0] != '"') return value;
    const char *inner = value.text + 1;
    size_t inner_length = value.length - 1;
    const char *last = find_last(inner, inner_length, '"');
    if (last == nullptr) return Span{inner, inner_length};
    return Span{inner, static_cast<size_t>(last - inner)};
}

// Reads a run of decimal digits at p (none gives false). The value stops
// growing once it is past INT32_MAX, so an overlong run never overflows and is
// still seen as too large: `*value` is then above INT32_MAX.
bool read_digits(const char *&p, uint64_t *value) {
    if (!is_digit(static_cast<unsigned char>(*p))) return false;
    uint64_t v = 0;
    for (; is_digit(static_cast<unsigned char>(*p)); ++p)
        if (v <= INT32_MAX) v = v * 10u + static_cast<uint64_t>(*p - '0');
    *value = v;
    return true;
}

// One part of mm:ss:ff. A part above INT32_MAX does not fit its field and
// makes the time malformed rather than a wrapped, meaningless position.
bool read_time_part(const char *&p, int32_t *part) {
    uint64_t v = 0;
    if (!read_digits(p, &v) || v > INT32_MAX) return false;
    *part = static_cast<int32_t>(v);
    return true;
}

constexpr uint64_t kDigitFlags = 0x80 * kEveryByte;

// 0x80 in each byte of x (a text with '0' taken out of every byte by XOR)
// that was not a digit. A byte below the lowest flag was a digit, so that
// flag is exact; a flag above it may be a carry from a byte flagged below.
uint64_t non_digits(uint64_t x) { return ((x + 0x76 * kEveryByte) | x) & kDigitFlags; }

// The common form, eight bytes at a time: 1 to 7 digits of minutes, then
// exactly two of seconds and of frames, and no digit after them. True and the
// parts set, or false (nothing read) for any other text, which the general
// reader then reads. Sixteen bytes at p must be readable.
// The parts of a time as read, small enough to come back in registers (the
// caller forms the position where it stores it, instead of copying one that
// was just written to memory and waiting for those stores).
struct TimeParts {
    int32_t minutes, seconds, frames;
    bool ok;
};

bool read_common_time(const char *&p, TimeParts *t) {
    uint64_t x = load_le64(p) ^ ('0' * kEveryByte);
    uint64_t flags = non_digits(x);
    if (flags == 0) return false;  // eight digits or more
    size_t n = static_cast<size_t>(__builtin_ctzll(flags)) / 8;  // the digits of the minutes
    if (n == 0) return false;
    // ":ss:ff" and a non-digit: colons give zero bytes, digits 0..9. No byte
    // checked here can take a carry from below once the lower ones pass.
    uint64_t y = load_le64(p + n) ^ UINT64_C(0x303030303A30303A);
    uint64_t tail = non_digits(y);
    if ((y & UINT64_C(0x00000000FF0000FF)) != 0 || (tail & UINT64_C(0x0000808000808000)) != 0 ||
        (tail & UINT64_C(0x0080000000000000)) == 0)
        return false;
    int32_t minutes = 0;
    for (size_t i = 0; i < n; ++i) minutes = minutes * 10 + static_cast<int32_t>((x >> (8 * i)) & 0xFF);
    // Byte 1 and byte 4 of z: ten times a digit plus the digit after it.
    uint64_t z = y * 10 + (y >> 8);
    t->minutes = minutes;
    t->seconds = static_cast<int32_t>((z >> 8) & 0xFF);
    t->frames = static_cast<int32_t>((z >> 32) & 0xFF);
    p += n + 6;
    return true;
}

// Any form: three digit runs of any length, ':' between them.
bool read_any_time(const char *&p, TimeParts *t) {
    if (!read_time_part(p, &t->minutes) || *p++ != ':') return false;
    if (!read_time_part(p, &t->seconds) || *p++ != ':') return false;
    return read_time_part(p, &t->frames);
}

// Reads mm:ss:ff followed by nothing but white space; `ok` false for any
// other text. Parts have no range limit. Bytes up to `limit` may be read.
TimeParts read_time(const char *p, const char *limit) {
    TimeParts t{};
    bool common = limit - p >= 16 && read_common_time(p, &t);
    t.ok = (common || read_any_time(p, &t)) && *skip_space(p) == '\0';
    return t;
}

// The position in frames, formed in 64 bits (at most about 9.8e12 frames, so
// it never overflows and is never negative).
int64_t total_frames(TimeParts t) {
    return int64_t{t.minutes} * kFramesPerMinute + int64_t{t.seconds} * kFramesPerSecond + int64_t{t.frames};
}

// ---------------------------------------------------------------------------
// Parse state and the line handlers
// ---------------------------------------------------------------------------

struct CueParse {
    ParseResult *r;
    const ParseOptions *options;
    const char *limit;  // the end of what may be read: one past the NUL of the working copy
    // The pending FILE: the number of FILE lines read so far, and so the
    // slot of the last one in ParseResult::files.
    int32_t file_serial;
    // The last track, null at sheet level. Records move when the array grows,
    // which only a TRACK line makes it do, and that line sets it afresh.
    CueTrack *track;
    // A stream's texts are copied to the record's pool as they are read:
    // the text they lie in is given up as the stream goes on, the sheet
    // is kept whole.
    bool copy_texts;
};

// A text of the sheet: cut where it lies in the working copy, or copied
// (null when the copy fails, as for any failed copy).
const char *sheet_text(const CueParse &st, Span s) {
    return st.copy_texts ? store_bytes(*st.r, s.text, s.length) : keep_span(s);
}

// The value rule: the `length` bytes at `text` without their quotes (see
// unquoted), as a text of the sheet; "" for an empty text.
const char *strip_quotes(const CueParse &st, const char *text, size_t length) {
    return sheet_text(st, unquoted(Span{text, length}));
}

CueTrack *current_track(const CueParse &st) { return st.track; }

// Sets or replaces a text of the last track. Its slots are the last of the
// array, so a new one goes in by moving up those of the fields after it: in
// the usual order of the lines, none. A slot the array cannot take leaves
// the field as it was, as a failed copy would.
[[gnu::always_inline]] inline void set_track_text(ParseResult &r, CueTrack &t, CueField field, const char *text) {
    uint8_t bit = field_bit(field);
    if ((t.fields & bit) != 0) {
        r.track_texts[field_slot(t, field)].text = text;
        return;
    }
    TrackText *slot = r.track_texts.extend(1, kFirstTrackTextCapacity, kMaxSlots);
    if (slot == nullptr) return;
    for (unsigned later = kBitCounts.of[t.fields & ~(bit * 2u - 1u) & 63u]; later > 0; --later, --slot)
        slot[0] = slot[-1];
    slot->text = text;
    t.fields = static_cast<uint8_t>(t.fields | bit);
}

void handle_value(CueParse &st, const KeywordRow &row, Span rest) {
    CueTrack *track = current_track(st);
    if (track != nullptr && row.track_level)
        set_track_text(*st.r, *track, row.track_field, strip_quotes(st, rest.text, rest.length));
    if (track == nullptr && row.sheet_field != nullptr)
        st.r->cue.*(row.sheet_field) = strip_quotes(st, rest.text, rest.length);
}

void handle_title(CueParse &st, const KeywordRow &row, Span rest) {
    if (rest.length == 0) warnf(*st.r, "%s", kWarnEmptyTitle);
    handle_value(st, row, rest);
}

void handle_flags(CueParse &st, Span rest) {
    CueTrack *track = current_track(st);
    if (track == nullptr) {
        warnf(*st.r, "%s", kWarnFlagsBeforeTrack);
        return;
    }
    set_track_text(*st.r, *track, CueField::Flags, sheet_text(st, rest));
}

// FILE: the type word follows the last space (unless that space opens the
// rest); the name is the unquoted text before it. Only the name is kept:
// nothing reads the type. When the array of names cannot grow the parse
// stops for memory, as for the track array.
int32_t handle_file(CueParse &st, const char *rest, size_t n) {
    const char *space = find_last(rest, n, ' ');
    size_t name_length = space == nullptr || space == rest ? n : static_cast<size_t>(space - rest);
    const char **slot = st.r->files.push(kFirstSmallCapacity, kMaxCount);
    if (slot == nullptr) return VOKRA_ERR_NOMEM;
    *slot = sheet_text(st, unquoted(Span{rest, name_length}));
    st.file_serial = static_cast<int32_t>(st.r->files.size);
    return VOKRA_OK;
}

// The TRACK number. A track number never makes the line malformed: a digit
// run past INT32_MAX is clamped to INT32_MAX.
int32_t read_track_number(const char *&p) {
    uint64_t v = 0;
    if (!read_digits(p, &v)) return 0;
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// 1 + the row of kKnownTypes that the type is, written exactly so; 0 for
// none.
uint8_t known_type(Span type) {
    for (size_t row = 0; row < std::size(kKnownTypes); ++row) {
        const Span &k = kKnownTypes[row];
        if (type.length == k.length && std::memcmp(type.text, k.text, k.length) == 0)
            return static_cast<uint8_t>(row + 1);
    }
    return 0;
}

// A new track starts its runs where the arrays end and takes the pending
// FILE. When the track array cannot grow the parse stops for memory. Those
// arrays stop at kMaxSlots, so their sizes fit.
int32_t handle_track(CueParse &st, const char *rest, size_t rest_length) {
    ParseResult &r = *st.r;
    CueTrack *added = r.tracks.extend(1, kFirstTrackCapacity, kMaxCount);
    if (added == nullptr) return VOKRA_ERR_NOMEM;
    st.track = added;
    CueTrack &t = *added;
    t = CueTrack{static_cast<uint32_t>(r.track_texts.size), static_cast<uint32_t>(r.indices.size),
                 static_cast<uint32_t>(r.rems.size), 0, st.file_serial, 0, 0};
    const char *p = skip_space(rest);
    if (is_digit(static_cast<unsigned char>(*p))) {
        t.number = read_track_number(p);
        p = skip_space(p);
    }
    Span type{p, rest_length - static_cast<size_t>(p - rest)};
    t.known_type = known_type(type);
    if (t.known_type == 0) set_track_text(r, t, CueField::Datatype, sheet_text(st, type));
    return VOKRA_OK;
}

// With "cue-file" = "index", a track whose INDEX 01 follows a FILE line
// written after its TRACK line takes that FILE instead.
void take_file_of_index(const CueParse &st, CueTrack &track, uint64_t number) {
    if (number == 1 && st.options->cue_file_at_index) track.file_serial = st.file_serial;
}

// INDEX at track level: number, white space, time. An index number past
// INT32_MAX makes the line malformed ("cue: malformed INDEX"). When the entry
// array cannot grow the parse stops for memory, as for the track array.
int32_t handle_index(const CueParse &st, CueTrack &track, const char *rest) {
    ParseResult &r = *st.r;
    const char *p = skip_space(rest);
    uint64_t number = 0;
    if (!read_digits(p, &number) || number > INT32_MAX) {
        warnf(r, "%s", kWarnMalformedIndex);
        return VOKRA_OK;
    }
    TimeParts time = read_time(skip_space(p), st.limit);
    if (!time.ok) {
        warnf(r, kWarnMalformedTime, "INDEX");
        return VOKRA_OK;
    }
    take_file_of_index(st, track, number);
    // The track is the last one, so its entries end where the array ends.
    if (r.indices.size - track.index_first >= kMaxIndices) return VOKRA_OK;  // the 33rd and later are dropped
    CueIndex *entry = r.indices.extend(1, kFirstIndexCapacity, kMaxSlots);
    if (entry == nullptr) return VOKRA_ERR_NOMEM;
    *entry = CueIndex::make(static_cast<int32_t>(number), total_frames(time));
    return VOKRA_OK;
}

// The gap of the last track: a later line replaces an earlier one of its
// kind. When the array cannot grow the parse stops for memory, as for INDEX.
int32_t handle_gap(const CueParse &st, GapKind kind, const char *keyword, const char *rest) {
    ParseResult &r = *st.r;
    TimeParts time = read_time(skip_space(rest), st.limit);
    if (!time.ok) {
        warnf(r, kWarnMalformedTime, keyword);
        return VOKRA_OK;
    }
    auto track = static_cast<uint32_t>(r.tracks.size - 1);
    for (size_t i = r.gaps.size; i > 0 && r.gaps[i - 1].track == track; --i)
        if (r.gaps[i - 1].kind == kind) {
            r.gaps[i - 1].frames = total_frames(time);
            return VOKRA_OK;
        }
    CueGap *gap = r.gaps.push(kFirstSmallCapacity);
    if (gap == nullptr) return VOKRA_ERR_NOMEM;
    *gap = CueGap{total_frames(time), track, kind};
    return VOKRA_OK;
}

// INDEX, PREGAP and POSTGAP: ignored with a warning before the first TRACK.
int32_t handle_timed(CueParse &st, const KeywordRow &row, const char *rest) {
    CueTrack *track = current_track(st);
    if (track == nullptr) {
        warnf(*st.r, kWarnBeforeTrack, row.keyword);
        return VOKRA_OK;
    }
    switch (row.command) {
        case Command::Index: return handle_index(st, *track, rest);
        case Command::Pregap: return handle_gap(st, GapKind::Pregap, row.keyword, rest);
        default: return handle_gap(st, GapKind::Postgap, row.keyword, rest);
    }
}

// REM KEY value: warned about as before, and kept as a key and a value
// without quotes, at sheet level before the first TRACK, else for the
// current track. A line without a key, or one the array cannot take, is not
// kept. Under "warnings" = "defects" no REM line warns: a kept one comes
// back whole, and a bare REM is an empty comment.
void handle_rem(CueParse &st, Span rest) {
    ParseResult &r = *st.r;
    if (!r.defects_only) warnf(r, kWarnRem, rest.text);
    const char *key = skip_space(rest.text);
    const char *stop = skip_nonspace(key, rest.text + rest.length);
    if (stop == key) return;
    const char *value = skip_space(stop);
    size_t value_length = rest.length - static_cast<size_t>(value - rest.text);
    // The count of the sheet's lines, and each track's, fits int32.
    CueRem *slot = r.rems.push(kFirstSmallCapacity, kMaxCount);
    if (slot == nullptr) return;
    *slot = CueRem{sheet_text(st, Span{key, static_cast<size_t>(stop - key)}), strip_quotes(st, value, value_length)};
    if (current_track(st) == nullptr) ++r.cue.rem_count;
}

// Handles one classified line; VOKRA_ERR_NOMEM stops the parse.
int32_t handle_line(CueParse &st, const CommandLine &cmd) {
    Span rest{cmd.rest, cmd.rest_length};
    switch (cmd.command) {
        case Command::Empty: break;
        case Command::File: return handle_file(st, rest.text, rest.length);
        case Command::Track: return handle_track(st, rest.text, rest.length);
        case Command::Index:
        case Command::Pregap:
        case Command::Postgap: return handle_timed(st, *cmd.row, rest.text);
        case Command::Title: handle_title(st, *cmd.row, rest); break;
        case Command::Text: handle_value(st, *cmd.row, rest); break;
        case Command::Flags: handle_flags(st, rest); break;
        case Command::Rem: handle_rem(st, rest); break;
        case Command::Unknown: warnf(*st.r, kWarnGarbage, cmd.line); break;
    }
    return VOKRA_OK;
}

}  // namespace

namespace {

// Room for the tracks, INDEX entries and texts a sheet of `length` bytes
// usually has (a track and an INDEX entry per 64 bytes, a text per 32),
// taken in one step so that growing the arrays copies nothing; a larger sheet
// grows as usual, and room that cannot be had is simply not taken.
void reserve_for_sheet(ParseResult &r, size_t length) {
    size_t estimate = length / 64;
    if (estimate > kFirstTrackCapacity) r.tracks.reserve(estimate);
    if (estimate > kFirstIndexCapacity) r.indices.reserve(estimate);
    if (estimate * 2 > kFirstTrackTextCapacity) r.track_texts.reserve(estimate * 2);
    advise_huge_pages(r.tracks.data, r.tracks.capacity * sizeof(CueTrack));
    advise_huge_pages(r.indices.data, r.indices.capacity * sizeof(CueIndex));
    advise_huge_pages(r.track_texts.data, r.track_texts.capacity * sizeof(TrackText));
}

}  // namespace

namespace {

// The CUE reader: each line classified and handled. Of a stream it copies
// every text (see CueParse::copy_texts).
class CueReader final : public LineReader {
public:
    CueReader(ParseResult &r, const ParseOptions &options) noexcept : options_(options) {
        st_.r = &r;
        st_.options = &options_;
    }

    void set_bounds(const char *, const char *end) noexcept override { st_.limit = end; }

    int32_t read_run(char *text, size_t length, int32_t *number) noexcept override {
        return for_each_numbered_line(text, length, number, [&](Line raw, int32_t n) {
            st_.r->current_line = n;
            return handle_line(st_, read_command(raw, st_.limit));
        });
    }

    int32_t finish() noexcept override {
        ParseResult &r = *st_.r;
        r.current_line = 0;
        r.detected_format = VOKRA_FORMAT_CUE;
        r.track_items = true;
        return VOKRA_OK;
    }

    // Its texts never lie in a stream's text (see CueParse::copy_texts).
    void move_texts(TextMover &) noexcept override {}

    void copy_texts() noexcept { st_.copy_texts = true; }

private:
    ParseOptions options_;
    CueParse st_{};
};

}  // namespace

LineReader *new_cue_reader(ParseResult &r, const ParseOptions &options) noexcept {
    LineReader *reader = new_reader_of<CueReader>(r, options);
    if (reader != nullptr) static_cast<CueReader *>(reader)->copy_texts();
    return reader;
}

int32_t parse_cue_sheet(ParseResult &r, const ParseOptions &options, char *text, size_t length) noexcept {
    CueReader reader(r, options);
    reserve_for_sheet(r, length);
    // The dispatched loop of lines.h, as for M3U. Measured on the 10 MB
    // sheet of the benchmark: callgrind counts 0.8% more instructions in
    // parse_cue_sheet than with the plain LineCursor loop (200.19M against
    // 198.64M, flattened handlers), but the AVX2 form ran 2% to 9% faster
    // in each of three interleaved rounds, so the sheet takes it too.
    return read_whole_text(reader, text, length);
}

}  // namespace vokra::detail
