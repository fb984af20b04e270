// The whole result as one compact JSON text, written straight into one
// growing buffer while the record is walked, member by member in the order
// of the documents below.
//
// The bytes are those yyjson's writer gives with its default flags for the
// same document (tests/support/json_reference.h builds it that way, and the
// tests compare): a string escapes '"' and '\\' and the control bytes (\b \t
// \n \f \r, the others as \u00XX with capital hex digits) and copies
// everything else as it stands ('/', DEL, U+2028 and U+2029 included); a
// string that is not strict UTF-8 (an overlong form, a surrogate, a code
// point above U+10FFFF, a cut sequence) refuses the whole text.
//
// Outcomes: a refused string, or a buffer that cannot grow, gives "{}" and
// no text; there is no partial document. The buffer stays with the record
// (json_memory) from one build to the next, poisoned while no text lives in
// it, and goes with vokra_clear.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "huge_pages.h"
#include "internal.h"
#include "poison.h"

namespace vokra::detail {

namespace {

// Returned when no text is written; lives as long as the library.
constexpr const char kEmptyDocument[] = "{}";

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------

constexpr size_t kBlock = 16;  // bytes a string scan looks at in one step

// The position (0..16) of the first byte of p[0, 16) that is not copied as
// it stands: a control byte (NUL included), '"', '\\' or a byte >= 0x80;
// 16 when there is none.
#if defined(__SSE2__)
size_t first_special(const unsigned char *p) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // A signed compare: bytes >= 0x80 are negative, so below 0x20 too.
    __m128i hit = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)),
                               _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                            _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    return bits != 0 ? static_cast<size_t>(std::countr_zero(bits)) : kBlock;
}
#else
// Eight bytes at a time: 0x80 in every byte that needs more than a copy.
// Each byte is tested on its own seven low bits, so nothing carries into
// its neighbour.
uint64_t special_bytes(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = kOnes * 0x80, kLow = kOnes * 0x7F;
    uint64_t low = x & kLow;
    uint64_t control = ~(low + kOnes * (0x80 - 0x20));  // high bit set: low < 0x20
    uint64_t quote = ~((low ^ (kOnes * '"')) + kLow);    // high bit set: low == '"'
    uint64_t backslash = ~((low ^ (kOnes * '\\')) + kLow);  // high bit set: low == '\\'
    return (x | control | quote | backslash) & kHigh;
}

size_t first_special_of(uint64_t bits) {
    if constexpr (std::endian::native == std::endian::little) return static_cast<size_t>(std::countr_zero(bits)) / 8;
    else return static_cast<size_t>(std::countl_zero(bits)) / 8;
}

size_t first_special(const unsigned char *p) {
    uint64_t half[2];
    std::memcpy(half, p, sizeof half);
    if (uint64_t bits = special_bytes(half[0])) return first_special_of(bits);
    if (uint64_t bits = special_bytes(half[1])) return 8 + first_special_of(bits);
    return kBlock;
}
#endif

// The escapes of the bytes below 0x20.
struct Escape {
    char text[6];
    uint8_t length;
};

constexpr auto kControlEscapes = [] {
    struct {
        Escape of[0x20];
    } t{};
    const char hex[] = "0123456789ABCDEF";
    for (int c = 0; c < 0x20; ++c) t.of[c] = {{'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]}, 6};
    const struct {
        int c;
        char letter;
    } kShort[] = {{'\b', 'b'}, {'\t', 't'}, {'\n', 'n'}, {'\f', 'f'}, {'\r', 'r'}};
    for (const auto &s : kShort) t.of[s.c] = {{'\\', s.letter}, 2};
    return t;
}();

// The length of the strict UTF-8 sequence that begins at s (its first byte
// >= 0x80); 0 when there is none. The bytes are read in order and no
// further than the first that does not fit, so a text's NUL ends the
// reading as it ends a cut sequence.
size_t utf8_length(const unsigned char *s) {
    const unsigned c = s[0];
    size_t n;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c < 0xC2 || c > 0xF4) return 0;
    if (c < 0xE0) n = 2;
    else if (c < 0xF0) n = 3;
    else n = 4;
    if (c == 0xE0) lo = 0xA0;       // overlong
    else if (c == 0xED) hi = 0x9F;  // surrogates
    else if (c == 0xF0) lo = 0x90;  // overlong
    else if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    if (s[1] < lo || s[1] > hi) return 0;
    for (size_t i = 2; i < n; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    return n;
}

// Writes the byte (not NUL) or the run of UTF-8 sequences at s that
// first_special stopped at, the run no further than 4 bytes before
// `room_end`; false when a sequence is not strict UTF-8. `limit` as for
// Writer::write_string.
bool write_special(char *&out, const unsigned char *&s, const char *room_end, const unsigned char *limit) {
    const unsigned char c = *s;
    if (c < 0x20) {
        const Escape &e = kControlEscapes.of[c];
        std::memcpy(out, e.text, sizeof e.text);
        out += e.length;
        ++s;
    } else if (c < 0x80) {  // '"' or '\\'
        out[0] = '\\';
        out[1] = static_cast<char>(c);
        out += 2;
        ++s;
    } else {
        // A run of characters beyond ASCII stays here rather than going
        // back to the block scan after each of them.
        do {
            const size_t n = utf8_length(s);
            if (n == 0) return false;
            // Four bytes where they may be read: one fixed move.
            if (limit - s >= 4) std::memcpy(out, s, 4);
            else std::memcpy(out, s, n);
            out += n;
            s += n;
        } while (*s >= 0x80 && room_end - out >= 4);
    }
    return true;
}

// "00" to "99", for numbers written two digits at a time.
constexpr auto kDigitPairs = [] {
    struct {
        char of[200];
    } t{};
    for (int i = 0; i < 100; ++i) {
        t.of[2 * i] = static_cast<char>('0' + i / 10);
        t.of[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

constexpr auto kPowersOfTen = [] {
    struct {
        uint64_t of[20];
    } t{};
    t.of[0] = 1;
    for (int i = 1; i < 20; ++i) t.of[i] = t.of[i - 1] * 10;
    return t;
}();

// Decimal digits of u: log10 from the bit width (1233 / 4096 is just over
// log10(2)), one less when u lies below that power of ten.
size_t digit_count(uint64_t u) {
    const uint64_t v = u | 1;  // 0 has one digit; no power of ten >= 10 is odd
    const auto t = static_cast<size_t>(std::bit_width(v) * 1233) >> 12;
    return t + 1 - (v < kPowersOfTen.of[t] ? 1 : 0);
}

// Writes u's digits so that they end at `end`, two at a time; 32-bit
// numbers (nearly all) take the cheaper division.
template <class Unsigned>
void write_digits(Unsigned u, char *end) {
    for (; u >= 100; u /= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs.of + 2 * (u % 100), 2);
    }
    if (u >= 10) std::memcpy(end - 2, kDigitPairs.of + 2 * u, 2);
    else end[-1] = static_cast<char>('0' + u);
}

// ---------------------------------------------------------------------------
// The output buffer
// ---------------------------------------------------------------------------

// The head of the buffer block in json_memory; `capacity` bytes follow.
struct JsonBuffer {
    size_t capacity;
};

char *bytes_of(JsonBuffer *b) { return reinterpret_cast<char *>(b + 1); }

constexpr size_t kFirstCapacity = 4096;

// The first size asked for: twice the input, which holds the first document
// of any input kind, so that a first build does not grow again and again.
size_t first_capacity(const ParseResult &r) {
    size_t guess = r.source.length <= SIZE_MAX / 4 ? 2 * r.source.length : 0;
    return std::max(guess, kFirstCapacity);
}

class Writer {
public:
    explicit Writer(ParseResult &r) : r_(r) {
        if (r.source.text != nullptr) {
            source_ = reinterpret_cast<const unsigned char *>(r.source.text);
            source_size_ = r.source.length + 1;
        }
        if (auto *b = static_cast<JsonBuffer *>(r.json_memory)) {
            unpoison_memory(bytes_of(b), b->capacity);
            cur_ = bytes_of(b);
            end_ = cur_ + (b->capacity - kBlock);
        }
    }

    // Member names and punctuation, as they stand.
    void raw_bytes(const char *s, size_t n) {
        if (room(n)) {
            std::memcpy(cur_, s, n);
            cur_ += n;
        }
    }

    template <size_t N>
    void raw(const char (&s)[N]) {
        if (room(N - 1)) {
            std::memcpy(cur_, s, N - 1);  // of a known length: a few stores
            cur_ += N - 1;
        }
    }

    // A text, quoted and escaped.
    void text(const char *s) {
        const auto *u = reinterpret_cast<const unsigned char *>(s);
        write_string(u, readable_end(u));
    }

    void text_or_null(const char *s) {
        if (s != nullptr) text(s);
        else raw("null");
    }

    void number(int64_t v) {
        if (!room(20)) return;
        uint64_t u = static_cast<uint64_t>(v);
        if (v < 0) {
            *cur_++ = '-';
            u = 0 - u;
        }
        const size_t n = digit_count(u);
        if (u <= UINT32_MAX) write_digits(static_cast<uint32_t>(u), cur_ + n);
        else write_digits(u, cur_ + n);
        cur_ += n;
    }

    void boolean(bool v) {
        if (v) raw("true");
        else raw("false");
    }

    // The text written, or null when it was refused or ran out of memory.
    char *finish() {
        if (failed_) return nullptr;
        *cur_ = '\0';  // within the kBlock bytes past end_
        return bytes_of(static_cast<JsonBuffer *>(r_.json_memory));
    }

private:
    bool room(size_t n) { return static_cast<size_t>(end_ - cur_) >= n || grow(n); }

    // Where the memory that may be read from text `s` on ends: most texts
    // lie in the working copy, which may be read to its final NUL (so they
    // need no strlen); any other ends at its own NUL.
    const unsigned char *readable_end(const unsigned char *s) const {
        auto at = reinterpret_cast<uintptr_t>(s) - reinterpret_cast<uintptr_t>(source_);
        if (at < source_size_) return source_ + source_size_;
        return s + std::strlen(reinterpret_cast<const char *>(s)) + 1;
    }

    // Room checked at each step of a string: a stored block, then an
    // escape or a character.
    static constexpr size_t kStep = 2 * kBlock;

    // Writes the C string at s, which may be read up to `limit` (past its
    // NUL). Whole blocks are stored before they are looked at; what follows
    // the first byte that is not copied as it stands is written over.
    void write_string(const unsigned char *s, const unsigned char *limit) {
        if (!room(kStep)) return;
        char *out = cur_;
        *out++ = '"';
        for (;;) {
            if (static_cast<size_t>(end_ - out) < kStep) {
                cur_ = out;
                if (!grow(kStep)) return;
                out = cur_;
            }
            size_t k;
            if (static_cast<size_t>(limit - s) >= kBlock) {
                std::memcpy(out, s, kBlock);
                k = first_special(s);
            } else {
                // Near the end of what may be read: a copy of the rest with
                // zeros after it, in which the text's NUL stops the scan.
                unsigned char tail[kBlock] = {};
                std::memcpy(tail, s, static_cast<size_t>(limit - s));
                std::memcpy(out, tail, kBlock);
                k = first_special(tail);
            }
            out += k;
            s += k;
            if (k == kBlock) continue;
            if (*s == '\0') break;
            if (!write_special(out, s, end_, limit)) return fail();
        }
        *out++ = '"';
        cur_ = out;
    }

    // Everything after a failure writes nothing.
    void fail() {
        failed_ = true;
        end_ = cur_;
    }

    // Makes room for n bytes more (and kBlock past them): doubles the
    // buffer, or takes just what is needed when doubling finds no memory.
    bool grow(size_t n) {
        if (failed_) return false;
        auto *b = static_cast<JsonBuffer *>(r_.json_memory);
        const size_t used = b != nullptr ? static_cast<size_t>(cur_ - bytes_of(b)) : 0;
        const size_t old = b != nullptr ? b->capacity : 0;
        size_t need = 0;
        if (__builtin_add_overflow(used, n, &need) || __builtin_add_overflow(need, kBlock, &need) ||
            need > SIZE_MAX - sizeof(JsonBuffer)) {
            fail();
            return false;
        }
        size_t capacity = std::max({need, old <= SIZE_MAX / 4 ? 2 * old : need, first_capacity(r_)});
        if (capacity > SIZE_MAX - sizeof(JsonBuffer)) capacity = need;
        auto *grown = static_cast<JsonBuffer *>(std::realloc(b, sizeof(JsonBuffer) + capacity));
        if (grown == nullptr && capacity > need) {
            capacity = need;
            grown = static_cast<JsonBuffer *>(std::realloc(b, sizeof(JsonBuffer) + capacity));
        }
        if (grown == nullptr) {
            fail();
            return false;
        }
        grown->capacity = capacity;
        advise_huge_pages(grown, sizeof(JsonBuffer) + capacity);
        r_.json_memory = grown;
        cur_ = bytes_of(grown) + used;
        end_ = bytes_of(grown) + (capacity - kBlock);
        return true;
    }

    ParseResult &r_;
    const unsigned char *source_ = nullptr;  // the working copy and its size with the NUL
    size_t source_size_ = 0;
    char *cur_ = nullptr;
    char *end_ = nullptr;  // kBlock bytes before the buffer's end
    bool failed_ = false;
};

// A comma before every element of a list, or member of an object, but the
// first: for lists whose elements may be left out.
class Commas {
public:
    void next(Writer &w) {
        if (!first_) w.raw(",");
        first_ = false;
    }

private:
    bool first_ = true;
};

// [each(0), each(1), ...]
template <class F>
void write_list(Writer &w, size_t count, F each) {
    w.raw("[");
    for (size_t i = 0; i < count; ++i) {
        if (i != 0) w.raw(",");
        each(i);
    }
    w.raw("]");
}

// ---------------------------------------------------------------------------
// The document of vokra_result_json
// ---------------------------------------------------------------------------

// Attributes in slot order; repeated keys stay repeated members.
void write_attrs(Writer &w, Slots<ItemAttr> slots) {
    w.raw(",\"attrs\":{");
    for (int32_t i = 0, n = attr_count(slots); i < n; ++i) {
        AttrPair pair = attr_pair(slots.data, static_cast<size_t>(i));
        if (i != 0) w.raw(",");
        w.text(pair.key);
        w.raw(":");
        w.text(pair.value);
    }
    w.raw("}");
}

void write_item(Writer &w, const ParseResult &r, size_t index) {
    const PlaylistItem item = item_value(r, index);
    // An absent title or location is written as "".
    w.raw("{\"title\":");
    w.text(item.title != nullptr ? item.title : "");
    w.raw(",\"location\":");
    w.text(item.location != nullptr ? item.location : "");
    w.raw(",\"duration_ms\":");
    w.number(item_duration_ms(item));
    if (int32_t date = item_release_date(r, item); date != 0) {
        w.raw(",\"release_date\":");
        w.number(date);
    }
    Slots<ItemAttr> slots = item_attr_slots(r, index);
    if (slots.size != 0) write_attrs(w, slots);
    w.raw("}");
}

// The INDEX entries of a track; the number goes under "n" in the first
// document and under "number" in the extended one (`open` starts the object
// up to that name's value).
template <size_t N>
void write_indices(Writer &w, const ParseResult &r, size_t track, const char (&open)[N]) {
    Slots<CueIndex> run = cue_track_indices(r, track);
    write_list(w, run.size, [&](size_t i) {
        const CueIndex &index = run.data[i];
        w.raw(open);
        w.number(index.number);
        w.raw(",\"frames\":");
        w.number(index.total_frames());
        w.raw(",\"ms\":");
        w.number(frames_to_ms(index.total_frames()));
        w.raw("}");
    });
}

// An optional text: the member exists only when the text is set.
template <size_t N>
void write_text_if_set(Writer &w, const char (&name)[N], const char *text) {
    if (text == nullptr) return;
    w.raw(name);
    w.text(text);
}

void write_track(Writer &w, const ParseResult &r, size_t t) {
    const CueTrack &track = r.tracks[t];
    w.raw("{\"number\":");
    w.number(track.number);
    write_text_if_set(w, ",\"title\":", cue_track_text(r, track, CueField::Title));
    write_text_if_set(w, ",\"file\":", cue_track_file(r, track));
    w.raw(",\"indices\":");
    write_indices(w, r, t, "{\"n\":");
    w.raw("}");
}

void write_cue(Writer &w, const ParseResult &r) {
    w.raw(",\"cue\":{");
    Commas commas;
    for (auto [name, text] : {std::pair{"\"title\":", r.cue.title}, {"\"performer\":", r.cue.performer}}) {
        if (text == nullptr) continue;
        commas.next(w);
        w.raw_bytes(name, std::strlen(name));
        w.text(text);
    }
    commas.next(w);
    w.raw("\"tracks\":");
    write_list(w, r.tracks.size, [&](size_t t) { write_track(w, r, t); });
    w.raw("}");
}

// Warnings from the first to the last stored; a slot whose copy failed holds
// no text and is skipped.
void write_warnings(Writer &w, const ParseResult &r) {
    w.raw(",\"warnings\":[");
    Commas commas;
    for (int32_t i = 0; i < r.warning_count; ++i) {
        if (r.warnings[i].text == nullptr) continue;
        commas.next(w);
        w.text(r.warnings[i].text);
    }
    w.raw("]");
}

void write_document(Writer &w, const ParseResult &r) {
    w.raw("{\"format\":");
    w.text(format_name(r.detected_format));
    w.raw(",\"item_count\":");
    w.number(static_cast<int64_t>(item_total(r)));
    w.raw(",\"imdb_date_playlist\":");
    w.boolean(r.imdb_date_playlist != 0);
    w.raw(",\"items\":");
    write_list(w, item_total(r), [&](size_t i) { write_item(w, r, i); });
    if (r.detected_format == VOKRA_FORMAT_CUE) write_cue(w, r);
    if (r.warning_count != 0) write_warnings(w, r);
    w.raw("}");
}

// ---------------------------------------------------------------------------
// The extended document: every field a query answers. Texts that are absent
// are null; lists of pairs are arrays of objects, so that no member name
// repeats and repeated keys survive any JSON reader.
// ---------------------------------------------------------------------------

// A member whose value is a text or null; `name` holds the comma before it
// (when it is not the first), the quoted name and the colon.
template <class Record>
struct TextMember {
    const char *name;
    size_t name_length;
    const char *Record::*field;
};

template <class Record, size_t N>
constexpr TextMember<Record> member(const char (&name)[N], const char *Record::*field) {
    return {name, N - 1, field};
}

template <class Record, size_t N>
void write_text_members(Writer &w, const Record &record, const TextMember<Record> (&table)[N]) {
    for (const TextMember<Record> &m : table) {
        w.raw_bytes(m.name, m.name_length);
        w.text_or_null(record.*m.field);
    }
}

constexpr TextMember<ItemOption> kOptionPair[] = {member("\"tag\":", &ItemOption::tag),
                                                  member(",\"value\":", &ItemOption::value)};
constexpr TextMember<CueRem> kRemPair[] = {member("\"key\":", &CueRem::key), member(",\"value\":", &CueRem::value)};

constexpr TextMember<CueSheet> kSheetTexts[] = {
    member("\"title\":", &CueSheet::title),           member(",\"performer\":", &CueSheet::performer),
    member(",\"songwriter\":", &CueSheet::songwriter), member(",\"catalog\":", &CueSheet::catalog),
    member(",\"cdtextfile\":", &CueSheet::cdtextfile),
};

// A track's texts in the extended document.
struct TrackTextMember {
    const char *name;
    size_t name_length;
    CueField field;
};

template <size_t N>
constexpr TrackTextMember track_member(const char (&name)[N], CueField field) {
    return TrackTextMember{name, N - 1, field};
}

constexpr TrackTextMember kTrackTexts[] = {
    track_member(",\"title\":", CueField::Title),           track_member(",\"performer\":", CueField::Performer),
    track_member(",\"songwriter\":", CueField::Songwriter), track_member(",\"isrc\":", CueField::Isrc),
    track_member(",\"file\":", CueField::File),             track_member(",\"flags\":", CueField::Flags),
    track_member(",\"datatype\":", CueField::Datatype),
};

// [{"<first>": ..., "<second>": ...}, ...] of `count` rows.
template <class Record>
void write_pairs(Writer &w, const Record *rows, size_t count, const TextMember<Record> (&pair)[2]) {
    write_list(w, count, [&](size_t i) {
        w.raw("{");
        write_text_members(w, rows[i], pair);
        w.raw("}");
    });
}

// [{"key": ..., "value": ...}, ...] of the attributes in the slots.
void write_attr_pairs(Writer &w, Slots<ItemAttr> slots) {
    write_list(w, static_cast<size_t>(attr_count(slots)), [&](size_t i) {
        AttrPair pair = attr_pair(slots.data, i);
        w.raw("{\"key\":");
        w.text_or_null(pair.key);
        w.raw(",\"value\":");
        w.text_or_null(pair.value);
        w.raw("}");
    });
}

void write_item_ext(Writer &w, const ParseResult &r, size_t index) {
    const PlaylistItem item = item_value(r, index);
    w.raw("{\"title\":");
    w.text_or_null(item.title);
    w.raw(",\"location\":");
    w.text_or_null(item.location);
    w.raw(",\"duration_ms\":");
    w.number(item_duration_ms(item));
    w.raw(",\"duration_exact_ms\":");
    w.number(item.exact_ms);
    w.raw(",\"extinf_number\":");
    w.number(item.extinf_value);
    w.raw(",\"release_date\":");
    w.number(item_release_date(r, item));
    w.raw(",\"group\":");
    w.text_or_null(item.group);
    w.raw(",\"attrs\":");
    write_attr_pairs(w, item_attr_slots(r, index));
    w.raw(",\"options\":");
    Slots<ItemOption> options = item_options(r, index);
    write_pairs(w, options.data, options.size, kOptionPair);
    w.raw("}");
}

void write_track_ext(Writer &w, const ParseResult &r, size_t t) {
    const CueTrack &track = r.tracks[t];
    w.raw("{\"number\":");
    w.number(track.number);
    for (const TrackTextMember &m : kTrackTexts) {
        w.raw_bytes(m.name, m.name_length);
        w.text_or_null(cue_track_text(r, track, m.field));
    }
    w.raw(",\"pregap_frames\":");
    w.number(cue_track_gap(r, static_cast<int32_t>(t), GapKind::Pregap));
    w.raw(",\"postgap_frames\":");
    w.number(cue_track_gap(r, static_cast<int32_t>(t), GapKind::Postgap));
    int64_t length = cue_track_length_frames(r, static_cast<int32_t>(t));
    w.raw(",\"length_frames\":");
    w.number(length);
    w.raw(",\"length_ms\":");
    w.number(length < 0 ? -1 : frames_to_ms(length));
    w.raw(",\"rems\":");
    Slots<CueRem> rems = cue_track_rems(r, t);
    write_pairs(w, rems.data, rems.size, kRemPair);
    w.raw(",\"indices\":");
    write_indices(w, r, t, "{\"number\":");
    w.raw("}");
}

void write_cue_ext(Writer &w, const ParseResult &r) {
    w.raw(",\"cue\":{");
    write_text_members(w, r.cue, kSheetTexts);
    w.raw(",\"rems\":");
    write_pairs(w, r.rems.data, static_cast<size_t>(r.cue.rem_count), kRemPair);
    w.raw(",\"tracks\":");
    write_list(w, r.tracks.size, [&](size_t t) { write_track_ext(w, r, t); });
    w.raw("}");
}

void write_document_ext(Writer &w, const ParseResult &r) {
    w.raw("{\"status\":");
    w.number(r.status);
    w.raw(",\"format\":");
    w.text(format_name(r.detected_format));
    w.raw(",\"detected_format\":");
    w.number(r.detected_format);
    w.raw(",\"last_error\":");
    w.text(r.last_error);
    w.raw(",\"item_count\":");
    w.number(static_cast<int64_t>(item_total(r)));
    w.raw(",\"imdb_date_playlist\":");
    w.boolean(r.imdb_date_playlist != 0);
    w.raw(",\"header_attrs\":");
    write_attr_pairs(w, Slots<ItemAttr>{r.header_attrs.data, r.header_attrs.size});
    w.raw(",\"items\":");
    write_list(w, item_total(r), [&](size_t i) { write_item_ext(w, r, i); });
    if (r.detected_format == VOKRA_FORMAT_CUE) write_cue_ext(w, r);
    w.raw(",\"warnings\":");
    write_list(w, static_cast<size_t>(r.warning_count), [&](size_t i) {
        w.raw("{\"text\":");
        w.text_or_null(r.warnings[i].text);
        w.raw(",\"line\":");
        w.number(r.warnings[i].line);
        w.raw("}");
    });
    w.raw("}");
}

}  // namespace

void release_json_text(ParseResult &r) noexcept {
    if (auto *b = static_cast<JsonBuffer *>(r.json_memory)) poison_memory(bytes_of(b), b->capacity);
    r.json_text = nullptr;
}

void release_json_memory(ParseResult &r) noexcept {
    release_json_text(r);
    if (auto *b = static_cast<JsonBuffer *>(r.json_memory)) {
        unpoison_memory(bytes_of(b), b->capacity);
        std::free(b);
    }
    r.json_memory = nullptr;
}

namespace {

const char *write_json(ParseResult &r, void (*write)(Writer &, const ParseResult &)) {
    release_json_text(r);
    Writer w(r);
    write(w, r);
    r.json_text = w.finish();
    if (r.json_text == nullptr) {
        release_json_text(r);
        return kEmptyDocument;
    }
    return r.json_text;
}

}  // namespace

const char *build_result_json(ParseResult &r) noexcept { return write_json(r, write_document); }

const char *build_result_json_ext(ParseResult &r) noexcept { return write_json(r, write_document_ext); }

}  // namespace vokra::detail
