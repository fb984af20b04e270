// The M3U parser: header, tag table, #EXTINF (number, attributes, title),
// #EXTGRP:, location lines and the IMDb date pass.
//
// The pending entry and the pending group refer to bytes of the working copy,
// which stays unchanged under them until the parse ends; the item's texts are
// copied from there once, when its location line arrives.
#include <cassert>
#include <cstring>

#include "lines.h"
#include "options.h"
#include "parsers.h"
#include "record.h"
#include "scan.h"
#include "vokra_engine.h"

namespace vokra::detail {

namespace {

constexpr const char *kMsgMissingHeader = "Not a valid M3U file. Missing header.";
constexpr const char *kWarnIgnoredTag = "m3u: ignored tag";
constexpr const char *kWarnUnknownTag = "m3u: unknown tag";
constexpr const char *kWarnInvalidExtinf = "m3u: invalid EXTINF";
constexpr const char *kWarnTrimmed = "m3u: location trimmed";
constexpr const char *kWarnBarePath = "m3u: bare path accepted";
// Under "warnings" = "defects", with the tag as written.
constexpr const char *kWarnOptionPastLimit = "m3u: ignored tag %.*s past 64 option lines";
constexpr const char *kWarnOptionNoColon = "m3u: ignored tag %.*s without colon";

struct PendingEntry {
    bool set;
    int32_t number;
    int64_t exact_ms;
    Span title;
    Span keys[kMaxAttrs];
    Span values[kMaxAttrs];
    int attr_count;
};

// Option lines wait for the next location line.
struct PendingOptions {
    const char *tags[kMaxOptions];
    Span values[kMaxOptions];
    int count;
};

// The way the last entries began their attributes, by position: most lists
// write every entry's attributes with the same keys in the same order and
// spacing. A pattern is the bytes from where the walk stood to a quoted
// value's opening quote, as the walk read them: white space, the key, '=',
// '"'. The same bytes at the same place are read the same way, so a match
// gives the key and the quote without the searches.
inline constexpr int kKeyPatterns = 8;
inline constexpr size_t kPatternBytes = 16;
inline constexpr uint32_t kNoPattern = uint32_t{1} << kPatternBytes;  // a bit no comparison sets

struct KeyPattern {
    unsigned char bytes[kPatternBytes];
    uint32_t wanted = kNoPattern;  // a bit for each byte of it
    uint8_t length;
    uint8_t key_start;
    uint8_t key_length;
};

struct KeyPatterns {
    KeyPattern at[kKeyPatterns];
};

// The same for the start of the #EXTINF lines: the bytes up to the first one
// after the number and the white space after it, and the number read there.
struct ExtinfStart {
    KeyPattern bytes;
    int32_t number;
    int64_t exact_ms;
};

struct M3uState {
    const ParseOptions *options;
    const char *text_begin;  // the working copy is readable from here
    const char *text_end;    // up to here (its NUL included)
    bool header_seen;
    PendingEntry entry;
    bool group_set;
    Span group;
    PendingOptions pending_options;
    KeyPatterns key_patterns;
    ExtinfStart extinf_start;
};

// The option lines an entry keeps, tag as written after '#'. They still draw
// the tag table's warnings, except under "warnings" = "defects".
struct OptionTagRow {
    const char *prefix;  // compared under ASCII folding
    size_t length;
    const char *tag;
};

constexpr OptionTagRow kOptionTags[] = {
    {"#EXTVLCOPT:", 11, "EXTVLCOPT"},
    {"#KODIPROP:", 10, "KODIPROP"},
    {"#EXTHTTP:", 9, "EXTHTTP"},
};

enum class Tag { Ignored, Extinf, Extgrp, Unknown };

struct TagRow {
    const char *prefix;  // compared under ASCII folding, exactly these bytes
    Tag tag;
};

// No prefix here begins another, so a line matches at most one row and the
// order only decides speed: the common #EXTINF comes first.
constexpr TagRow kTagTable[] = {
    {"#EXTINF", Tag::Extinf},     {"#PLAYLIST:", Tag::Ignored}, {"#EXTGRP:", Tag::Extgrp},
    {"#EXTVLCOPT", Tag::Ignored}, {"#EXTIMG", Tag::Ignored},    {"#EXT-X-", Tag::Ignored},
};

Tag classify_tag(Line line) {
    // As most lists write it; the bytes compared lie within the line.
    if (line.length >= 7 && std::memcmp(line.text, "#EXTINF", 7) == 0) return Tag::Extinf;
    for (const TagRow &row : kTagTable)
        if (str_istart(line.text, row.prefix)) return row.tag;
    return Tag::Unknown;
}

// Reads the optional sign and the digit run. The value wraps modulo 2^32,
// computed unsigned; -1 when no digit follows. The same digits also give the
// exact duration (*exact_ms): up to three decimals after a '.', which the
// read does not consume, in milliseconds, the whole part saturating instead
// of wrapping; -1 for no number or a negative one.
int32_t read_number(const char *&p, const char *end, int64_t *exact_ms) {
    *exact_ms = -1;
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    // One 64-bit value, wrapping: its low 32 bits are the value modulo 2^32,
    // and up to 15 digits it is also the exact whole seconds (below
    // kMaxSeconds); a longer run is read again, saturating.
    const char *digits = p;
    uint64_t seconds = 0;
    for (; p < end && is_digit(static_cast<unsigned char>(*p)); ++p)
        seconds = seconds * 10u + static_cast<uint64_t>(*p - '0');
    if (p == digits) return -1;
    auto value = static_cast<uint32_t>(seconds);
    if (negative) return static_cast<int32_t>(0u - value);
    constexpr uint64_t kMaxSeconds = static_cast<uint64_t>(INT64_MAX / 1000 - 1);
    if (p - digits > 15) {
        seconds = 0;
        for (const char *d = digits; d < p; ++d)
            seconds = seconds > kMaxSeconds / 10 ? kMaxSeconds : seconds * 10u + static_cast<uint64_t>(*d - '0');
    }
    uint64_t ms = 0, scale = 100;
    if (p < end && *p == '.')
        for (const char *f = p + 1; f < end && is_digit(static_cast<unsigned char>(*f)); ++f, scale /= 10)
            ms += scale * static_cast<uint64_t>(*f - '0');
    *exact_ms = static_cast<int64_t>((seconds > kMaxSeconds ? kMaxSeconds : seconds) * 1000u + ms);
    return static_cast<int32_t>(value);
}

}  // namespace

namespace {

// Whether [p, end) holds a '"'.
bool has_quote(const char *p, const char *end, const char *readable) {
    return find_byte(p, end, readable, '"') != nullptr;
}

// Whether [p, end) starts with the pattern; a whole block from p must be
// readable.
bool starts_with(const char *p, const char *end, const KeyPattern &k) {
    if (static_cast<size_t>(end - p) < k.length) return false;
#ifdef VOKRA_SCAN_SSE2
    __m128i seen = _mm_loadu_si128(reinterpret_cast<const __m128i *>(k.bytes));
    __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    return (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(seen, here))) & k.wanted) == k.wanted;
#else
    return k.wanted != kNoPattern && std::memcmp(p, k.bytes, k.length) == 0;
#endif
}

// Keeps the `length` bytes at `at` as the pattern (a whole block from there
// is readable); false, and none kept, when they are too many.
bool remember(KeyPattern &k, const char *at, size_t length) {
    k.wanted = kNoPattern;
    if (length > kPatternBytes) return false;
    std::memcpy(k.bytes, at, kPatternBytes);
    k.wanted = (1u << length) - 1u;
    k.length = static_cast<uint8_t>(length);
    return true;
}

// Remembers how the walk read a token from `at`: its key and the opening
// quote at v; a value that is not quoted or a pattern too long is none.
void learn(KeyPattern &k, const char *at, Span key, const char *v, const char *end) {
    k.wanted = kNoPattern;
    if (v >= end || *v != '"' || !remember(k, at, static_cast<size_t>(v - at) + 1)) return;
    k.key_start = static_cast<uint8_t>(key.text - at);
    k.key_length = static_cast<uint8_t>(key.length);
}

// The attribute rule. With `kPaired` the walk also answers whether the quotes
// of the range pair up: it returns -1 as soon as a '"' lies outside the
// quoted values it reads (in a key, an unquoted value, a skipped token, or
// after the last attribute it may take) or a quoted value is not closed.
// Otherwise every quote of the range opens or closes a value, so there is an
// even number of them. With `seen` the first attributes are matched against
// the patterns of the entries before, and teach them.
template <bool kPaired>
int walk_attributes(const char *p, const char *end, const char *readable, Span *keys, Span *values, int limit,
                    KeyPatterns *seen = nullptr) {
    if (p >= end) return 0;  // as most plain lists: no attributes
    // Patterns are matched a block at a time, so only where a block from
    // any place of the range can be loaded.
    bool whole_blocks = readable - end >= 16;
    KeyPattern *pattern = seen != nullptr && whole_blocks ? seen->at : nullptr;
    // Where a value's closing quote is sought in whole blocks.
    const char *blocks = whole_blocks ? end : block_stop(p, end, readable);
    KeyPattern *const last_pattern = pattern != nullptr ? pattern + kKeyPatterns : nullptr;
    Span *key_out = keys;  // the attributes taken so far end here
    Span *value_out = values;
    Span *const keys_end = keys + limit;
    for (; key_out < keys_end; pattern = pattern != last_pattern ? pattern + 1 : pattern) {
        Span key;
        const char *v;  // a value's opening quote
        if (pattern != last_pattern && starts_with(p, end, *pattern)) {
            key = Span{p + pattern->key_start, pattern->key_length};
            v = p + pattern->length - 1;
        } else {
            const char *at = p;
            p = skip_space(p, end);
            if (p >= end) return static_cast<int>(key_out - keys);
            const char *q = find_key_end<kPaired>(p, end, readable);
            if (kPaired && q < end && *q == '"') return -1;
            if (q >= end || *q != '=' || q == p) {  // no key: skip this token
                p = skip_nonspace(q, end);
                if (kPaired && has_quote(q, p, readable)) return -1;
                continue;
            }
            key = Span{p, static_cast<size_t>(q - p)};
            v = q + 1;
            if (pattern != last_pattern) learn(*pattern, at, key, v, end);
            if (v >= end || *v != '"') {  // an unquoted value ends at white space
                const char *stop = skip_nonspace(v, end);
                if (kPaired && has_quote(v, stop, readable)) return -1;
                *key_out++ = key;
                *value_out++ = Span{v, static_cast<size_t>(stop - v)};
                p = stop;
                continue;
            }
        }
        const char *text = v + 1;
        const char *close = find_byte_in_blocks(text, end, blocks, '"');
        if (kPaired && close == nullptr) return -1;
        const char *stop = close != nullptr ? close : end;
        *key_out++ = key;
        *value_out++ = Span{text, static_cast<size_t>(stop - text)};
        p = close != nullptr ? close + 1 : end;
    }
    if (kPaired && has_quote(p, end, readable)) return -1;
    return limit;
}

}  // namespace

int read_attributes(const char *p, const char *end, const char *readable, Span *keys, Span *values,
                    int limit) noexcept {
    return walk_attributes<false>(p, end, readable, keys, values, limit);
}

namespace {

bool has_group_title(const PendingEntry &entry) {
    for (int i = 0; i < entry.attr_count; ++i)
        if (span_ieq(entry.keys[i], kGroupTitleKey, sizeof kGroupTitleKey - 1)) return true;
    return false;
}

// The pending group goes to the entry as group-title unless it is full or
// already has one; it is consumed either way.
void apply_group(M3uState &st) {
    PendingEntry &entry = st.entry;
    if (st.group_set && entry.attr_count < kMaxAttrs && !has_group_title(entry)) {
        entry.keys[entry.attr_count] = Span{kGroupTitleKey, sizeof kGroupTitleKey - 1};
        entry.values[entry.attr_count] = st.group;
        ++entry.attr_count;
    }
    st.group_set = false;
}

// The title comma: the last one outside quotes, or by the "title-comma"
// option the first (for "after-attributes" the first after where
// attributes_start lets them begin).
const char *title_comma(const M3uState &st, const char *p, const char *end) {
    return st.options->title_comma == TitleComma::Last ? last_comma_outside_quotes(p, end, st.text_end)
                                                       : first_comma_outside_quotes(p, end);
}

// Where the attributes begin. Under "after-attributes", lists that write
// their attributes after a comma ("#EXTINF:-1,tvg-id=... ,Name") have them
// read past that comma, when a key=value follows it and a title comma
// comes after; otherwise, and under the other rules, at p.
const char *attributes_start(const M3uState &st, const char *p, const char *end) {
    if (st.options->title_comma != TitleComma::AfterAttributes || p >= end || *p != ',') return p;
    const char *key = skip_space(p + 1, end);
    const char *key_end = find_key_end(key, end, st.text_end);
    bool attribute = key_end < end && *key_end == '=' && key_end > key;
    return attribute && first_comma_outside_quotes(key_end, end) != nullptr ? p + 1 : p;
}

// The common line in one walk: when the last ',' or '"' of [p, end) is a ','
// and the attributes before it account for every quote there, that comma is
// outside quotes and the last one, so it is the title comma (under the
// default rule). Returns the attribute count with *comma set, or -1 when the
// general rule has to decide.
int paired_title_attributes(M3uState &st, const char *p, const char *end, PendingEntry &entry,
                            const char **comma) {
    if (st.options->title_comma != TitleComma::Last) return -1;
    const char *last = find_last_of2(p, end, st.text_begin, ',', '"');
    if (last == nullptr || *last != ',') return -1;
    int count = walk_attributes<true>(p, last, st.text_end, entry.keys, entry.values, kMaxAttrs, &st.key_patterns);
    if (count >= 0) *comma = last;
    return count;
}

// Where the attributes of an #EXTINF line begin: after the colon, the number
// and the white space after it, the number read into the entry on the way.
// Null when the line has no colon.
const char *read_extinf_start(M3uState &st, Line line, PendingEntry &entry) {
    const char *end = line.text + line.length;
    ExtinfStart &seen = st.extinf_start;
    bool whole_block = st.text_end - line.text >= 16;  // a pattern is matched and kept a block at a time
    if (seen.bytes.wanted != kNoPattern && whole_block && starts_with(line.text, end, seen.bytes)) {
        entry.number = seen.number;
        entry.exact_ms = seen.exact_ms;
        return line.text + seen.bytes.length - 1;
    }
    // "#EXTINF:" as most lists write it, else the first colon anywhere.
    const char *colon = line.length > 7 && line.text[7] == ':'
                            ? line.text + 7
                            : static_cast<const char *>(std::memchr(line.text, ':', line.length));
    if (colon == nullptr) return nullptr;
    const char *p = skip_space(colon + 1, end);
    entry.number = read_number(p, end, &entry.exact_ms);
    p = skip_space(p, end);
    // Every byte these reads looked at is in [line.text, p], unless a
    // fraction was read past a '.' that p still points to. Only a line that
    // goes on with attributes is remembered: lines that go on with the
    // title's comma mostly differ in their number, and gain nothing.
    if (p < end && *p != ',' && *p != '.' && whole_block &&
        remember(seen.bytes, line.text, static_cast<size_t>(p - line.text) + 1)) {
        seen.number = entry.number;
        seen.exact_ms = entry.exact_ms;
    }
    return p;
}

void handle_extinf(ParseResult &r, M3uState &st, Line line) {
    PendingEntry &entry = st.entry;
    entry.set = true;
    entry.number = -1;
    entry.exact_ms = -1;
    entry.title = Span{"", 0};
    entry.attr_count = 0;
    const char *end = line.text + line.length;
    const char *p = read_extinf_start(st, line, entry);
    if (p == nullptr) {
        warnf(r, "%s", kWarnInvalidExtinf);
    } else {
        const char *comma = nullptr;
        p = attributes_start(st, p, end);
        int count = paired_title_attributes(st, p, end, entry, &comma);
        if (count < 0) {
            comma = title_comma(st, p, end);
            count = read_attributes(p, comma != nullptr ? comma : end, st.text_end, entry.keys, entry.values, kMaxAttrs);
        }
        entry.attr_count = count;
        if (comma != nullptr) entry.title = trim_span(comma + 1, end);
    }
    apply_group(st);
}

void handle_extgrp(M3uState &st, Line line) {
    st.group_set = true;
    st.group = trim_span(line.text + 8, line.text + line.length);
}

// What became of a tag line as an option line.
enum class OptionLine { kNone, kKept, kPastLimit, kNoColon };

// An option line waits for the next location; past 64 the rest are dropped.
// A line that names an option tag without its colon is none.
OptionLine keep_option(M3uState &st, Line line) {
    PendingOptions &pending = st.pending_options;
    for (const OptionTagRow &row : kOptionTags) {
        if (!str_istart(line.text, row.prefix)) {
            size_t name = row.length - 1;
            if (line.length >= name && folded_equal(line.text, row.prefix, name)) return OptionLine::kNoColon;
            continue;
        }
        if (pending.count == kMaxOptions) return OptionLine::kPastLimit;
        pending.tags[pending.count] = row.tag;
        pending.values[pending.count] = Span{line.text + row.length, line.length - row.length};
        ++pending.count;
        return OptionLine::kKept;
    }
    return OptionLine::kNone;
}

// The length of the tag a '#' line opens, '#' included: the letters,
// digits, '-' and '_' after it, at most 64 of them.
int tag_name_length(Line line) {
    size_t n = 1;
    for (; n < line.length && n <= 64; ++n) {
        auto c = static_cast<unsigned char>(line.text[n]);
        bool letter = fold(c) >= 'a' && fold(c) <= 'z';
        if (!letter && !is_digit(c) && c != '-' && c != '_') break;
    }
    return static_cast<int>(n);
}

// Under "warnings" = "defects" a tag line warns only when the line is at
// fault for what it loses: an option line past the 64 an entry keeps, or an
// option tag without its colon. A kept option line, a tag this parser passes
// over as the format lets a reader (#PLAYLIST, #EXTIMG, #EXT-X-, tags of
// other players) and a comment draw nothing.
void warn_tag_defect(ParseResult &r, Line line, OptionLine option) {
    if (option == OptionLine::kPastLimit) warnf(r, kWarnOptionPastLimit, tag_name_length(line), line.text);
    if (option == OptionLine::kNoColon) warnf(r, kWarnOptionNoColon, tag_name_length(line), line.text);
}

void handle_tag(ParseResult &r, M3uState &st, Line line) {
    Tag tag = classify_tag(line);
    if (tag == Tag::Extinf) return handle_extinf(r, st, line);
    if (tag == Tag::Extgrp) return handle_extgrp(st, line);
    if (!r.defects_only) warnf(r, "%s", tag == Tag::Ignored ? kWarnIgnoredTag : kWarnUnknownTag);
    OptionLine option = keep_option(st, line);
    if (r.defects_only) warn_tag_defect(r, line, option);
}

// Cuts an attribute written in the input (see ItemAttr) and returns its slot.
ItemAttr keep_attribute(Span key, Span value) {
    ItemAttr slot{cut_span(key)};
    [[maybe_unused]] const char *kept = cut_span(value);
    assert(attr_pair(&slot, 0).value == kept);
    return slot;
}

// The attributes of the #EXTM3U line, after its seven bytes. One that cannot
// be stored is left out.
void read_header_attributes(ParseResult &r, const M3uState &st, Line line) {
    Span keys[kMaxAttrs], values[kMaxAttrs];
    int n = read_attributes(line.text + 7, line.text + line.length, st.text_end, keys, values, kMaxAttrs);
    for (int i = 0; i < n; ++i) {
        ItemAttr *slot = r.header_attrs.push(kFirstSmallCapacity);
        if (slot != nullptr) *slot = keep_attribute(keys[i], values[i]);
    }
}

// The group-title an #EXTGRP line gives takes two slots (see ItemAttr).
void fill_group_slots(ItemAttr *slots, Span value) {
    slots[0] = ItemAttr{kGroupTitleKey};
    slots[1] = ItemAttr{keep_span(value)};
}

// Copies the pending attributes into the item. An attribute that the
// attribute array cannot take is left out.
void copy_attributes(ParseResult &r, const PendingEntry &entry) {
    auto count = static_cast<size_t>(entry.attr_count);
    if (count == 0) return;
    // A group from #EXTGRP is always the last attribute.
    size_t grouped = entry.keys[count - 1].text == kGroupTitleKey ? 1 : 0;
    size_t plain = count - grouped;
    ItemAttr *slots = append_attr_slots(r, count + grouped);
    if (slots == nullptr) {  // one at a time, as many as the array can take
        for (size_t i = 0; i < plain; ++i)
            if (ItemAttr *one = append_attr_slots(r, 1); one != nullptr) *one = keep_attribute(entry.keys[i], entry.values[i]);
        if (grouped != 0)
            if (ItemAttr *two = append_attr_slots(r, 2); two != nullptr) fill_group_slots(two, entry.values[plain]);
        return;
    }
    for (size_t i = 0; i < plain; ++i) slots[i] = keep_attribute(entry.keys[i], entry.values[i]);
    if (grouped != 0) fill_group_slots(slots + plain, entry.values[plain]);
}

// The waiting option lines go to the item; a line the array cannot take is
// left out.
void copy_options(ParseResult &r, PendingOptions &pending) {
    for (int i = 0; i < pending.count; ++i) append_item_option(r, pending.tags[i], keep_span(pending.values[i]));
    pending.count = 0;
}

int32_t handle_location(ParseResult &r, M3uState &st, Line raw, Line location) {
    bool pending = st.entry.set;
    // Both keep the location: under "warnings" = "defects" neither warns.
    if (location.length != raw.length && !r.defects_only) warnf(r, "%s", kWarnTrimmed);
    if (!pending && !r.defects_only) warnf(r, "%s", kWarnBarePath);
    ItemSlot *item = append_item(r);
    if (item == nullptr) return VOKRA_ERR_NOMEM;
    item->location = keep_span(Span{location.text, location.length});
    if (pending) {
        const PendingEntry &entry = st.entry;
        item->title = keep_span(entry.title);
        item->extinf_value = entry.number;
        item->exact_ms = entry.exact_ms;
        copy_attributes(r, entry);
        st.entry.set = false;
    } else {
        item->title = keep_span(Span{"", 0});
    }
    copy_options(r, st.pending_options);
    return VOKRA_OK;
}

bool is_imdb_title(const char *title) {
    return title != nullptr && title[0] == 't' && title[1] == 't';
}

// Whether every item of the result is an IMDb entry (true for none).
bool all_imdb_entries(const ParseResult &r) {
    for (const ItemSlot &item : r.items)
        if (!is_imdb_title(item.title) || item.extinf_value < 1) return false;
    return true;
}

// Moves a pending text of the line to come (see TextMover).
void move_span(TextMover &m, Span &s) {
    if (m.owns(s.text)) s.text = m.pending(s.text, s.length);
}

// The M3U reader: the header rule, then each line to its handler.
class M3uReader final : public LineReader {
public:
    M3uReader(ParseResult &r, const ParseOptions &options) noexcept : r_(r), options_(options) {
        st_.options = &options_;
        // With "headerless-m3u" = "accept" a text without the header is read
        // as an M3U body from its first line on.
        headerless_ = options.accept_headerless;
    }

    void set_bounds(const char *begin, const char *end) noexcept override {
        st_.text_begin = begin;
        st_.text_end = end;
    }

    int32_t read_run(char *text, size_t length, int32_t *number) noexcept override {
        return for_each_numbered_line(text, length, number, [&](Line raw, int32_t n) { return line(raw, n); });
    }

    int32_t finish() noexcept override {
        if (!st_.header_seen && !headerless_) {
            set_error(r_, "%s", kMsgMissingHeader);
            return VOKRA_ERR_FORMAT;
        }
        r_.detected_format = VOKRA_FORMAT_M3U;
        // An IMDb date playlist is one whose every entry is one, those
        // released before included.
        bool any = released_any_ || r_.items.size != 0;
        r_.imdb_date_playlist = any && released_all_imdb_ && all_imdb_entries(r_) ? 1 : 0;
        return VOKRA_OK;
    }

    void move_texts(TextMover &m) noexcept override {
        PendingEntry &e = st_.entry;
        if (e.set) {
            move_span(m, e.title);
            for (int i = 0; i < e.attr_count; ++i) {
                if (e.keys[i].text == kGroupTitleKey || !m.owns(e.keys[i].text)) {
                    move_span(m, e.values[i]);
                    continue;
                }
                // A key and its value move as one run: the value is found
                // from the key once they are cut (attr_pair).
                const char *from = e.keys[i].text;
                char *to = m.pending(from, static_cast<size_t>(e.values[i].text + e.values[i].length - from));
                e.values[i].text = to + (e.values[i].text - from);
                e.keys[i].text = to;
            }
        }
        if (st_.group_set) move_span(m, st_.group);
        for (int i = 0; i < st_.pending_options.count; ++i) move_span(m, st_.pending_options.values[i]);
        for (ItemAttr &slot : r_.header_attrs) {
            if (!m.owns(slot.text)) continue;
            AttrPair a = attr_pair(&slot, 0);
            slot.text = m.kept(slot.text, static_cast<size_t>(a.value + std::strlen(a.value) - slot.text));
        }
    }

    void before_release() noexcept override {
        if (r_.items.size == 0) return;
        released_any_ = true;
        released_all_imdb_ = released_all_imdb_ && all_imdb_entries(r_);
    }

private:
    // One line as the line cursor cuts it, numbered.
    int32_t line(Line raw, int32_t number) {
        r_.current_line = number;
        Line line = trim(raw);
        if (line.length == 0) return VOKRA_OK;
        if (!st_.header_seen && str_istart(line.text, "#EXTM3U")) {
            st_.header_seen = true;
            read_header_attributes(r_, st_, line);
            return VOKRA_OK;
        }
        if (!st_.header_seen && !headerless_) {
            set_error(r_, "%s", kMsgMissingHeader);
            return VOKRA_ERR_FORMAT;
        }
        // Read as a body, a text may still open with comment lines before
        // its header; any other line ends the wait for it.
        if (line.text[0] != '#' || str_istart(line.text, "#EXT")) st_.header_seen = true;
        if (line.text[0] != '#') return handle_location(r_, st_, raw, line);
        handle_tag(r_, st_, line);
        return VOKRA_OK;
    }

    ParseResult &r_;
    ParseOptions options_;
    M3uState st_{};
    bool headerless_;
    bool released_any_ = false;
    bool released_all_imdb_ = true;
};

}  // namespace

LineReader *new_m3u_reader(ParseResult &r, const ParseOptions &options) noexcept {
    return new_reader_of<M3uReader>(r, options);
}

int32_t parse_m3u(ParseResult &r, const ParseOptions &options, char *text, size_t length) noexcept {
    M3uReader reader(r, options);
    return read_whole_text(reader, text, length);
}

}  // namespace vokra::detail
