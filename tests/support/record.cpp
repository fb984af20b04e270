/*
 * Copies what a Face reports about its current result into a plain Record, then compares, prints
 * and checks such records. take_record drives the reading through read_item, read_track and
 * read_text, and also asks for slots just out of range to see that they give null, 0 or -1. Broken
 * expectations are collected in a Problems buffer rather than ending the read, so one pass can
 * report several. The strings are copied, so a record can be held and compared after the Face has
 * parsed something else. dump turns a record into lines, on which both difference and outcome_text
 * are built.
 */
#include "record.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vokra_test {

namespace {

// The caller makes the out-of-range or null-key query and passes in its answer; a non-null one is
// noted under the query's name and reading goes on.
void expect_null(const char *s, const char *what, Problems &p) {
    if (s != nullptr) p.add("%s: expected null for an index out of range", what);
}

Item read_item(const Face &f, int32_t i, Problems &p) {
    Item item;
    item.location = read_text(f.item_location(i), kTextLimit, "item location", p);
    item.title = read_text(f.item_title(i), kTextLimit, "item title", p);
    item.duration_ms = f.item_duration_ms(i);
    item.release_date = f.item_release_date(i);
    int32_t attrs = f.item_attr_count(i);
    // A count outside 0 to 64 is reported, and the loop below stops at 64, so a wild count cannot
    // make the read run on. The probe after the loop still uses the reported count.
    if (attrs < 0 || attrs > 64) p.add("item %d: attr_count %d", i, attrs);
    for (int32_t a = 0; a >= 0 && a < attrs && a < 64; ++a) {
        Attr attr;
        attr.key = read_text(f.item_attr_key(i, a), kTextLimit, "attr key", p);
        // The value is fetched by key, not by slot, so this exercises the lookup as well. The key
        // is passed from the record's own copy; a null key leaves the value empty.
        if (attr.key) attr.value = read_text(f.item_attr(i, attr.key->c_str()), kTextLimit, "attr value", p);
        item.attrs.push_back(attr);
    }
    expect_null(f.item_attr_key(i, attrs), "item_attr_key", p);
    expect_null(f.item_attr_key(i, -1), "item_attr_key", p);
    expect_null(f.item_attr(i, nullptr), "item_attr(null key)", p);
    const Text source = read_text(f.item_catchup_source(i), kTextLimit, "catchup source", p);
    // The five catch-up values are folded into one string, so they compare and print as a unit.
    // The quotes keep a missing source apart from the text "null": mode 0, days -1, no source and
    // zero offsets give 0 -1 null 0 0.
    item.catchup = std::to_string(f.item_catchup_mode(i)) + " " + std::to_string(f.item_catchup_days(i)) + " " +
                   (source ? "\"" + *source + "\"" : "null") + " " + std::to_string(f.item_catchup_correction_s(i)) +
                   " " + std::to_string(f.item_tvg_shift_s(i));
    return item;
}

Track read_track(const Face &f, int32_t t, Problems &p) {
    Track track;
    // Fields are stored by the position of their key in kTrackKeys, so two records line up field
    // by field.
    for (size_t k = 0; k < kTrackKeys.size(); ++k)
        track.fields[k] = read_text(f.cue_track_field(t, kTrackKeys[k]), kTextLimit, kTrackKeys[k], p);
    int32_t count = f.cue_track_index_count(t);
    if (count < 0 || count > 32) p.add("track %d: index_count %d", t, count);
    for (int32_t x = 0; x >= 0 && x < count && x < 32; ++x)
        track.indices.push_back(
            Index{f.cue_track_index_number(t, x), f.cue_track_index_frames(t, x), f.cue_track_index_ms(t, x)});
    // The first slot past the end must give -1 from all three queries, since 0 can be a real frame
    // or millisecond value.
    if (f.cue_track_index_number(t, count) != -1 || f.cue_track_index_frames(t, count) != -1 ||
        f.cue_track_index_ms(t, count) != -1)
        p.add("track %d: index %d out of range is not -1", t, count);
    return track;
}

std::string show(const Text &t) { return t ? "\"" + *t + "\"" : "<null>"; }

}  // namespace

// Null becomes an empty optional, which stays distinct from an empty string. The scan looks at no
// more than limit + 1 bytes, so a text of exactly limit bytes passes if its NUL follows; with a
// limit of 511, a NUL at offset 511 is accepted. Without a NUL in that range the problem is noted
// and the first limit bytes are kept.
Text read_text(const char *s, size_t limit, const char *what, Problems &p) {
    if (s == nullptr) return std::nullopt;
    size_t n = strnlen(s, limit + 1);
    if (n > limit) {
        p.add("%s: no NUL within %zu bytes", what, limit);
        return std::string(s, limit);
    }
    return std::string(s, n);
}

void Problems::add(const char *format, ...) {
    // There must be room for a newline, at least one character and the closing NUL; once there is
    // not, further problems are dropped and the earlier ones stay.
    if (n_ + 2 >= sizeof buf_) return;
    if (n_ != 0) buf_[n_++] = '\n';
    va_list args;
    va_start(args, format);
    int w = std::vsnprintf(buf_ + n_, sizeof buf_ - n_, format, args);
    va_end(args);
    // vsnprintf returns the length the full text would have had, not what was stored. With 100
    // bytes left and a result of 150, the position moves by 99 and rests on the NUL, so it stays
    // inside the buffer.
    if (w > 0) n_ += static_cast<size_t>(w) < sizeof buf_ - n_ ? static_cast<size_t>(w) : sizeof buf_ - n_ - 1;
}

Record take_record(const Face &f, Problems &p, bool with_json) {
    Record r;
    int32_t items = f.item_count();
    if (items < 0) p.add("item_count %d", items);
    for (int32_t i = 0; i < items; ++i) r.items.push_back(read_item(f, i, p));
    // Probes the first index past the end and, in the next line, a negative one; when there are no
    // items, index 0 is the one that must give null.
    expect_null(f.item_location(items), "item_location", p);
    expect_null(f.item_title(-1), "item_title", p);
    if (f.item_duration_ms(items) != 0 || f.item_attr_count(-1) != 0) p.add("out-of-range item is not 0");
    r.imdb = f.m3u_is_imdb_date_playlist();
    int32_t warnings = f.warning_count();
    if (warnings < 0 || warnings > 512) p.add("warning_count %d", warnings);
    for (int32_t w = 0; w < warnings && w < 512; ++w)
        r.warnings.push_back(read_text(f.warning(w), 511, "warning", p));
    expect_null(f.warning(warnings), "warning", p);
    r.warnings_dropped = f.warnings_dropped();
    // Warnings may be dropped only once the store of 512 is full, so a dropped count above zero
    // beside fewer stored warnings is a broken rule.
    if (r.warnings_dropped < 0 || (r.warnings_dropped > 0 && warnings != 512))
        p.add("%lld warnings dropped with %d stored", static_cast<long long>(r.warnings_dropped), warnings);
    Text error = read_text(f.last_error(), 511, "last error", p);
    if (!error) p.add("last_error gave null");
    r.last_error = error.value_or("");
    r.last_errno = f.last_errno();
    r.format = f.detected_format();
    if (vokra_format_name(r.format) == nullptr) p.add("vokra_format_name gave null");
    for (size_t k = 0; k < kMetaKeys.size(); ++k)
        r.meta[k] = read_text(f.cue_meta(kMetaKeys[k]), kTextLimit, kMetaKeys[k], p);
    expect_null(f.cue_meta(nullptr), "cue_meta(null)", p);
    int32_t tracks = f.cue_track_count();
    if (tracks < 0) p.add("track_count %d", tracks);
    for (int32_t t = 0; t < tracks; ++t) r.tracks.push_back(read_track(f, t, p));
    expect_null(f.cue_track_field(tracks, "TITLE"), "cue_track_field", p);
    // When JSON is not asked for, both strings stay empty, so such a record should be compared
    // with one taken the same way.
    if (with_json) {
        Text json = read_text(f.result_json(), kTextLimit, "json", p);
        if (!json) p.add("result_json gave null");
        r.json = json.value_or("");
        Text ext = read_text(f.result_json_ext(), kTextLimit, "extended json", p);
        if (!ext) p.add("result_json_ext gave null");
        r.json_ext = ext.value_or("");
    }
    return r;
}

// Compares what was parsed and leaves out warnings, errors and JSON, so two inputs that give the
// same items but different warnings count as equal.
bool same_core(const Record &a, const Record &b) {
    return a.items == b.items && a.imdb == b.imdb && a.format == b.format && a.meta == b.meta &&
           a.tracks == b.tracks;
}

// The extended JSON carries the status and the last error and must go with them; the plain JSON
// has neither and is kept. The argument is a copy, so the caller's record is unchanged.
Record without_error(Record r) {
    r.last_error.clear();
    r.last_errno = 0;
    r.json_ext.clear();
    return r;
}

// The lines come in a fixed order, which lets difference compare two dumps position by position.
std::vector<std::string> dump(const Record &r, bool with_json) {
    std::vector<std::string> out;
    out.push_back("format " + std::to_string(r.format) + " imdb " + std::to_string(r.imdb));
    out.push_back("last_error \"" + r.last_error + "\" errno " + std::to_string(r.last_errno));
    for (size_t i = 0; i < r.items.size(); ++i) {
        const Item &it = r.items[i];
        std::string line = "item " + std::to_string(i) + " " + show(it.location) + " " + show(it.title) + " " +
                           std::to_string(it.duration_ms) + " " + std::to_string(it.release_date);
        for (const Attr &a : it.attrs) line += " " + show(a.key) + "=" + show(a.value);
        line += " catchup " + it.catchup;
        out.push_back(line);
    }
    for (const Text &w : r.warnings) out.push_back("warning " + show(w));
    out.push_back("warnings dropped " + std::to_string(r.warnings_dropped));
    for (size_t k = 0; k < r.meta.size(); ++k) out.push_back(std::string("meta ") + kMetaKeys[k] + " " + show(r.meta[k]));
    for (size_t t = 0; t < r.tracks.size(); ++t) {
        std::string line = "track " + std::to_string(t);
        for (const Text &f : r.tracks[t].fields) line += " " + show(f);
        for (const Index &x : r.tracks[t].indices)
            line += " [" + std::to_string(x.number) + " " + std::to_string(x.frames) + " " + std::to_string(x.ms) + "]";
        out.push_back(line);
    }
    if (with_json) {
        out.push_back("json " + r.json);
        out.push_back("json_ext " + r.json_ext);
    }
    return out;
}

std::string difference(const Record &a, const Record &b, bool with_json) {
    if (with_json && a == b) return "";
    std::vector<std::string> x = dump(a, with_json), y = dump(b, with_json);
    // Runs to the end of the longer dump, with "<end>" standing in for the shorter one. If the
    // first has no tracks and the second has one, the report shows the first line that no longer
    // matches, with the first record as "got" and the second as "want".
    for (size_t i = 0; i < x.size() || i < y.size(); ++i) {
        std::string l = i < x.size() ? x[i] : "<end>";
        std::string r = i < y.size() ? y[i] : "<end>";
        if (l != r) return "got  " + l + "\n      want " + r;
    }
    return "";
}

bool strict_utf8(std::string_view s) {
    const auto *b = reinterpret_cast<const unsigned char *>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned c = b[i];
        // The lead byte fixes the length. Zero marks bytes that cannot start a sequence: 80 to BF
        // are continuations, C0 and C1 could only spell ASCII in two bytes, and F5 upwards lies
        // beyond U+10FFFF.
        size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                                   : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (size_t k = 1; k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC starts at 2, becomes 0x82 and ends as
            // 0x20AC.
            cp = (cp << 6) | (b[i + k] & 0x3Fu);
        }
        // Some sequences pass the byte tests and fail on their value: E0 80 80 gives 0, overlong
        // for three bytes; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000. Two
        // bytes need no such test, as a lead of C2 or more gives at least 0x80.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// A missing text has no bytes to fault, so it passes.
bool strict_utf8(const Text &t) { return !t || strict_utf8(std::string_view(*t)); }

bool all_strict_utf8(const Record &r) {
    for (const Item &item : r.items) {
        if (!strict_utf8(item.location) || !strict_utf8(item.title)) return false;
        for (const Attr &a : item.attrs)
            if (!strict_utf8(a.key) || !strict_utf8(a.value)) return false;
    }
    for (const Text &w : r.warnings)
        if (!strict_utf8(w)) return false;
    for (const Text &m : r.meta)
        if (!strict_utf8(m)) return false;
    for (const Track &t : r.tracks)
        for (const Text &f : t.fields)
            if (!strict_utf8(f)) return false;
    return true;
}

// The status is passed in because the dump does not print one. Problems go at the end of the text,
// so two outcomes with equal records still differ if just one of them broke a rule.
std::string outcome_text(const Face &face, int32_t status) {
    Problems p;
    Record r = take_record(face, p);
    std::string out = "status " + std::to_string(status) + "\n";
    for (const std::string &line : dump(r)) out += line + "\n";
    if (!p.empty()) out += std::string("problems ") + p.text() + "\n";
    return out;
}

}  // namespace vokra_test
