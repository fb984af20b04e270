// The M3U parser: header, tag table, #EXTINF (number, attributes, title),
// #EXTGRP:, location lines and the IMDb date pass.
//
// The pending entry and the pending group refer to bytes of the working copy,
// which stays unchanged under them until the parse ends; the item's texts are
// copied from there once, when its location line arrives.
#include <cstring>

#include "internal.h"
#include "lines.h"
#include "scan.h"

namespace vokra::detail {

namespace {

constexpr const char *kMsgMissingHeader = "Not a valid M3U file. Missing header.";
constexpr const char *kWarnIgnoredTag = "m3u: ignored tag";
constexpr const char *kWarnUnknownTag = "m3u: unknown tag";
constexpr const char *kWarnInvalidExtinf = "m3u: invalid EXTINF";
constexpr const char *kWarnTrimmed = "m3u: location trimmed";
constexpr const char *kWarnBarePath = "m3u: bare path accepted";
constexpr const char kGroupTitle[] = "group-title";

struct PendingEntry {
    bool set;
    int32_t number;
    Span title;
    Span keys[kMaxAttrs];
    Span values[kMaxAttrs];
    int attr_count;
};

struct M3uState {
    bool header_seen;
    PendingEntry entry;
    bool group_set;
    Span group;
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

Tag classify_tag(const char *line) {
    if (std::strncmp(line, "#EXTINF", 7) == 0) return Tag::Extinf;  // as most lists write it
    for (const TagRow &row : kTagTable)
        if (str_istart(line, row.prefix)) return row.tag;
    return Tag::Unknown;
}

// Duration from the #EXTINF number: seconds scaled to milliseconds while the
// product fits, larger values kept as they are.
int32_t duration_from(int32_t v) {
    if (v < 0) return -1;
    if (v <= 2147483) return v * 1000;
    return v;
}

// Reads the optional sign and the digit run. The value wraps modulo 2^32,
// computed unsigned; -1 when no digit follows.
int32_t read_number(const char *&p, const char *end) {
    bool negative = false;
    if (p < end && *p == '-') {
        negative = true;
        ++p;
    }
    if (p >= end || !is_digit(static_cast<unsigned char>(*p))) return -1;
    uint32_t value = 0;
    while (p < end && is_digit(static_cast<unsigned char>(*p)))
        value = value * 10u + static_cast<uint32_t>(*p++ - '0');
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

const char *skip_nonspace(const char *p, const char *end) {
    while (p < end && !is_space(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// Reads key=value attributes from [p, end) into the pending entry, at most 64.
void read_attributes(PendingEntry &entry, const char *p, const char *end) {
    while (entry.attr_count < kMaxAttrs) {
        p = skip_space(p, end);
        if (p >= end) return;
        const char *q = p;
        while (q < end && *q != '=' && !is_space(static_cast<unsigned char>(*q))) ++q;
        if (q >= end || *q != '=' || q == p) {  // no key: skip this token
            p = skip_nonspace(q, end);
            continue;
        }
        Span key{p, static_cast<size_t>(q - p)};
        const char *v = q + 1;
        Span value{v, 0};
        if (v < end && *v == '"') {
            const char *close = static_cast<const char *>(std::memchr(v + 1, '"', static_cast<size_t>(end - v - 1)));
            const char *stop = close != nullptr ? close : end;
            value = Span{v + 1, static_cast<size_t>(stop - v - 1)};
            p = close != nullptr ? close + 1 : end;
        } else {
            const char *stop = skip_nonspace(v, end);
            value = Span{v, static_cast<size_t>(stop - v)};
            p = stop;
        }
        entry.keys[entry.attr_count] = key;
        entry.values[entry.attr_count] = value;
        ++entry.attr_count;
    }
}

bool has_group_title(const PendingEntry &entry) {
    for (int i = 0; i < entry.attr_count; ++i)
        if (span_ieq(entry.keys[i], kGroupTitle, sizeof kGroupTitle - 1)) return true;
    return false;
}

// The pending group goes to the entry as group-title unless it is full or
// already has one; it is consumed either way.
void apply_group(M3uState &st) {
    PendingEntry &entry = st.entry;
    if (st.group_set && entry.attr_count < kMaxAttrs && !has_group_title(entry)) {
        entry.keys[entry.attr_count] = Span{kGroupTitle, sizeof kGroupTitle - 1};
        entry.values[entry.attr_count] = st.group;
        ++entry.attr_count;
    }
    st.group_set = false;
}

void handle_extinf(ParseResult &r, M3uState &st, Line line) {
    PendingEntry &entry = st.entry;
    entry.set = true;
    entry.number = -1;
    entry.title = Span{"", 0};
    entry.attr_count = 0;
    const char *end = line.text + line.length;
    const char *colon = static_cast<const char *>(std::memchr(line.text, ':', line.length));
    if (colon == nullptr) {
        warnf(r, "%s", kWarnInvalidExtinf);
    } else {
        const char *p = skip_space(colon + 1, end);
        entry.number = read_number(p, end);
        p = skip_space(p, end);
        const char *comma = last_comma_outside_quotes(p, end);  // the title comma
        read_attributes(entry, p, comma != nullptr ? comma : end);
        if (comma != nullptr) entry.title = trim_span(comma + 1, end);
    }
    apply_group(st);
}

void handle_extgrp(M3uState &st, Line line) {
    st.group_set = true;
    st.group = trim_span(line.text + 8, line.text + line.length);
}

void handle_tag(ParseResult &r, M3uState &st, Line line) {
    switch (classify_tag(line.text)) {
        case Tag::Extinf: handle_extinf(r, st, line); return;
        case Tag::Extgrp: handle_extgrp(st, line); return;
        case Tag::Ignored: warnf(r, "%s", kWarnIgnoredTag); return;
        case Tag::Unknown: warnf(r, "%s", kWarnUnknownTag); return;
    }
}

// Copies the pending attributes into the item. An attribute whose key cannot
// be copied, or that the attribute array cannot take, is left out; a value
// that cannot be copied is absent.
void copy_attributes(ParseResult &r, PlaylistItem *item, const PendingEntry &entry) {
    for (int i = 0; i < entry.attr_count; ++i) {
        char *key = store_span(r, entry.keys[i]);
        if (key == nullptr) continue;
        append_item_attr(r, item, key, store_span(r, entry.values[i]));
    }
}

int32_t handle_location(ParseResult &r, M3uState &st, Line raw, Line location) {
    bool pending = st.entry.set;
    if (location.length != raw.length) warnf(r, "%s", kWarnTrimmed);
    if (!pending) warnf(r, "%s", kWarnBarePath);
    PlaylistItem *item = append_item(r);
    if (item == nullptr) return VOKRA_ERR_NOMEM;
    item->location = store_bytes(r, location.text, location.length);
    if (pending) {
        const PendingEntry &entry = st.entry;
        item->title = store_span(r, entry.title);
        item->extinf_value = entry.number;
        item->duration_ms = duration_from(entry.number);
        copy_attributes(r, item, entry);
        st.entry.set = false;
    } else {
        item->title = store_bytes(r, "", 0);
    }
    return VOKRA_OK;
}

bool is_imdb_title(const char *title) {
    return title != nullptr && title[0] == 't' && title[1] == 't';
}

void imdb_date_pass(ParseResult &r) {
    if (r.items.size == 0) return;
    for (const PlaylistItem &item : r.items)
        if (!is_imdb_title(item.title) || item.extinf_value < 1) {
            r.imdb_date_playlist = 0;
            return;
        }
    r.imdb_date_playlist = 1;
    for (PlaylistItem &item : r.items) item.release_date = item.extinf_value;
}

}  // namespace

int32_t parse_m3u(ParseResult &r, char *text, size_t length) noexcept {
    M3uState st{};
    LineCursor lines(text, length);
    Line raw;
    while (lines.next(raw)) {
        Line line = trim(raw);
        if (line.length == 0) continue;
        if (!st.header_seen) {
            if (!str_istart(line.text, "#EXTM3U")) {
                set_error(r, "%s", kMsgMissingHeader);
                return VOKRA_ERR_FORMAT;
            }
            st.header_seen = true;
        } else if (line.text[0] == '#') {
            handle_tag(r, st, line);
        } else if (int32_t status = handle_location(r, st, raw, line); status != VOKRA_OK) {
            return status;
        }
    }
    if (!st.header_seen) {
        set_error(r, "%s", kMsgMissingHeader);
        return VOKRA_ERR_FORMAT;
    }
    r.detected_format = VOKRA_FORMAT_M3U;
    imdb_date_pass(r);
    return VOKRA_OK;
}

}  // namespace vokra::detail
