// The fuzz targets and the rules they check after every call.
//
// The rules only use what the public interface shows: counts within their
// limits, every text NUL-terminated and short where it must be, statuses and
// messages that belong together, the detected format and the items that the
// parser of that format can make, the JSON text read back and compared with
// the queries, vokra_detect agreeing with the parse, and the file entry points
// agreeing with the memory ones. A broken rule prints what broke and aborts.
#include "harness.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>
#include <yyjson.h>

#include "face.h"
#include "json_reference.h"
#include "record.h"
#include "vokra_engine.h"

namespace vokra_fuzz {

// ---------------------------------------------------------------------------
// Failure report
// ---------------------------------------------------------------------------

void fail(const char *format, ...) {
    std::fprintf(stderr, "vokra fuzz: rule broken: ");
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fprintf(stderr, "\n");
    std::abort();
}

namespace {

using vokra_test::Face;
using vokra_test::Record;
using vokra_test::without_error;


// ---------------------------------------------------------------------------
// Selector tables: what the leading bytes of an input choose
// ---------------------------------------------------------------------------

constexpr int32_t kFormats[] = {
    VOKRA_FORMAT_AUTO, VOKRA_FORMAT_M3U, VOKRA_FORMAT_M3U8_HLS, VOKRA_FORMAT_STREAMING_LIST,
    VOKRA_FORMAT_CUE,  VOKRA_FORMAT_UNKNOWN, 5, -2, 9, -7, INT32_MAX, INT32_MIN,
};
// The count is part of the input layout, since choose() takes the first byte modulo it. With 12
// entries, byte 14 picks entry 2, the HLS format, and byte 0 picks AUTO. Adding or moving an entry
// gives another meaning to inputs already collected.
constexpr size_t kFormatCount = sizeof kFormats / sizeof kFormats[0];

// A caller-given name of 600 letters: longer than the last-error buffer.
const std::string &long_name() {
    // A static string, because encoding_at hands out its c_str() and a Choice keeps that pointer
    // without owning it.
    static const std::string name(600, 'x');
    return name;
}

// Encoding names: none, the table's aliases in odd letter cases, names the
// converter knows that the table does not (the UTF-32 ones the built-in
// decoders serve too), names nobody knows, the empty name.
const char *encoding_at(size_t i) {
    // The order belongs to the input layout as well: inserting a name shifts the ones behind it.
    // The first null is a real choice, an _enc call without an encoding, while the last null only
    // holds the place that the long name fills.
    static const char *const kNames[] = {
        nullptr,     "",          "utf-8",       "UTF8",         "Utf-16LE",   "uTF16le",
        "UTF-16BE",  "utf16BE",   "gBk",         "CP936",        "Gb2312",     "gb18030",
        "BIG5",      "Cp1252",    "WINDOWS-1252", "LaTiN1",      "ISO-8859-1", "utf_8",
        "UTF-8 ",    "auto",      "AuTo",        "utf-16",      "UTF-32",       "SHIFT_JIS",  "CP932",
        "UTF-7",     "ISO-2022-JP", "EBCDIC-US", "no-such-charset", "-",       "UCS-2",
        "utf-32le",  "UTF-32BE",
        nullptr,  // the long name, below
    };
    // With the table's 34 entries, index 33 gives the long name and index 34 wraps round to the
    // first entry. The highest index choose() can ask for is 254, which lands on 254 - 7 * 34 =
    // 16, "ISO-8859-1".
    constexpr size_t n = sizeof kNames / sizeof kNames[0];
    i %= n;
    return i == n - 1 ? long_name().c_str() : kNames[i];
}

// The encoding points into static storage, so a Choice can be copied freely and kept across calls.
// A plain choice always comes with a null encoding, which lets the checks treat both entry points
// alike.
struct Choice {
    int32_t format;
    bool plain;            // vokra_parse / vokra_parse_file, without an encoding argument
    const char *encoding;  // for the _enc entry points
    bool null_text;
};

// b0 picks the format (and, from 0xF0 up, a null text); b1 the entry point
// (0: the plain one) and the encoding name.
Choice choose(uint8_t b0, uint8_t b1) {
    // The second byte is shifted down by one because 0 already means the plain entry point. So 1
    // selects entry 0 of the names (an _enc call with a null encoding) and 3 selects entry 2,
    // "utf-8". A first byte of 0xF0 is 240, and 240 % 12 = 0, so it asks for a null text with
    // detection.
    Choice c{};
    c.format = kFormats[b0 % kFormatCount];
    c.null_text = b0 >= 0xF0;
    c.plain = b1 == 0;
    c.encoding = c.plain ? nullptr : encoding_at(static_cast<size_t>(b1 - 1));
    return c;
}

// ---------------------------------------------------------------------------
// Small text helpers
// ---------------------------------------------------------------------------

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// Compares under ASCII folding only, so bytes from 0x80 up must match exactly. The NUL test comes
// after the mismatch test: once it is reached both characters are equal, so one NUL means that
// both texts ended together. Neither argument may be null.
bool ieq(const char *a, const char *b) {
    for (;; ++a, ++b) {
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
        if (*a == '\0') return true;
    }
}

// strncmp stops at the end of a shorter text, so the text may be shorter than the prefix; it is
// then no match.
bool starts(const char *text, const char *prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The range 0x09 to 0x0D covers tab, line feed, vertical tab, form feed and carriage return. It is
// spelled out so that the answer does not hang on the locale, as isspace would.
bool is_white(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// An empty text counts as trimmed, and testing for it first keeps s[n - 1] from wrapping below the
// start. Callers that need a non-empty text test that themselves, as the location rule for M3U
// items does.
bool trimmed(const char *s) {
    size_t n = std::strlen(s);
    return n == 0 || (!is_white(static_cast<unsigned char>(s[0])) && !is_white(static_cast<unsigned char>(s[n - 1])));
}

bool has_line_end(const char *s) { return std::strpbrk(s, "\r\n") != nullptr; }

// Makes a text printable on one line of the report. The cap is tested before a byte is added and
// an escape adds four characters, so the result can reach 203 characters: 199 plus one "\xNN".
std::string show(const char *s) {
    if (s == nullptr) return "<null>";
    std::string out;
    for (const char *p = s; *p != '\0' && out.size() < 200; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The decoder's structural UTF-8 test: lead and continuation bytes only.
bool structurally_utf8(const uint8_t *b, size_t n) {
    // The lead byte gives k, the number of continuation bytes to follow: E4 BD A0 has k = 2 and
    // moves p by three. Bytes 80 to BF and F8 to FF cannot lead. The test is looser than strict
    // UTF-8, since C0 80 passes, so a text may need no fallback and still not be strict.
    size_t p = 0;
    while (p < n) {
        uint8_t c = b[p];
        size_t k;
        if (c < 0x80) k = 0;
        else if (c >= 0xC0 && c <= 0xDF) k = 1;
        else if (c >= 0xE0 && c <= 0xEF) k = 2;
        else if (c >= 0xF0 && c <= 0xF7) k = 3;
        else return false;
        // Refuses a sequence cut off by the end of the input, before its continuation bytes are
        // read. With n = 2 and E4 at position 0, k is 2 and 0 + 2 >= 2 holds, so b[2] is never
        // touched.
        if (k != 0 && p + k >= n) return false;
        for (size_t i = 1; i <= k; ++i)
            if ((b[p + i] & 0xC0) != 0x80) return false;
        p += k + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Rules over the record, true after any call
// ---------------------------------------------------------------------------

constexpr int32_t kOutOfRange[] = {-1, INT32_MIN, INT32_MAX};

// Null means that the format has no parser prefix. check_warnings then accepts only encoding
// warnings, which is the rule after an HLS refusal or an unknown format.
const char *parser_prefix(int32_t format) {
    switch (format) {
        case VOKRA_FORMAT_M3U: return "m3u: ";
        case VOKRA_FORMAT_STREAMING_LIST: return "streaming: ";
        case VOKRA_FORMAT_CUE: return "cue: ";
        default: return nullptr;
    }
}

// Shared by two rules: is_encoding_warning accepts this text, and check_parse_status takes it at
// the head of the list as the sign that two encoding warnings lead instead of one.
constexpr const char *kNoDetector = "encoding: detection not built in";

// The chain's warnings, "auto"'s "detected NAME" (a converter name: capitals,
// digits, '-' and '_') and its "not built in".
bool is_encoding_warning(const char *w) {
    static const char *const kTexts[] = {"encoding: GBK fallback", "encoding: CP1252 fallback",
                                         "encoding: latin1 fallback", "encoding: copied bytes as-is", kNoDetector};
    for (const char *t : kTexts)
        if (std::strcmp(w, t) == 0) return true;
    constexpr const char *kDetected = "encoding: detected ";
    // At least one character must follow the prefix, and the loop below then limits the
    // characters. "encoding: detected SHIFT_JIS" passes; a bare "encoding: detected " or a name in
    // small letters does not.
    if (!starts(w, kDetected) || w[std::strlen(kDetected)] == '\0') return false;
    for (const char *p = w + std::strlen(kDetected); *p != '\0'; ++p)
        if (!((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '-' || *p == '_')) return false;
    return true;
}

void check_warnings() {
    int32_t n = vokra_warning_count();
    CHECK(n >= 0 && n <= 512, "warning_count %d", n);
    // The prefix follows the format of the last parse. That still fits after vokra_detect, which
    // leaves the detected format alone and can add only an encoding warning.
    const char *prefix = parser_prefix(vokra_detected_format());
    for (int32_t i = 0; i < n; ++i) {
        const char *w = vokra_warning(i);
        CHECK(w != nullptr, "warning %d is null", i);
        CHECK(std::strlen(w) <= 511, "warning %d is %zu bytes", i, std::strlen(w));
        if (starts(w, "encoding: ")) {
            CHECK(is_encoding_warning(w), "warning %d: unknown encoding warning %s", i, show(w).c_str());
        } else {
            // The null test on the prefix has to come first, because starts() measures the prefix
            // with strlen.
            CHECK(prefix != nullptr && starts(w, prefix), "warning %d %s after format %d", i, show(w).c_str(),
                  vokra_detected_format());
        }
    }
    // The first index past the end is tested on its own below, since it depends on n. It is the
    // one a loop with a wrong bound would reach.
    for (int32_t bad : kOutOfRange) CHECK(vokra_warning(bad) == nullptr, "warning(%d) not null", bad);
    CHECK(vokra_warning(n) == nullptr, "warning(count) not null");
}

void check_format_names() {
    static const char *const kNames[] = {"auto", "m3u", "m3u8-hls", "streaming-list", "cue"};
    // Format numbers begin at -1 for detection, so the name of format f stands at f + 1: -1 gives
    // "auto" and 3 gives "cue".
    for (int32_t f = -1; f <= 3; ++f)
        CHECK(std::strcmp(vokra_format_name(f), kNames[f + 1]) == 0, "format_name(%d)", f);
    for (int32_t f : {4, 5, -2, INT32_MAX, INT32_MIN})
        CHECK(std::strcmp(vokra_format_name(f), "unknown") == 0, "format_name(%d)", f);
}

// The duration rule leaves -1, 0, multiples of 1000 up to 2147483000, and
// unscaled values from 2147484 up.
bool plausible_duration(int32_t d) {
    // Accepts just the values duration_from can return, without knowing the number in the
    // playlist. For example 240000 passes as 240 seconds scaled, 2147484 passes as an unscaled
    // value, and 1500 fails because it is neither.
    if (d == -1 || d == 0) return true;
    if (d < 0) return false;
    return d >= 2147484 || d % 1000 == 0;
}

// Scales seconds to milliseconds as long as the product fits 32 bits. 2147483 becomes 2147483000,
// while 2147484 would pass 2147483647 and is kept as it is. A release number like 20140101 is
// above the limit, so the duration of such an item equals its release number.
int32_t duration_from(int32_t v) {
    if (v < 0) return -1;
    return v <= 2147483 ? v * 1000 : v;
}

// Looks for the scheme anywhere in the location, not only at its start, so text in front of the
// address does not break the rule. The location is folded first because schemes may be written in
// any letter case.
bool has_scheme(const char *url) {
    std::string lower;
    for (const char *p = url; *p != '\0'; ++p) lower += static_cast<char>(fold(static_cast<unsigned char>(*p)));
    return lower.find("http://") != std::string::npos || lower.find("https://") != std::string::npos ||
           lower.find("rtsp://") != std::string::npos;
}

// Attribute lookups of one item: every key finds the value of its first
// slot, in any letter case; a key cut short finds nothing unless another slot
// has exactly that key.
void check_attr_lookups(int32_t i, int32_t count) {
    // The work grows with the square of the slot count, since the cut-key test scans the slots
    // again. check_items has already limited the count to 64, so this stays small.
    for (int32_t a = 0; a < count; ++a) {
        const char *key = vokra_item_attr_key(i, a);
        CHECK(key != nullptr, "item %d attr %d: null key", i, a);
        // The rule that a key is not empty also protects the cut below: strlen(key) - 1 would wrap
        // for an empty key.
        CHECK(key[0] != '\0' && std::strchr(key, '=') == nullptr, "item %d attr %d: key %s", i, a,
              show(key).c_str());
        const char *value = vokra_item_attr(i, key);
        CHECK(value != nullptr, "item %d: attr(%s) null", i, show(key).c_str());
        std::string upper(key);
        for (char &c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        // This compares pointers, not text. The upper-case lookup must land on the very same
        // stored value, so two slots with equal values cannot hide a lookup that picked the wrong
        // one.
        CHECK(vokra_item_attr(i, upper.c_str()) == value, "item %d: attr lookup depends on case", i);
        // Drops the last letter, so "group-title" becomes "group-titl". A lookup that compared
        // only the length of the query would find the full key with it.
        std::string cut(key, std::strlen(key) - 1);
        bool cut_exists = false;
        // If another slot really has the shortened key, finding a value is right and the test is
        // skipped. Keys "ab" and "a" on one item are such a case.
        for (int32_t b = 0; b < count; ++b) cut_exists = cut_exists || ieq(vokra_item_attr_key(i, b), cut.c_str());
        if (!cut_exists) CHECK(vokra_item_attr(i, cut.c_str()) == nullptr, "item %d: prefix key matched", i);
    }
    CHECK(vokra_item_attr(i, nullptr) == nullptr, "item %d: attr(null) not null", i);
    CHECK(vokra_item_attr_key(i, count) == nullptr, "item %d: attr_key(count) not null", i);
    for (int32_t bad : kOutOfRange) CHECK(vokra_item_attr_key(i, bad) == nullptr, "attr_key(%d, %d)", i, bad);
}

// What each parser can make of an item.
void check_item_shape(int32_t i, int32_t format) {
    // The location and the title are read without a null test here, because check_items has
    // checked both before it calls this.
    const char *loc = vokra_item_location(i);
    const char *title = vokra_item_title(i);
    int32_t attrs = vokra_item_attr_count(i);
    int32_t duration = vokra_item_duration_ms(i);
    switch (format) {
        case VOKRA_FORMAT_M3U:
            // An M3U location is neither empty nor a line beginning with '#', as such lines are
            // directives or comments. The title has no such rule and may be empty.
            CHECK(loc[0] != '\0' && loc[0] != '#' && trimmed(loc) && !has_line_end(loc), "m3u item %d location %s",
                  i, show(loc).c_str());
            CHECK(trimmed(title) && !has_line_end(title), "m3u item %d title %s", i, show(title).c_str());
            CHECK(plausible_duration(duration), "m3u item %d duration %d", i, duration);
            break;
        case VOKRA_FORMAT_STREAMING_LIST:
            CHECK(has_scheme(loc) && trimmed(loc) && !has_line_end(loc), "streaming item %d location %s", i,
                  show(loc).c_str());
            CHECK(title[0] != '\0' && trimmed(title) && !has_line_end(title), "streaming item %d title %s", i,
                  show(title).c_str());
            CHECK(attrs == 0 && duration == -1, "streaming item %d: attrs %d duration %d", i, attrs, duration);
            break;
        case VOKRA_FORMAT_CUE: {
            // A track without a FILE or TITLE shows null in the track query but an empty text in
            // the item query. The comparison maps null to "" to bring the two views together.
            const char *file = vokra_cue_track_field(i, "FILE");
            const char *track_title = vokra_cue_track_field(i, "TITLE");
            CHECK(std::strcmp(loc, file != nullptr ? file : "") == 0, "cue item %d location %s, file %s", i,
                  show(loc).c_str(), show(file).c_str());
            CHECK(std::strcmp(title, track_title != nullptr ? track_title : "") == 0, "cue item %d title", i);
            CHECK(attrs == 0 && duration == -1, "cue item %d: attrs %d duration %d", i, attrs, duration);
            break;
        }
        default:
            // Items exist only after one of the three formats with a parser. An item after an HLS
            // refusal or an unknown format is a broken rule in itself.
            fail("item %d after format %d", i, format);
    }
}

void check_items() {
    int32_t n = vokra_item_count();
    int32_t format = vokra_detected_format();
    int32_t imdb = vokra_m3u_is_imdb_date_playlist();
    CHECK(n >= 0, "item_count %d", n);
    CHECK(imdb == 0 || imdb == 1, "imdb flag %d", imdb);
    // The flag may be set only on an M3U result with at least one item, so a refused or cleared
    // result must answer 0.
    CHECK(imdb == 0 || (format == VOKRA_FORMAT_M3U && n > 0), "imdb flag with format %d, %d items", format, n);
    // The items of a sheet are its tracks seen through the item queries, one for one.
    // check_item_shape relies on that when it uses the item index as a track index.
    if (format == VOKRA_FORMAT_CUE)
        CHECK(n == vokra_cue_track_count(), "cue: %d items for %d tracks", n, vokra_cue_track_count());
    for (int32_t i = 0; i < n; ++i) {
        // The two strlen calls further down have no use for the length. They walk the whole text,
        // so that a sanitizer build reports one whose end is missing.
        const char *loc = vokra_item_location(i);
        const char *title = vokra_item_title(i);
        CHECK(loc != nullptr && title != nullptr, "item %d: null location or title", i);
        (void)std::strlen(loc);
        (void)std::strlen(title);
        int32_t attrs = vokra_item_attr_count(i);
        CHECK(attrs >= 0 && attrs <= 64, "item %d: attr_count %d", i, attrs);
        int32_t release = vokra_item_release_date(i);
        // On such a playlist the title starts with "tt", and the duration and the release number
        // come from the same value. The duration must therefore equal duration_from(release), and
        // without the flag the release number must be 0.
        if (imdb != 0) {
            CHECK(starts(title, "tt") && release >= 1, "imdb item %d: title %s release %d", i, show(title).c_str(),
                  release);
            CHECK(vokra_item_duration_ms(i) == duration_from(release), "imdb item %d: duration %d, release %d", i,
                  vokra_item_duration_ms(i), release);
        } else {
            CHECK(release == 0, "item %d: release %d without imdb flag", i, release);
        }
        check_attr_lookups(i, attrs);
        check_item_shape(i, format);
    }
    // n is the first index past the end, and on an empty result it is 0, so even index 0 must be
    // refused. Item numbers answer 0 there, which is also a valid duration; the count, not the
    // answer, tells a caller whether an item exists. The CUE index queries answer -1 instead.
    for (int32_t bad : {-1, n, INT32_MIN, INT32_MAX}) {
        CHECK(vokra_item_location(bad) == nullptr && vokra_item_title(bad) == nullptr, "item texts at %d", bad);
        CHECK(vokra_item_duration_ms(bad) == 0 && vokra_item_release_date(bad) == 0 &&
                  vokra_item_attr_count(bad) == 0,
              "item numbers at %d", bad);
        CHECK(vokra_item_attr_key(bad, 0) == nullptr && vokra_item_attr(bad, "group-title") == nullptr,
              "item attrs at %d", bad);
    }
}

// Keys of the CUE text queries, in odd cases, and near misses.
struct KeyCase {
    const char *key;
    const char *canonical;  // the key it selects, or null for none
};

// The near misses guard different mistakes: ISRC, FILE and FLAGS are track fields and not sheet
// fields, "TITL" is a cut key, and "TITLE " shows that a trailing blank is not trimmed away.
constexpr KeyCase kSheetKeys[] = {
    {"TITLE", "TITLE"},           {"title", "TITLE"},          {"Performer", "PERFORMER"},
    {"SONGWRITER", "SONGWRITER"}, {"catalog", "CATALOG"},      {"CdTextFile", "CDTEXTFILE"},
    {"ISRC", nullptr},            {"FILE", nullptr},           {"TITL", nullptr},
    {"TITLE ", nullptr},          {"", nullptr},               {"FLAGS", nullptr},
};

// CATALOG belongs to the sheet, so a track must not answer it. FILETYPE begins like FILE and FIL
// is a part of it, so both catch a lookup that compares prefixes only.
constexpr KeyCase kTrackKeys[] = {
    {"TITLE", "TITLE"},   {"tItLe", "TITLE"},   {"PERFORMER", "PERFORMER"}, {"songwriter", "SONGWRITER"},
    {"isrc", "ISRC"},     {"File", "FILE"},     {"FLAGS", "FLAGS"},         {"DataType", "DATATYPE"},
    {"FILETYPE", nullptr}, {"CATALOG", nullptr}, {"FIL", nullptr},          {"", nullptr},
};

void check_cue_index(int32_t t, int32_t j) {
    int64_t frames = vokra_cue_track_index_frames(t, j);
    int32_t ms = vokra_cue_track_index_ms(t, j);
    CHECK(frames >= 0, "track %d index %d: frames %" PRId64, t, j, frames);
    // A CUE sheet counts 75 frames to the second, so 75 frames give 1000 ms and a single frame
    // gives 13, rounded down. The first test avoids an overflow in frames * 1000; frame counts
    // that large would be capped anyway.
    int64_t want = frames > INT64_MAX / 1000 ? INT32_MAX : frames * 1000 / 75;
    // The answer saturates instead of wrapping. 161061273 frames still give 2147483640 ms, but one
    // frame more would give 2147483653 and is cut to 2147483647.
    if (want > INT32_MAX) want = INT32_MAX;
    CHECK(ms == want, "track %d index %d: %d ms for %" PRId64 " frames", t, j, ms, frames);
}

void check_cue() {
    int32_t tracks = vokra_cue_track_count();
    CHECK(tracks >= 0, "track_count %d", tracks);
    bool cue = vokra_detected_format() == VOKRA_FORMAT_CUE;
    // Any other format must have no tracks at all, and the loop below asks the same of the sheet
    // texts. This catches a sheet left over from an earlier parse.
    CHECK(cue || tracks == 0, "%d tracks after format %d", tracks, vokra_detected_format());
    for (const KeyCase &k : kSheetKeys) {
        const char *v = vokra_cue_meta(k.key);
        // Pointers are compared, so the odd spelling must reach the same stored text as the
        // upper-case key. Two nulls are equal too, which covers a sheet that simply lacks the
        // field.
        if (k.canonical == nullptr) CHECK(v == nullptr, "cue_meta(%s) not null", k.key);
        else CHECK(v == vokra_cue_meta(k.canonical), "cue_meta(%s) differs from its upper case", k.key);
        CHECK(cue || v == nullptr, "cue_meta(%s) set after format %d", k.key, vokra_detected_format());
        if (v != nullptr) (void)std::strlen(v);
    }
    CHECK(vokra_cue_meta(nullptr) == nullptr, "cue_meta(null)");
    for (int32_t t = 0; t < tracks; ++t) {
        for (const KeyCase &k : kTrackKeys) {
            const char *v = vokra_cue_track_field(t, k.key);
            if (k.canonical == nullptr) CHECK(v == nullptr, "track %d field(%s) not null", t, k.key);
            else CHECK(v == vokra_cue_track_field(t, k.canonical), "track %d field(%s) case", t, k.key);
            if (v != nullptr) (void)std::strlen(v);
        }
        // The data type is the one field that a track must have. The others may be null, and the
        // loop above accepts that.
        CHECK(vokra_cue_track_field(t, "DATATYPE") != nullptr, "track %d: no datatype", t);
        CHECK(vokra_cue_track_field(t, nullptr) == nullptr, "track %d: field(null)", t);
        int32_t n = vokra_cue_track_index_count(t);
        CHECK(n >= 0 && n <= 32, "track %d: index_count %d", t, n);
        for (int32_t j = 0; j < n; ++j) check_cue_index(t, j);
        // Both n and 32 are listed: n is the first unused slot of this track and 32 the first past
        // the limit. With a full track they are the same index.
        for (int32_t bad : {-1, n, 32, INT32_MIN, INT32_MAX})
            CHECK(vokra_cue_track_index_number(t, bad) == -1 && vokra_cue_track_index_frames(t, bad) == -1 &&
                      vokra_cue_track_index_ms(t, bad) == -1,
                  "track %d index %d out of range", t, bad);
    }
    // With no tracks the count is 0, so the list also proves that track 0 of an empty result is
    // refused. Texts answer null, counts 0 and index numbers -1.
    for (int32_t bad : {-1, tracks, INT32_MIN, INT32_MAX}) {
        CHECK(vokra_cue_track_field(bad, "TITLE") == nullptr && vokra_cue_track_index_count(bad) == 0,
              "track %d out of range", bad);
        CHECK(vokra_cue_track_index_number(bad, 0) == -1 && vokra_cue_track_index_frames(bad, 0) == -1 &&
                  vokra_cue_track_index_ms(bad, 0) == -1,
              "track %d index 0 out of range", bad);
    }
}

// ---------------------------------------------------------------------------
// The JSON text, read back and compared with the queries
// ---------------------------------------------------------------------------

// True when some item repeats a key (under folding): the values of the later
// slots go into the JSON text but no query reaches them.
bool has_hidden_values() {
    // Compares each slot with the earlier ones of the same item, so a pair is looked at once. Keys
    // "Logo" and "logo" count as repeated, because a lookup folds case and can return only the
    // first value.
    for (int32_t i = 0; i < vokra_item_count(); ++i)
        for (int32_t a = 0; a < vokra_item_attr_count(i); ++a)
            for (int32_t b = 0; b < a; ++b)
                if (ieq(vokra_item_attr_key(i, a), vokra_item_attr_key(i, b))) return true;
    return false;
}

// True when every text that goes into the JSON text and that a query can
// reach is strict UTF-8.
bool json_texts_strict() {
    bool ok = true;
    // A null text counts as strict, since it puts no bytes into the document. Once ok is false it
    // stays false, and the remaining texts are no longer examined.
    auto take = [&ok](const char *s) { ok = ok && (s == nullptr || vokra_test::strict_utf8(std::string_view(s))); };
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        take(vokra_item_title(i));
        take(vokra_item_location(i));
        for (int32_t a = 0; a < vokra_item_attr_count(i); ++a) {
            const char *key = vokra_item_attr_key(i, a);
            take(key);
            take(vokra_item_attr(i, key));  // the first slot of that key; see check_json_attrs
        }
    }
    // Only the sheet texts that check_json_cue expects in the plain document matter here. A
    // songwriter that is not strict UTF-8, for instance, must not make the plain JSON fall back to
    // "{}".
    if (vokra_detected_format() == VOKRA_FORMAT_CUE) {
        take(vokra_cue_meta("TITLE"));
        take(vokra_cue_meta("PERFORMER"));
        for (int32_t t = 0; t < vokra_cue_track_count(); ++t) {
            take(vokra_cue_track_field(t, "TITLE"));
            take(vokra_cue_track_field(t, "FILE"));
        }
    }
    for (int32_t i = 0; i < vokra_warning_count(); ++i) take(vokra_warning(i));
    return ok;
}

// The length comes from yyjson rather than from strlen, so a NUL inside a JSON string is kept.
// Such a string then differs from the C text of the query instead of matching its first part.
std::string json_str(yyjson_val *v, const char *what) {
    CHECK(yyjson_is_str(v), "json: %s is not a string", what);
    return std::string(yyjson_get_str(v), yyjson_get_len(v));
}

int64_t json_int(yyjson_val *v, const char *what) {
    CHECK(yyjson_is_int(v), "json: %s is not an integer", what);
    return yyjson_get_sint(v);
}

// The members of an object in order, checked against the expected names.
std::vector<yyjson_val *> members(yyjson_val *obj, const std::vector<const char *> &names, const char *what) {
    CHECK(yyjson_is_obj(obj), "json: %s is not an object", what);
    // The size is compared before the walk, so the iterator has a key for each expected name and
    // never runs dry. The values come back in the order of the names, which is why callers can use
    // v[0], v[1] and so on.
    CHECK(yyjson_obj_size(obj) == names.size(), "json: %s has %zu members, not %zu", what, yyjson_obj_size(obj),
          names.size());
    std::vector<yyjson_val *> out;
    yyjson_obj_iter it = yyjson_obj_iter_with(obj);
    for (const char *name : names) {
        yyjson_val *key = yyjson_obj_iter_next(&it);
        CHECK(std::string(yyjson_get_str(key), yyjson_get_len(key)) == name, "json: %s member %s out of place",
              what, name);
        out.push_back(yyjson_obj_iter_get_val(key));
    }
    return out;
}

// Attribute members in slot order; each key's first slot carries the value
// that the lookup returns (a later slot of the same key has its own value).
void check_json_attrs(int32_t i, yyjson_val *attrs) {
    int32_t n = vokra_item_attr_count(i);
    // Repeated keys must appear as separate members, because the object has to be as large as the
    // slot count. The walk goes by position for the same reason: a lookup by name could not tell
    // them apart.
    CHECK(yyjson_is_obj(attrs) && yyjson_obj_size(attrs) == static_cast<size_t>(n), "json: item %d attrs", i);
    yyjson_obj_iter it = yyjson_obj_iter_with(attrs);
    for (int32_t a = 0; a < n; ++a) {
        yyjson_val *key = yyjson_obj_iter_next(&it);
        const char *slot_key = vokra_item_attr_key(i, a);
        CHECK(std::string(yyjson_get_str(key), yyjson_get_len(key)) == slot_key, "json: item %d attr %d key", i, a);
        bool first = true;
        // Only the first slot of a key can be compared with the lookup. With the slots a=1 and
        // A=2, a query for "A" answers 1, so the second value is skipped here; check_richer_items
        // compares it by slot.
        for (int32_t b = 0; b < a; ++b) first = first && !ieq(vokra_item_attr_key(i, b), slot_key);
        if (first)
            CHECK(json_str(yyjson_obj_iter_get_val(key), "attr") == vokra_item_attr(i, slot_key),
                  "json: item %d attr %s value", i, show(slot_key).c_str());
    }
}

void check_json_item(int32_t i, yyjson_val *obj) {
    // The last two members are left out when they have nothing to say, so the expected list is
    // built from the queries. Their order matters, since members() checks names by position.
    std::vector<const char *> names = {"title", "location", "duration_ms"};
    if (vokra_item_release_date(i) != 0) names.push_back("release_date");
    if (vokra_item_attr_count(i) != 0) names.push_back("attrs");
    std::vector<yyjson_val *> v = members(obj, names, "item");
    CHECK(json_str(v[0], "title") == vokra_item_title(i), "json: item %d title", i);
    CHECK(json_str(v[1], "location") == vokra_item_location(i), "json: item %d location", i);
    CHECK(json_int(v[2], "duration_ms") == vokra_item_duration_ms(i), "json: item %d duration", i);
    // The attributes stand at v[4] behind a release number and at v[3] without one. The increment
    // in the check below moves the index only when that member exists.
    size_t next = 3;
    if (vokra_item_release_date(i) != 0)
        CHECK(json_int(v[next++], "release_date") == vokra_item_release_date(i), "json: item %d release", i);
    if (vokra_item_attr_count(i) != 0) check_json_attrs(i, v[next]);
}

void check_json_optional_text(yyjson_val *obj, const char *name, const char *text, const char *what) {
    yyjson_val *v = yyjson_obj_get(obj, name);
    // In the plain document a missing text means a missing member. This differs from the extended
    // document, where check_ext_text expects the member to be there with a JSON null.
    if (text == nullptr) CHECK(v == nullptr, "json: %s %s present", what, name);
    else CHECK(v != nullptr && json_str(v, name) == text, "json: %s %s", what, name);
}

void check_json_track(int32_t t, yyjson_val *obj) {
    // Of the track number only the type is checked here. Its value is compared with the query in
    // check_richer_cue, on the extended document.
    CHECK(yyjson_is_obj(obj), "json: track %d", t);
    (void)json_int(yyjson_obj_get(obj, "number"), "number");
    check_json_optional_text(obj, "title", vokra_cue_track_field(t, "TITLE"), "track");
    check_json_optional_text(obj, "file", vokra_cue_track_field(t, "FILE"), "track");
    yyjson_val *indices = yyjson_obj_get(obj, "indices");
    int32_t n = vokra_cue_track_index_count(t);
    CHECK(yyjson_is_arr(indices) && yyjson_arr_size(indices) == static_cast<size_t>(n), "json: track %d indices", t);
    for (int32_t j = 0; j < n; ++j) {
        std::vector<yyjson_val *> v = members(yyjson_arr_get(indices, static_cast<size_t>(j)), {"n", "frames", "ms"},
                                              "index");
        CHECK(json_int(v[0], "n") == vokra_cue_track_index_number(t, j), "json: track %d index %d n", t, j);
        CHECK(json_int(v[1], "frames") == vokra_cue_track_index_frames(t, j), "json: track %d index %d frames", t, j);
        CHECK(json_int(v[2], "ms") == vokra_cue_track_index_ms(t, j), "json: track %d index %d ms", t, j);
    }
}

void check_json_cue(yyjson_val *cue) {
    CHECK(yyjson_is_obj(cue), "json: cue is not an object");
    check_json_optional_text(cue, "title", vokra_cue_meta("TITLE"), "sheet");
    check_json_optional_text(cue, "performer", vokra_cue_meta("PERFORMER"), "sheet");
    yyjson_val *tracks = yyjson_obj_get(cue, "tracks");
    int32_t n = vokra_cue_track_count();
    CHECK(yyjson_is_arr(tracks) && yyjson_arr_size(tracks) == static_cast<size_t>(n), "json: tracks");
    for (int32_t t = 0; t < n; ++t) check_json_track(t, yyjson_arr_get(tracks, static_cast<size_t>(t)));
}

void check_json_document(yyjson_val *root) {
    int32_t format = vokra_detected_format();
    // The first four members are always present and in this order. The other two are appended only
    // for a CUE result and for a result with warnings, so an empty "warnings" array would break
    // the rule.
    std::vector<const char *> names = {"format", "item_count", "imdb_date_playlist", "items"};
    if (format == VOKRA_FORMAT_CUE) names.push_back("cue");
    if (vokra_warning_count() != 0) names.push_back("warnings");
    std::vector<yyjson_val *> v = members(root, names, "root");
    CHECK(json_str(v[0], "format") == vokra_format_name(format), "json: format");
    CHECK(json_int(v[1], "item_count") == vokra_item_count(), "json: item_count");
    CHECK(yyjson_is_bool(v[2]) && yyjson_get_bool(v[2]) == (vokra_m3u_is_imdb_date_playlist() != 0), "json: imdb");
    int32_t n = vokra_item_count();
    CHECK(yyjson_is_arr(v[3]) && yyjson_arr_size(v[3]) == static_cast<size_t>(n), "json: items");
    for (int32_t i = 0; i < n; ++i) check_json_item(i, yyjson_arr_get(v[3], static_cast<size_t>(i)));
    // The warnings stand at v[4], or at v[5] when a sheet comes before them.
    size_t next = 4;
    if (format == VOKRA_FORMAT_CUE) check_json_cue(v[next++]);
    if (vokra_warning_count() != 0) {
        yyjson_val *w = v[next];
        CHECK(yyjson_is_arr(w) && yyjson_arr_size(w) == static_cast<size_t>(vokra_warning_count()), "json: warnings");
        for (int32_t i = 0; i < vokra_warning_count(); ++i)
            CHECK(json_str(yyjson_arr_get(w, static_cast<size_t>(i)), "warning") == vokra_warning(i),
                  "json: warning %d", i);
    }
}

void check_json() {
    const char *text = vokra_result_json();
    CHECK(text != nullptr, "json: null");
    // Keeps a copy, so that the comparison after the second call sets two texts side by side even
    // if the library hands out the same buffer both times.
    std::string first(text);
    bool strict = json_texts_strict();
    if (first == "{}") {
        // "{}" is the answer when some text cannot go into JSON. If the texts that queries can
        // reach are all strict, the cause must be one they cannot reach, and that needs an item
        // with a repeated key.
        CHECK(!strict || has_hidden_values(), "json: \"{}\" although every text is strict UTF-8");
    } else {
        // The other direction: a full document with a text known not to be strict means that bad
        // bytes were written or dropped without notice.
        CHECK(strict, "json written although a text is not strict UTF-8");
        CHECK(first.find('\n') == std::string::npos, "json: not compact");
        yyjson_doc *doc = yyjson_read(first.data(), first.size(), 0);
        CHECK(doc != nullptr, "json: does not read back: %s", show(first.c_str()).c_str());
        check_json_document(yyjson_doc_get_root(doc));
        yyjson_doc_free(doc);
    }
    // Writing the document must not change the result, so a second call has to give the same
    // bytes.
    CHECK(first == vokra_result_json(), "json: a second call differs");
    CHECK(first == vokra_test::json_reference::plain(), "json: differs from yyjson's writer: %s",
          show(first.c_str()).c_str());
}

// Only queries are called here, on the process-wide result, so this can run after any call and as
// often as wanted. The order matters: check_items proves that item texts are not null before
// check_json compares strings with them.
void check_record() {
    const char *error = vokra_last_error();
    CHECK(error != nullptr && std::strlen(error) <= 511, "last_error null or too long");
    check_format_names();
    check_warnings();
    check_items();
    check_cue();
    check_json();
}

// A document read from a text, released with the holder.
struct JsonRoot {
    // The document must be declared before the root. Members are initialised in the order of their
    // declaration, and the root is taken from the document.
    yyjson_doc *doc;
    yyjson_val *root;
    // An unreadable text gives a null document, and yyjson accepts null in the calls made here:
    // the root is null too and the free does nothing. Callers can therefore test the root alone.
    explicit JsonRoot(const char *text) : doc(yyjson_read(text, std::strlen(text), 0)), root(yyjson_doc_get_root(doc)) {}
    ~JsonRoot() { yyjson_doc_free(doc); }
    // A copy would free the same document twice.
    JsonRoot(const JsonRoot &) = delete;
    JsonRoot &operator=(const JsonRoot &) = delete;
};

// ---------------------------------------------------------------------------
// The richer queries and the extended JSON
// ---------------------------------------------------------------------------

// An optional text of the extended JSON: null there exactly when the query
// answers null, else the same bytes.
void check_ext_text(yyjson_val *v, const char *text, const char *what) {
    if (text == nullptr) {
        // A missing member fails here as well, because yyjson_is_null answers false for a null
        // pointer. An absent text must be written out as null.
        CHECK(yyjson_is_null(v), "ext json: %s should be null", what);
    } else {
        CHECK(json_str(v, what) == text, "ext json: %s differs from its query", what);
    }
}

// A list of pairs [{first, second}] against the queries of its slots.
template <class Key, class Value>
void check_ext_pairs(yyjson_val *arr, int32_t count, Key key, Value value, const char *what) {
    CHECK(yyjson_is_arr(arr) && yyjson_arr_size(arr) == static_cast<size_t>(count), "ext json: %s count", what);
    for (int32_t k = 0; k < count; ++k) {
        yyjson_val *pair = yyjson_arr_get(arr, static_cast<size_t>(k));
        CHECK(yyjson_is_obj(pair) && yyjson_obj_size(pair) == 2, "ext json: %s %d is not a pair", what, k);
        // The pair is read by position and the names of its two members are not looked at: the
        // first is held against key(k), the second against value(k). The size test above ensures
        // that both exist.
        yyjson_obj_iter it = yyjson_obj_iter_with(pair);
        check_ext_text(yyjson_obj_iter_get_val(yyjson_obj_iter_next(&it)), key(k), what);
        check_ext_text(yyjson_obj_iter_get_val(yyjson_obj_iter_next(&it)), value(k), what);
    }
}

void check_richer_items(yyjson_val *items) {
    int32_t count = vokra_item_count();
    for (int32_t i = 0; i < count; ++i) {
        yyjson_val *item = yyjson_arr_get(items, static_cast<size_t>(i));
        CHECK(json_int(yyjson_obj_get(item, "extinf_number"), "extinf_number") == vokra_item_extinf_number(i),
              "ext json: extinf_number of item %d", i);
        int64_t exact = vokra_item_duration_exact_ms(i);
        CHECK(exact >= -1, "exact duration %" PRId64, exact);
        CHECK(json_int(yyjson_obj_get(item, "duration_exact_ms"), "duration_exact_ms") == exact,
              "ext json: exact duration of item %d", i);
        check_ext_text(yyjson_obj_get(item, "group"), vokra_item_group(i), "group");
        int32_t attrs = vokra_item_attr_count(i), options = vokra_item_option_count(i);
        CHECK(options >= 0 && options <= 64, "option count %d", options);
        check_ext_pairs(
            yyjson_obj_get(item, "attributes"), attrs, [i](int32_t k) { return vokra_item_attr_key(i, k); },
            [i](int32_t k) { return vokra_item_attr_value(i, k); }, "attributes");
        check_ext_pairs(
            yyjson_obj_get(item, "options"), options, [i](int32_t k) { return vokra_item_option_tag(i, k); },
            [i](int32_t k) { return vokra_item_option_value(i, k); }, "options");
        for (int32_t k = 0; k < options; ++k) {
            const char *tag = vokra_item_option_tag(i, k);
            CHECK(tag != nullptr && (std::strcmp(tag, "EXTVLCOPT") == 0 || std::strcmp(tag, "KODIPROP") == 0 ||
                                     std::strcmp(tag, "EXTHTTP") == 0),
                  "option tag %s", show(tag).c_str());
        }
        CHECK(vokra_item_option_tag(i, options) == nullptr && vokra_item_attr_value(i, attrs) == nullptr,
              "slot past the count answers");
    }
    CHECK(vokra_item_option_count(count) == 0 && vokra_item_group(count) == nullptr &&
              vokra_item_duration_exact_ms(-1) == 0 && vokra_item_extinf_number(count) == 0,
          "richer item queries out of range");
}

void check_richer_cue(yyjson_val *cue) {
    int32_t tracks = vokra_cue_track_count();
    // yyjson_obj_get answers null for a missing member, so a document without a sheet arrives here
    // as a null pointer. The queries must then show neither tracks nor remarks.
    if (cue == nullptr) {
        CHECK(tracks == 0 && vokra_cue_rem_count() == 0, "ext json: no cue for a sheet");
        return;
    }
    check_ext_pairs(
        yyjson_obj_get(cue, "rems"), vokra_cue_rem_count(), [](int32_t k) { return vokra_cue_rem_key(k); },
        [](int32_t k) { return vokra_cue_rem_value(k); }, "sheet rems");
    yyjson_val *list = yyjson_obj_get(cue, "tracks");
    CHECK(yyjson_arr_size(list) == static_cast<size_t>(tracks), "ext json: track count");
    for (int32_t t = 0; t < tracks; ++t) {
        yyjson_val *track = yyjson_arr_get(list, static_cast<size_t>(t));
        CHECK(json_int(yyjson_obj_get(track, "number"), "number") == vokra_cue_track_number(t), "track number");
        CHECK(json_int(yyjson_obj_get(track, "pregap_frames"), "pregap") == vokra_cue_track_pregap_frames(t) &&
                  json_int(yyjson_obj_get(track, "postgap_frames"), "postgap") == vokra_cue_track_postgap_frames(t),
              "ext json: gaps of track %d", t);
        // A negative length, only ever -1, stands for one that is not known. The frames and the
        // milliseconds must agree on that, so one may not be negative while the other is not.
        int64_t length = vokra_cue_track_length_frames(t);
        CHECK(length >= -1 && json_int(yyjson_obj_get(track, "length_frames"), "length") == length &&
                  (length < 0) == (vokra_cue_track_length_ms(t) < 0),
              "track %d length %" PRId64, t, length);
        check_ext_pairs(
            yyjson_obj_get(track, "rems"), vokra_cue_track_rem_count(t),
            [t](int32_t k) { return vokra_cue_track_rem_key(t, k); },
            [t](int32_t k) { return vokra_cue_track_rem_value(t, k); }, "track rems");
    }
    // Numbers answer -1 out of range, counts 0 and texts null. Since -1 is also the length of a
    // track whose length is not known, a caller has to check the track count to tell the two
    // apart.
    CHECK(vokra_cue_track_number(tracks) == -1 && vokra_cue_track_pregap_frames(-1) == -1 &&
              vokra_cue_track_length_frames(tracks) == -1 && vokra_cue_track_rem_count(-1) == 0 &&
              vokra_cue_rem_key(vokra_cue_rem_count()) == nullptr,
          "richer CUE queries out of range");
}

// The richer queries agree with the extended JSON and answer out of range
// as documented; "{}" only where some text of the result is not strict
// UTF-8 (the last error included).
void check_richer(int32_t status) {
    int32_t warnings = vokra_warning_count();
    for (int32_t w = 0; w < warnings; ++w) CHECK(vokra_warning_line(w) >= 0, "warning line %d", vokra_warning_line(w));
    CHECK(vokra_warning_line(warnings) == -1 && vokra_warning_line(-1) == -1, "warning line out of range");
    int32_t header = vokra_m3u_header_attr_count();
    CHECK(header >= 0 && header <= 64 && vokra_m3u_header_attr_key(header) == nullptr, "header attrs %d", header);
    // "{}" where some text of the result is not strict UTF-8: the extended
    // document holds more texts than the queries above compare.
    std::string text = vokra_result_json_ext();
    CHECK(text == vokra_test::json_reference::extended(status), "ext json: differs from yyjson's writer: %s",
          show(text.c_str()).c_str());
    if (text == "{}") return;
    yyjson_doc *doc = yyjson_read(text.data(), text.size(), 0);
    CHECK(doc != nullptr, "ext json does not read back");
    yyjson_val *root = yyjson_doc_get_root(doc);
    CHECK(json_int(yyjson_obj_get(root, "status"), "status") == status, "ext json: status");
    CHECK(json_int(yyjson_obj_get(root, "detected_format"), "detected_format") == vokra_detected_format(),
          "ext json: detected format");
    CHECK(json_str(yyjson_obj_get(root, "last_error"), "last_error") == vokra_last_error(), "ext json: last error");
    check_ext_pairs(
        yyjson_obj_get(root, "header_attributes"), header, [](int32_t k) { return vokra_m3u_header_attr_key(k); },
        [](int32_t k) { return vokra_m3u_header_attr_value(k); }, "header attrs");
    yyjson_val *items = yyjson_obj_get(root, "items");
    CHECK(yyjson_arr_size(items) == static_cast<size_t>(vokra_item_count()), "ext json: item count");
    check_richer_items(items);
    check_richer_cue(yyjson_obj_get(root, "cue"));
    yyjson_val *list = yyjson_obj_get(root, "warnings");
    CHECK(yyjson_arr_size(list) == static_cast<size_t>(warnings), "ext json: warning count");
    for (int32_t w = 0; w < warnings; ++w)
        CHECK(json_int(yyjson_obj_get(yyjson_arr_get(list, static_cast<size_t>(w)), "line"), "line") ==
                  vokra_warning_line(w),
              "ext json: line of warning %d", w);
    yyjson_doc_free(doc);
}

// ---------------------------------------------------------------------------
// Rules that tie a parse's status to its input
// ---------------------------------------------------------------------------

struct ParseCall {
    // Records what the library was really given, which may differ from the Choice: the text is
    // null after null_text has been applied, and the file entry points, which take no format, are
    // described as AUTO.
    const uint8_t *text;  // null for a null text
    size_t length;
    int32_t format;          // as handed to the driver (-1 for the file entry points)
    const char *encoding;    // null for none
};

bool names_utf8(const char *encoding) {
    // Null and the empty name mean UTF-8 too. Near spellings such as "utf_8" or "UTF-8 " with a
    // blank are not matched, so the checks treat them as names for the converter, where a decode
    // may fail.
    return encoding == nullptr || encoding[0] == '\0' || ieq(encoding, "utf-8") || ieq(encoding, "utf8");
}

// "auto" routes as UTF-8 does, with detection before the chain.
bool names_auto(const char *encoding) { return encoding != nullptr && ieq(encoding, "auto"); }

const char *converter_of(const char *encoding) {
    static const char *const kTable[][2] = {
        {"utf-16le", "UTF-16LE"}, {"utf16le", "UTF-16LE"}, {"utf-16be", "UTF-16BE"}, {"utf16be", "UTF-16BE"},
        {"gbk", "GBK"},           {"cp936", "GBK"},        {"gb2312", "GBK"},        {"gb18030", "GBK"},
        {"big5", "BIG5"},         {"cp1252", "CP1252"},    {"windows-1252", "CP1252"}, {"latin1", "ISO-8859-1"},
        {"iso-8859-1", "ISO-8859-1"},
    };
    // The table maps several aliases to one converter, so "Gb2312" gives "GBK". A name that is not
    // in it is returned as the caller wrote it, letter case included. The name must not be null,
    // since ieq reads it.
    for (const auto &row : kTable)
        if (ieq(encoding, row[0])) return row[1];
    return encoding;
}

// The byte-order mark the text begins with (the UTF-32 ones before the
// UTF-16 ones, which they begin like) and the failure message of its
// route; null for none.
const char *mark_failure(const ParseCall &c) {
    // The lengths are written out because two of the marks contain zero bytes, where strlen would
    // stop. FF FE 00 00 has to stand before FF FE, or a UTF-32 text would be taken for UTF-16 and
    // another message expected.
    static const struct {
        const char *mark;
        size_t length;
        const char *failure;
    } kMarks[] = {
        {"\xFF\xFE\x00\x00", 4, "utf32le fail"},
        {"\x00\x00\xFE\xFF", 4, "utf32be fail"},
        {"\xFF\xFE", 2, "utf16le fail"},
        {"\xFE\xFF", 2, "utf16be fail"},
    };
    for (const auto &m : kMarks)
        if (c.text != nullptr && c.length >= m.length && std::memcmp(c.text, m.mark, m.length) == 0) return m.failure;
    return nullptr;
}

// The message a failed decode leaves, cut as last_error cuts it.
std::string decode_failure(const ParseCall &c) {
    // A mark wins over the encoding name, so the name matters only without one: "gBk" gives "iconv
    // GBK fail". For the 600-letter name the message would have 6 + 600 + 5 = 611 bytes and is cut
    // to 511.
    if (const char *failure = mark_failure(c)) return failure;
    std::string message = std::string("iconv ") + converter_of(c.encoding) + " fail";
    return message.substr(0, 511);  // every name here is ASCII
}

bool unicode_mark(const ParseCall &c) { return mark_failure(c) != nullptr; }

// Whether the decode goes through the fallback chain (and so warns once).
bool takes_fallback(const ParseCall &c) {
    // An empty text has nothing to decode, and a UTF-16 or UTF-32 mark sends the text down its own
    // route. In these cases no fallback warning is due.
    if (c.text == nullptr || c.length == 0 || unicode_mark(c)) return false;
    if (!names_utf8(c.encoding) && !names_auto(c.encoding)) return false;
    const uint8_t *b = c.text;
    size_t n = c.length;
    // The UTF-8 mark is dropped before the test, so the answer rests on the text behind it; a text
    // that is only the mark leaves n = 0 and needs no fallback. The bytes E9 74 E9 do need it, as
    // E9 calls for two continuation bytes and 74 is not one.
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        b += 3;
        n -= 3;
    }
    return !structurally_utf8(b, n);
}

// These messages are compared byte for byte. All three come with the same status, so the wording
// is what check_refusal uses to tell the refusals apart; a new wording in the library has to be
// copied here.
constexpr const char *kMsgHls = "HLS manifest detected; not parsed as playlist items";
constexpr const char *kMsgUnknown = "unknown playlist format";
constexpr const char *kMsgHeader = "Not a valid M3U file. Missing header.";

void check_refusal(const ParseCall &c, const char *error, int32_t detected) {
    // A refusal leaves no items, but it is not a cleared result: the detected format says why the
    // text was refused, and warnings from the decode may remain.
    CHECK(vokra_item_count() == 0, "refused with %d items", vokra_item_count());
    if (std::strcmp(error, kMsgHls) == 0) {
        CHECK(detected == VOKRA_FORMAT_M3U8_HLS, "HLS refusal with format %d", detected);
        // An HLS manifest is also refused when the caller asked for plain M3U. For the streaming
        // list and CUE formats this message must not appear, as no HLS refusal belongs to them.
        CHECK(c.format == VOKRA_FORMAT_AUTO || c.format == VOKRA_FORMAT_M3U || c.format == VOKRA_FORMAT_M3U8_HLS,
              "HLS refusal for format %d", c.format);
    } else if (std::strcmp(error, kMsgUnknown) == 0) {
        // With detection the answer is UNKNOWN. A number that names no format is reported back as
        // it was given, so a call with format 9 must show 9 as detected.
        int32_t want = c.format == VOKRA_FORMAT_AUTO ? VOKRA_FORMAT_UNKNOWN : c.format;
        CHECK(detected == want, "unknown format: detected %d for %d", detected, c.format);
        CHECK(c.format == VOKRA_FORMAT_AUTO || c.format < -1 || c.format > 3, "format %d refused as unknown",
              c.format);
    } else {
        CHECK(std::strcmp(error, kMsgHeader) == 0, "status 3 with message %s", show(error).c_str());
        // Only a call that names M3U outright can end with this message; a text under detection is
        // never refused for a missing header.
        CHECK(c.format == VOKRA_FORMAT_M3U && detected == VOKRA_FORMAT_M3U,
              "missing header for format %d, detected %d", c.format, detected);
    }
}

void check_parse_status(const ParseCall &c, int32_t status) {
    const char *error = vokra_last_error();
    int32_t detected = vokra_detected_format();
    int32_t warnings = vokra_warning_count();
    // Null is an argument error only with a length other than 0. Null with length 0 goes on to the
    // rules below like any empty text.
    if (c.text == nullptr && c.length != 0) {
        CHECK(status == VOKRA_ERR_ARG && std::strcmp(error, "null text") == 0, "null text: status %d", status);
        CHECK(vokra_item_count() == 0 && warnings == 0 && detected == 0, "null text left a result");
        return;
    }
    // Nothing here runs out of memory, and no other status exists.
    CHECK(status == VOKRA_OK || status == VOKRA_ERR_DECODE || status == VOKRA_ERR_FORMAT,
          "status %d for format %d", status, c.format);
    // Worked out from the input alone, without asking the library, so the warning and the bytes
    // that cause it are checked against each other.
    bool fallback = takes_fallback(c);
    CHECK(warnings >= (fallback ? 1 : 0), "fallback decode without its warning");
    // One encoding warning first; two when "auto" has no detector.
    int32_t lead = fallback ? 1 : 0;
    // When detection is asked for but not built in, the list begins with that notice and the
    // warning of the chain follows, so the first two entries are about the encoding.
    if (fallback && warnings > 1 && std::strcmp(vokra_warning(0), kNoDetector) == 0) lead = 2;
    for (int32_t i = 0; i < warnings; ++i) {
        bool encoding = starts(vokra_warning(i), "encoding: ");
        CHECK(encoding == (i < lead), "warning %d %s: encoding warnings only first, after a fallback", i,
              show(vokra_warning(i)).c_str());
    }
    if (status == VOKRA_ERR_DECODE) {
        // Besides allowing only converting routes, this makes sure that without a mark the
        // encoding is not null. decode_failure, called in the next check, depends on it.
        CHECK(unicode_mark(c) || !(names_utf8(c.encoding) || names_auto(c.encoding)),
              "decode failure without a converting route");
        CHECK(decode_failure(c) == error, "decode failure message %s", show(error).c_str());
        // A failed decode leaves an empty result, with the format back at 0, the value it also has
        // after a clear. Even warnings are gone, so nothing of an earlier parse shows through.
        CHECK(vokra_item_count() == 0 && warnings == 0 && detected == 0, "decode failure left a result");
        return;
    }
    if (status == VOKRA_ERR_FORMAT) {
        check_refusal(c, error, detected);
        return;
    }
    CHECK(error[0] == '\0', "success with last_error %s", show(error).c_str());
    CHECK(detected == VOKRA_FORMAT_M3U || detected == VOKRA_FORMAT_STREAMING_LIST || detected == VOKRA_FORMAT_CUE,
          "success with format %d", detected);
    // Naming a format turns detection off, so a successful parse must report just that format.
    CHECK(c.format == VOKRA_FORMAT_AUTO || c.format == detected, "format %d parsed as %d", c.format, detected);
}

// With detection and no converting name, vokra_detect must name the format
// the parse chose. It does not clear: the items stay, and a fallback decode
// adds its warning once more.
void check_detect_agrees(const ParseCall &c, int32_t status) {
    // vokra_detect takes no encoding, so its answer can be compared only with a parse that used
    // detection on the UTF-8 route. "auto" is left out because its own detection may decode the
    // bytes in another way.
    if (c.format != VOKRA_FORMAT_AUTO || !names_utf8(c.encoding) || c.text == nullptr) return;
    int32_t detected = vokra_detected_format();
    int32_t items = vokra_item_count();
    int32_t warnings = vokra_warning_count();
    int32_t answer = vokra_detect(reinterpret_cast<const char *>(c.text), c.length);
    if (status == VOKRA_ERR_DECODE) {
        CHECK(answer == VOKRA_FORMAT_UNKNOWN, "detect after a decode failure: %d", answer);
    } else {
        // Holds for refused parses too: a manifest must be detected as HLS and a text without a
        // known format as UNKNOWN, the same values the refusal left behind.
        CHECK(answer == detected, "detect says %d, the parse chose %d", answer, detected);
    }
    CHECK(vokra_detected_format() == detected && vokra_item_count() == items, "detect changed the result");
    int32_t added = vokra_warning_count() - warnings;
    // A full list of 512 warnings takes no more, so the fallback warning is then lost and the
    // count stays as it was.
    CHECK(added == ((takes_fallback(c) && warnings < 512) ? 1 : 0), "detect added %d warnings", added);
}

// The face stands for a set of entry points, by default those of the process-wide result. The
// targets pass the face of a parser object to run the same choice on it.
int32_t call_parse(const Choice &choice, const uint8_t *text, size_t length, const Face &face = Face::process_wide()) {
    const char *t = reinterpret_cast<const char *>(text);
    if (choice.plain) return face.parse(t, length, choice.format);
    return face.parse_enc(t, length, choice.format, choice.encoding);
}

void check_stream(const Choice &choice, const uint8_t *text, size_t length);

// Parses with the choice, checks everything (the same bytes pushed through
// a stream too), and returns the status.
int32_t parse_and_check(const Choice &choice, const uint8_t *text, size_t length) {
    if (choice.null_text) text = nullptr;
    int32_t status = call_parse(choice, text, length);
    ParseCall call{text, length, choice.format, choice.encoding};
    check_parse_status(call, status);
    check_record();
    check_richer(status);
    check_detect_agrees(call, status);
    check_record();
    check_stream(choice, text, length);
    return status;
}

// ---------------------------------------------------------------------------
// Snapshots: the whole record as the queries show it
// ---------------------------------------------------------------------------

// The record of `face` as its queries show it; a query breaking its own
// limits is a broken rule.
Record snapshot(const Face &face = Face::process_wide()) {
    vokra_test::Problems p;
    Record r = vokra_test::take_record(face, p);
    CHECK(p.empty(), "record: %s", p.text());
    return r;
}

// Pointers to the item texts: they stay valid (and in place) until a clear.
std::vector<const char *> item_pointers(const Face &face = Face::process_wide()) {
    // Collects addresses, not contents. Comparing two of these lists shows whether a text has
    // moved in memory, which a host holding such a pointer would notice although the record reads
    // the same.
    std::vector<const char *> out;
    for (int32_t i = 0; i < face.item_count(); ++i) {
        out.push_back(face.item_location(i));
        out.push_back(face.item_title(i));
    }
    return out;
}

// ---------------------------------------------------------------------------
// vokra_detect on top of a result
// ---------------------------------------------------------------------------

void detect_and_check(const uint8_t *bytes, size_t length, bool null_bytes) {
    Record record = snapshot();
    // A reference into the record above, not a copy, so the record has to live until the last
    // comparison with it.
    const std::vector<vokra_test::Text> &before = record.warnings;
    std::vector<const char *> pointers = item_pointers();
    std::string error = vokra_last_error();
    const char *text = null_bytes ? nullptr : reinterpret_cast<const char *>(bytes);
    int32_t answer = vokra_detect(text, length);
    // Detection never answers AUTO; a text it cannot place is UNKNOWN.
    CHECK(answer >= VOKRA_FORMAT_M3U && answer <= VOKRA_FORMAT_UNKNOWN, "detect answered %d", answer);
    Record now = snapshot();
    CHECK(vokra_test::same_core(now, record) && item_pointers() == pointers, "detect changed the items or the sheet");
    const std::vector<vokra_test::Text> &after = now.warnings;
    // Describes the detection as a parse without an encoding name, so that the same fallback and
    // decode rules can be applied to it.
    ParseCall call{reinterpret_cast<const uint8_t *>(text), length, VOKRA_FORMAT_AUTO, nullptr};
    bool fallback = takes_fallback(call);
    // With 3 warnings before and a text that needs the fallback, 4 are expected; with 512 before,
    // 512 remain.
    size_t want = before.size() + ((fallback && before.size() < 512) ? 1 : 0);
    CHECK(after.size() == want, "detect: %zu warnings, expected %zu", after.size(), want);
    CHECK(std::equal(before.begin(), before.end(), after.begin()), "detect changed earlier warnings");
    if (after.size() > before.size())
        CHECK(after.back() && is_encoding_warning(after.back()->c_str()), "detect: odd warning");
    std::string error_now = vokra_last_error();
    // The last error may change only when a marked text fails to decode. If the earlier error had
    // the same wording no change can be seen, and the other branch accepts that.
    if (text != nullptr && unicode_mark(call) && answer == VOKRA_FORMAT_UNKNOWN && error_now != error) {
        CHECK(error_now == decode_failure(call), "detect: last error %s", show(error_now.c_str()).c_str());
    } else {
        CHECK(error_now == error, "detect changed last_error to %s", show(error_now.c_str()).c_str());
    }
    check_record();
    // The same bytes parsed with detection choose the same format.
    if (text == nullptr) {
        CHECK(answer == VOKRA_FORMAT_UNKNOWN, "detect(null) answered %d", answer);
        return;
    }
    // This parse replaces the earlier result, so it comes after the comparisons that need the old
    // items and warnings.
    int32_t status = vokra_parse(text, length, VOKRA_FORMAT_AUTO);
    if (status == VOKRA_ERR_DECODE) {
        CHECK(answer == VOKRA_FORMAT_UNKNOWN, "detect %d, parse failed to decode", answer);
    } else {
        CHECK(vokra_detected_format() == answer, "detect %d, parse chose %d", answer, vokra_detected_format());
    }
    check_parse_status(call, status);
    check_record();
}

// ---------------------------------------------------------------------------
// File entry points
// ---------------------------------------------------------------------------

// One temporary file per process, rewritten for every input.
const char *temp_path() {
    static std::string path;
    if (path.empty()) {
        const char *dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/vokra-fuzz-XXXXXX";
        // mkstemp writes the chosen name into its argument, so it needs a writable buffer with a
        // NUL at the end, which a vector gives.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemp(name.data());
        CHECK(fd >= 0, "cannot make a temporary file");
        // Only the name is needed, and the empty file keeps it taken. write_temp opens the file
        // again for each input.
        close(fd);
        path = name.data();
        // The lambda needs no capture because path is static. The handler is registered after path
        // was made and so runs before its destructor. It does not run on abort, so a broken rule
        // leaves the last file in place.
        std::atexit([] { unlink(path.c_str()); });
    }
    return path.c_str();
}

void write_temp(const uint8_t *data, size_t size) {
    // Opening with "wb" empties the file first, so a short input is not followed by the end of a
    // longer one before it.
    std::FILE *f = std::fopen(temp_path(), "wb");
    CHECK(f != nullptr, "cannot open the temporary file");
    // The size is tested first because an empty input may come with a null pointer, which must not
    // reach fwrite. Closing the file then flushes it, before the library opens it by name.
    CHECK(size == 0 || std::fwrite(data, 1, size, f) == size, "cannot write the temporary file");
    std::fclose(f);
}

int32_t call_file(const Choice &choice, const char *path) {
    // The file entry points take no format, so choice.format is ignored here and callers describe
    // the call as AUTO. null_text plays no part either.
    return choice.plain ? vokra_parse_file(path) : vokra_parse_file_enc(path, choice.encoding);
}

// A file parse that fails before the file's bytes are read leaves the
// result, and even the JSON text, as it was; only last_error changes.
void check_failing_paths(const Choice &choice) {
    // The last error is taken out of both sides before they are compared, as it is the one thing
    // these calls may change. The result of the caller's last parse serves as the state to be
    // kept.
    Record before = without_error(snapshot());
    int32_t status = call_file(choice, nullptr);
    CHECK(status == VOKRA_ERR_ARG && std::strcmp(vokra_last_error(), "null path") == 0, "null path: %d", status);
    CHECK(without_error(snapshot()) == before, "null path changed the result");
    // The name goes through a directory that does not exist, so the open is bound to fail. It is
    // built on the process's own temporary name to keep it from meeting a real file.
    std::string missing = std::string(temp_path()) + ".missing/none";
    status = call_file(choice, missing.c_str());
    CHECK(status == VOKRA_ERR_IO && starts(vokra_last_error(), "io: "), "missing file: %d %s", status,
          vokra_last_error());
    CHECK(without_error(snapshot()) == before, "missing file changed the result");
    // A directory opens but cannot be read.
    status = call_file(choice, "/");
    CHECK(status == VOKRA_ERR_IO && starts(vokra_last_error(), "io: "), "directory: %d %s", status,
          vokra_last_error());
    CHECK(without_error(snapshot()) == before, "directory changed the result");
    check_record();
}

// ---------------------------------------------------------------------------
// Push parsing against the whole-text parse
// ---------------------------------------------------------------------------

// Both windows of a stream begin at 64 KiB: an input shorter than that is
// parsed exactly as a whole text.
constexpr size_t kStreamWindow = 65536;

// Chunk sizes from a seed taken from the input (xorshift).
struct Rng {
    uint64_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 32);
    }
};

uint64_t seed_of(const uint8_t *t, size_t n) {
    uint64_t h = 1469598103934665603ull ^ n;
    for (size_t i = 0; i < n && i < 512; ++i) h = (h ^ t[i]) * 1099511628211ull;
    return h | 1;
}

// The ways a text is cut into chunks.
enum class Cut : uint8_t {
    kWhole,     // one feed
    kBytes,     // one byte at a time
    kRandom,    // random sizes of 1 to 64 bytes
    kLarge,     // random sizes up to 96 KiB
    kInside,    // after each CR, lead byte, NUL and byte before a NUL, and in mid-line
    kWindow,    // 64 KiB, then 64 KiB - 1 and 1, then the rest at once
};
constexpr Cut kCuts[] = {Cut::kWhole, Cut::kBytes, Cut::kRandom, Cut::kLarge, Cut::kInside, Cut::kWindow};

const char *cut_name(Cut c) {
    static const char *const kNames[] = {"whole", "bytes", "random", "large", "inside", "window"};
    return kNames[static_cast<size_t>(c)];
}

// Where a cut ends each chunk: ascending offsets in (0, n), n last.
std::vector<size_t> cut_points(Cut cut, const uint8_t *t, size_t n, uint64_t seed) {
    std::vector<size_t> at;
    Rng rng{seed};
    switch (cut) {
        case Cut::kWhole: break;
        case Cut::kBytes:
            for (size_t i = 1; i < n; ++i) at.push_back(i);
            break;
        case Cut::kRandom:
        case Cut::kLarge: {
            uint32_t most = cut == Cut::kRandom ? 64 : 98304;
            for (size_t i = 1 + rng.next() % most; i < n; i += 1 + rng.next() % most) at.push_back(i);
            break;
        }
        case Cut::kInside: {
            size_t line = 0;
            for (size_t i = 0; i + 1 < n; ++i) {
                uint8_t c = t[i];
                bool end = c == '\n' || c == '\r';
                if (end && (i + line) / 2 > line && (at.empty() || at.back() < (i + line) / 2))
                    at.push_back((i + line) / 2);
                if (c == '\r' || c >= 0xC0 || c == 0 || t[i + 1] == 0) {
                    if (at.empty() || at.back() < i + 1) at.push_back(i + 1);
                }
                if (end) line = i + 1;
            }
            break;
        }
        case Cut::kWindow:
            for (size_t i : {kStreamWindow, 2 * kStreamWindow - 1, 2 * kStreamWindow})
                if (i < n) at.push_back(i);
            break;
    }
    at.push_back(n);
    return at;
}

struct Shown {
    std::string location, title;
    bool operator==(const Shown &) const = default;
};

void take_items(vokra_parser *p, std::vector<Shown> &out) {
    for (int32_t i = 0; i < vokra_parser_item_count(p); ++i)
        out.push_back(Shown{vokra_parser_item_location(p, i), vokra_parser_item_title(p, i)});
}

const char *stream_encoding(const Choice &c) { return c.plain ? nullptr : c.encoding; }

// Feeds the text in the chunks of `cut`, releasing after every feed when
// `seen` is given (the released items go there), and finishes. Every feed
// and the finish keep the rules of a stream: a failure stays, the counters
// follow the bytes and the items.
int32_t run_stream(vokra_parser *p, const Choice &choice, const uint8_t *t, size_t n, Cut cut,
                   std::vector<Shown> *seen) {
    int32_t status = vokra_parser_stream_begin(p, choice.format, stream_encoding(choice));
    CHECK(status == VOKRA_OK, "stream_begin %d for format %d", status, choice.format);
    CHECK(vokra_parser_item_count(p) == 0 && vokra_parser_stream_bytes(p) == 0 && vokra_parser_stream_items(p) == 0,
          "stream_begin left a result");
    size_t from = 0;
    int32_t failed = VOKRA_OK;
    int64_t released = 0;
    size_t taken = 0;  // a failed stream takes no more bytes
    for (size_t to : cut_points(cut, t, n, seed_of(t, n))) {
        status = vokra_parser_stream_feed(p, reinterpret_cast<const char *>(t) + from, to - from);
        if (failed != VOKRA_OK) CHECK(status == failed, "%s: feed %d after failure %d", cut_name(cut), status, failed);
        else taken = to;
        CHECK(status == VOKRA_OK || status == VOKRA_ERR_DECODE || status == VOKRA_ERR_FORMAT,
              "%s: feed status %d", cut_name(cut), status);
        failed = status;
        from = to;
        CHECK(vokra_parser_stream_bytes(p) == static_cast<int64_t>(taken), "%s: stream_bytes %" PRId64 " after %zu",
              cut_name(cut), vokra_parser_stream_bytes(p), taken);
        int32_t ready = vokra_parser_item_count(p);
        CHECK(vokra_parser_stream_items(p) == released + ready && vokra_parser_stream_released(p) == released,
              "%s: stream counters", cut_name(cut));
        if (seen == nullptr) continue;
        take_items(p, *seen);
        int32_t gone = vokra_parser_stream_release(p);
        CHECK(gone == ready && vokra_parser_item_count(p) == 0, "%s: released %d of %d", cut_name(cut), gone, ready);
        released += gone;
    }
    status = vokra_parser_stream_finish(p);
    if (failed != VOKRA_OK) CHECK(status == failed, "%s: finish %d after failure %d", cut_name(cut), status, failed);
    CHECK(vokra_parser_stream_items(p) == released + vokra_parser_item_count(p), "%s: items after finish",
          cut_name(cut));
    if (seen != nullptr) take_items(p, *seen);
    return status;
}

bool starts_text(const vokra_test::Text &w, const char *prefix) { return w && starts(w->c_str(), prefix); }

constexpr const char *kNotEncoding = "encoding: line is not ";

// The encoding decisions: the leading "encoding: " warnings.
std::vector<vokra_test::Text> encoding_lead(const Record &r) {
    std::vector<vokra_test::Text> out;
    for (const vokra_test::Text &w : r.warnings) {
        if (!starts_text(w, "encoding: ") || starts_text(w, kNotEncoding)) break;
        out.push_back(w);
    }
    return out;
}

bool has_contradiction(const Record &r) {
    return std::any_of(r.warnings.begin(), r.warnings.end(), [](const auto &w) { return starts_text(w, kNotEncoding); });
}

// Whether the stream took the whole text's decisions: always below the
// window; above it, when the encoding decisions read the same and no line
// contradicted them (with no warning dropped, which could hide one). A
// whole text that failed to decode where the window decoded was decided
// otherwise, even when the stream stopped (at a refused format) before
// the line that would have warned.
bool decisions_agree(size_t n, int32_t stream_status, const Record &stream, int32_t whole_status,
                     const Record &whole) {
    if (n < kStreamWindow) return true;
    if (whole_status == VOKRA_ERR_DECODE && stream_status != VOKRA_ERR_DECODE) return false;
    if (stream.warnings_dropped != 0 || whole.warnings_dropped != 0) return false;
    return !has_contradiction(stream) && encoding_lead(stream) == encoding_lead(whole);
}

// The text pushed through a stream in every cut equals its whole-text
// parse wherever the window decisions agree; a stream released after every
// feed shows the same items in the same order; a parse during a stream ends
// it.
void check_stream(const Choice &choice, const uint8_t *text, size_t length) {
    vokra_test::Parser o;
    CHECK(o.get() != nullptr, "vokra_parser_new failed");
    vokra_parser *p = o.get();
    if (choice.null_text) return;
    if (choice.format < VOKRA_FORMAT_AUTO || choice.format > VOKRA_FORMAT_CUE) {
        int32_t status = vokra_parser_stream_begin(p, choice.format, stream_encoding(choice));
        // The code is refused at once, before any byte is decoded (a parse
        // may fail to decode first).
        CHECK(status == VOKRA_ERR_FORMAT && std::strcmp(vokra_parser_last_error(p), kMsgUnknown) == 0,
              "stream_begin %d for format %d", status, choice.format);
        CHECK(vokra_parser_stream_feed(p, "x", 1) == VOKRA_ERR_ARG &&
                  std::strcmp(vokra_parser_last_error(p), "no stream") == 0,
              "a refused stream takes bytes");
        return;
    }
    int32_t want = call_parse(choice, text, length, o.face());
    Record whole = snapshot(o.face());
    std::vector<Shown> whole_items;
    take_items(p, whole_items);
    for (Cut cut : kCuts) {
        int32_t status = run_stream(p, choice, text, length, cut, nullptr);
        Record got = snapshot(o.face());
        CHECK(vokra_parser_stream_feed(p, "x", 1) == VOKRA_ERR_ARG && vokra_parser_stream_finish(p) == VOKRA_ERR_ARG,
              "a finished stream takes more");
        if (!decisions_agree(length, status, got, want, whole)) continue;
        CHECK(status == want, "stream (%s) status %d, whole parse %d", cut_name(cut), status, want);
        CHECK(got == whole, "stream (%s) differs from the whole parse:\n%s", cut_name(cut),
              vokra_test::difference(got, whole).c_str());
    }
    std::vector<Shown> seen;
    int32_t status = run_stream(p, choice, text, length, Cut::kRandom, &seen);
    Record got = snapshot(o.face());
    if (decisions_agree(length, status, got, want, whole)) {
        CHECK(status == want, "released stream status %d, whole parse %d", status, want);
        CHECK(seen == whole_items, "released stream: %zu items, whole parse %zu", seen.size(), whole_items.size());
        CHECK(got.tracks == whole.tracks && got.meta == whole.meta, "released stream: the sheet differs");
    }
    // A parse during a stream ends it.
    CHECK(vokra_parser_stream_begin(p, choice.format, stream_encoding(choice)) == VOKRA_OK, "stream_begin");
    (void)vokra_parser_stream_feed(p, reinterpret_cast<const char *>(text), length / 2);
    int64_t fed = vokra_parser_stream_bytes(p);
    CHECK(vokra_parser_stream_feed(p, nullptr, 1) == VOKRA_ERR_ARG && vokra_parser_stream_bytes(p) == fed &&
              std::strcmp(vokra_parser_last_error(p), "null text") == 0,
          "a feed of null bytes with a length was taken");
    status = call_parse(choice, text, length, o.face());
    CHECK(status == want && snapshot(o.face()) == whole, "a parse during a stream differs from a parse");
    CHECK(vokra_parser_stream_feed(p, "x", 1) == VOKRA_ERR_ARG && vokra_parser_stream_bytes(p) == 0,
          "a parse left the stream open");
}

// How the "stream" target lengthens its text past the windows.
enum class Pad : uint8_t { kNone, kRepeat, kAfterFirstLine, kAtEnd };

// The line end in the text's code unit, by its mark or its encoding name.
std::string line_end_unit(const Choice &choice, const std::vector<uint8_t> &t) {
    auto begins = [&t](const char *m, size_t k) { return t.size() >= k && std::memcmp(t.data(), m, k) == 0; };
    if (begins("\xFF\xFE\x00\x00", 4)) return std::string("\n\0\0\0", 4);
    if (begins("\x00\x00\xFE\xFF", 4)) return std::string("\0\0\0\n", 4);
    if (begins("\xFF\xFE", 2)) return std::string("\n\0", 2);
    if (begins("\xFE\xFF", 2)) return std::string("\0\n", 2);
    const char *e = choice.plain ? nullptr : choice.encoding;
    if (e != nullptr && (ieq(e, "utf-16le") || ieq(e, "utf16le"))) return std::string("\n\0", 2);
    if (e != nullptr && (ieq(e, "utf-16be") || ieq(e, "utf16be"))) return std::string("\0\n", 2);
    if (e != nullptr && ieq(e, "utf-32le")) return std::string("\n\0\0\0", 4);
    if (e != nullptr && ieq(e, "utf-32be")) return std::string("\0\0\0\n", 4);
    return "\n";
}

// The text made at least `target` bytes long (when it has any).
std::vector<uint8_t> padded(const Choice &choice, const uint8_t *text, size_t length, Pad pad, size_t target) {
    std::vector<uint8_t> t(text, text + length);
    if (pad == Pad::kNone || (pad == Pad::kRepeat && length == 0)) return t;
    if (pad == Pad::kRepeat) {
        while (t.size() < target) t.insert(t.end(), text, text + length);
        return t;
    }
    std::string unit = line_end_unit(choice, t);
    size_t count = target > t.size() ? (target - t.size() + unit.size() - 1) / unit.size() : 0;
    std::string lines;
    for (size_t i = 0; i < count; ++i) lines += unit;
    size_t at = t.size();
    if (pad == Pad::kAfterFirstLine) {
        // Just past the first line end in whole units, else at the start.
        at = 0;
        for (size_t i = 0; i + unit.size() <= t.size(); i += unit.size())
            if (std::memcmp(t.data() + i, unit.data(), unit.size()) == 0) {
                at = i + unit.size();
                break;
            }
    }
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), lines.begin(), lines.end());
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// The targets
// ---------------------------------------------------------------------------

void target_parse(const uint8_t *data, size_t size) {
    // The first byte picks the format, the second the entry point and encoding, and the rest is
    // the text. Missing bytes count as 0, so an empty input is a plain parse of an empty text with
    // detection.
    uint8_t b0 = size > 0 ? data[0] : 0;
    uint8_t b1 = size > 1 ? data[1] : 0;
    size_t skip = size < 2 ? size : 2;
    parse_and_check(choose(b0, b1), data + skip, size - skip);
    // The library keeps its result between calls, so without this an input could pass or fail
    // because of the one before it.
    vokra_clear();
}

namespace {

// The layout of "detect" and "objects": format, encoding and where the rest
// is split, then the rest.
struct SplitInput {
    Choice choice;  // never a null text
    // Kept beside the choice because split_input takes null_text out of it: "detect" uses it to
    // ask for null bytes in the second text, and "objects" does not use it.
    bool high;      // the first byte is 0xF0 or above
    const uint8_t *x;
    size_t x_length;
    const uint8_t *y;
    size_t y_length;
};

SplitInput split_input(const uint8_t *data, size_t size) {
    uint8_t b0 = size > 0 ? data[0] : 0;
    uint8_t b1 = size > 1 ? data[1] : 0;
    uint8_t b2 = size > 2 ? data[2] : 0;
    size_t skip = size < 3 ? size : 3;
    size_t n = size - skip;
    // The third byte divides the rest in proportion, so a longer input keeps the same split. With
    // n = 100, byte 0 gives x nothing, 128 gives it 12800 / 255 = 50 bytes and 255 gives it
    // everything; y takes what is left.
    size_t first = n * b2 / 255;
    SplitInput in{choose(b0, b1), b0 >= 0xF0, data + skip, first, data + skip + first, n - first};
    in.choice.null_text = false;
    return in;
}

}  // namespace

void target_detect(const uint8_t *data, size_t size) {
    const SplitInput in = split_input(data, size);
    // The first text leaves a result, be it items, a refusal or an empty one. Detection of the
    // second text then runs on top of it, which is what detect_and_check needs to see whether
    // anything moves.
    parse_and_check(in.choice, in.x, in.x_length);
    // From 0xF0 up the first byte asks for detection of null bytes instead.
    detect_and_check(in.y, in.y_length, in.high);
    vokra_clear();
}

namespace {

// One step of a sequence: op, format, encoding, then the text.
void sequence_step(const uint8_t *step, size_t n) {
    uint8_t op = n > 0 ? step[0] : 0;
    uint8_t b0 = n > 1 ? step[1] : 0;
    uint8_t b1 = n > 2 ? step[2] : 0;
    size_t skip = n < 3 ? n : 3;
    const uint8_t *text = step + skip;
    size_t length = n - skip;
    // Two of the six values parse, so parses come up twice as often as other steps. Nothing is
    // reset between steps: each one meets the result, warnings and last error that the previous
    // one left.
    switch (op % 6) {
        case 0:
        case 1: parse_and_check(choose(b0, b1), text, length); break;
        case 2: detect_and_check(text, length, b0 >= 0xF0); break;
        case 3:
            vokra_clear();
            CHECK(vokra_item_count() == 0 && vokra_warning_count() == 0 && vokra_cue_track_count() == 0 &&
                      vokra_detected_format() == 0 && vokra_last_error()[0] == '\0',
                  "clear left a result");
            // Format 0 is also M3U, which is why a cleared result writes "m3u". The text is
            // compared whole, so a new member in the plain document has to be added here.
            CHECK(std::strcmp(vokra_result_json(), "{\"format\":\"m3u\",\"item_count\":0,"
                                                   "\"imdb_date_playlist\":false,\"items\":[]}") == 0,
                  "json after clear: %s", vokra_result_json());
            break;
        case 4: check_record(); break;
        default: {
            Choice choice = choose(b0, b1);
            // Writes the text of this step to the temporary file first. The format chosen by the
            // step has no effect, so the rules are applied with AUTO.
            write_temp(text, length);
            int32_t status = call_file(choice, temp_path());
            check_parse_status(ParseCall{text, length, VOKRA_FORMAT_AUTO, choice.encoding}, status);
            check_record();
            break;
        }
    }
}

}  // namespace

void target_sequence(const uint8_t *data, size_t size) {
    if (size == 0) return;
    // The input chooses its own separator, so a step cannot contain that byte. FF 00 00 00 41 FF
    // 04 gives two steps: a plain parse of "A", then a bare check of the record.
    uint8_t separator = data[0];
    const uint8_t *p = data + 1;
    const uint8_t *end = data + size;
    // The end itself is still a valid start, for one last empty step, so an input of the separator
    // alone runs a single parse of an empty text. The cap of 16 bounds the time one input can
    // take.
    for (int steps = 0; p <= end && steps < 16; ++steps) {
        const void *hit = std::memchr(p, separator, static_cast<size_t>(end - p));
        const uint8_t *stop = hit != nullptr ? static_cast<const uint8_t *>(hit) : end;
        sequence_step(p, static_cast<size_t>(stop - p));
        p = stop + 1;
    }
    vokra_clear();
}

void target_file(const uint8_t *data, size_t size) {
    uint8_t b0 = size > 0 ? data[0] : 0;
    size_t skip = size < 1 ? size : 1;
    const uint8_t *text = data + skip;
    size_t length = size - skip;
    Choice choice = choose(0, b0);
    write_temp(text, length);
    int32_t status = call_file(choice, temp_path());
    ParseCall call{text, length, VOKRA_FORMAT_AUTO, choice.encoding};
    check_parse_status(call, status);
    check_record();
    Record from_file = snapshot();
    // The file entry is the memory entry with detection on the file's bytes.
    int32_t again = vokra_parse_enc(reinterpret_cast<const char *>(text), length, VOKRA_FORMAT_AUTO, choice.encoding);
    CHECK(again == status, "file parse %d, memory parse %d", status, again);
    CHECK(snapshot() == from_file, "file parse and memory parse differ");
    // On an object, the file entry that takes a format is the memory entry
    // with that format.
    vokra_test::Parser o;
    CHECK(o.get() != nullptr, "vokra_parser_new failed");
    const int32_t format = kFormats[b0 % kFormatCount];
    int32_t as_file = vokra_parser_parse_file_as(o.get(), temp_path(), format, choice.encoding);
    Record object_file = snapshot(o.face());
    int32_t as_memory =
        vokra_parser_parse_enc(o.get(), reinterpret_cast<const char *>(text), length, format, choice.encoding);
    CHECK(as_file == as_memory, "object file parse %d, memory parse %d", as_file, as_memory);
    CHECK(snapshot(o.face()) == object_file, "object file parse and memory parse differ");
    check_failing_paths(choice);
    vokra_clear();
}

namespace {

// A parse on the process-wide face from a cleared result, checked by every
// rule: what a parse of these bytes on any object must show.
struct Serial {
    int32_t status;
    Record record;
};

Serial serial_parse(const Choice &choice, const uint8_t *text, size_t length) {
    // Starts from an empty result so that the record holds only what these bytes produce; a new
    // parser object is in the same state.
    vokra_clear();
    int32_t status = call_parse(choice, text, length);
    check_parse_status(ParseCall{text, length, choice.format, choice.encoding}, status);
    check_record();
    // The snapshot must be taken before the clear below, which drops the texts in the library. The
    // Serial outlives that clear and is compared later with the objects.
    Serial s{status, snapshot()};
    vokra_clear();
    return s;
}

void check_equals_serial(const Face &face, int32_t status, const Serial &want, const char *what) {
    // The status goes first, since a different status explains most other differences and makes a
    // shorter report than the two records.
    CHECK(status == want.status, "%s: status %d, serial parse %d", what, status, want.status);
    Record got = snapshot(face);
    CHECK(got == want.record, "%s differs from the serial parse:\n%s", what,
          vokra_test::difference(got, want.record).c_str());
}

// Parser options chosen by the bits of `bits`, on an object of their own:
// every option takes its values and refuses others; the parse keeps the
// rules any parse keeps; with every option at its default, or set back to
// it, the result is the serial one. "warnings" = "defects" alone changes
// the warnings only, and never adds one.
void check_options(const Choice &choice, const uint8_t *text, size_t length, uint8_t bits, const Serial &want) {
    struct Row {
        const char *name, *other, *fallback;
    };
    static const Row kRows[] = {
        {"title-comma", "first", "last"},
        {"headerless-m3u", "accept", "refuse"},
        {"streaming-schemes", "*", "http,https,rtsp"},
        {"cue-file", "index", "track"},
        {"detection", "lenient", "strict"},
        {"warnings", "defects", "all"},
    };
    vokra_test::Parser c;
    CHECK(c.get() != nullptr, "vokra_parser_new failed");
    CHECK(vokra_parser_set_option(c.get(), "no-such-option", "x") == VOKRA_ERR_ARG &&
              vokra_parser_set_option(c.get(), "title-comma", "sideways") == VOKRA_ERR_ARG,
          "a bad option was taken");
    for (size_t k = 0; k < 4; ++k)
        if ((bits >> k) & 1u)
            CHECK(vokra_parser_set_option(c.get(), kRows[k].name, kRows[k].other) == VOKRA_OK, "option %s refused",
                  kRows[k].name);
    if (bits & 0x10u) {  // streaming schemes named one by one
        CHECK(vokra_parser_set_option(c.get(), "streaming-schemes", "rtmp,udp,rtp,mitv") == VOKRA_OK,
              "a scheme list was refused");
    }
    if (bits & 0x20u) CHECK(vokra_parser_set_option(c.get(), "detection", "lenient") == VOKRA_OK, "lenient refused");
    if (bits & 0x40u) {  // the third title rule (after "first", when both bits are set)
        CHECK(vokra_parser_set_option(c.get(), "title-comma", "after-attributes") == VOKRA_OK,
              "after-attributes refused");
    }
    if (bits & 0x80u) CHECK(vokra_parser_set_option(c.get(), "warnings", "defects") == VOKRA_OK, "defects refused");
    int32_t status = call_parse(choice, text, length, c.face());
    CHECK(status == VOKRA_OK || status == VOKRA_ERR_DECODE || status == VOKRA_ERR_FORMAT ||
              status == VOKRA_ERR_ARG || status == VOKRA_ERR_NOMEM,
          "status %d with options", status);
    Record got = snapshot(c.face());  // the limits every record keeps
    if (bits == 0x80u) {
        CHECK(status == want.status && vokra_test::same_core(got, want.record),
              "\"warnings\" = \"defects\" changed the result:\n%s",
              vokra_test::difference(got, want.record, false).c_str());
        CHECK(static_cast<int64_t>(got.warnings.size()) + got.warnings_dropped <=
                  static_cast<int64_t>(want.record.warnings.size()) + want.record.warnings_dropped,
              "\"warnings\" = \"defects\" added warnings");
    }
    const char *ext = vokra_parser_result_json_ext(c.get());
    CHECK(ext != nullptr && (std::strcmp(ext, "{}") == 0 || yyjson_is_obj(JsonRoot(ext).root)),
          "extended json with options does not read back");
    if (bits == 0) {
        check_equals_serial(c.face(), status, want, "object with default options");
        return;
    }
    // Back to the defaults: the serial result again.
    for (const Row &row : kRows) CHECK(vokra_parser_set_option(c.get(), row.name, row.fallback) == VOKRA_OK, "default");
    status = call_parse(choice, text, length, c.face());
    check_equals_serial(c.face(), status, want, "object with options set back");
}

}  // namespace

void target_objects(const uint8_t *data, size_t size) {
    const SplitInput in = split_input(data, size);
    const Choice &choice = in.choice;
    // The expected results are made first, one after the other on the process-wide face. It is
    // cleared each time, so nothing of them is left when the objects start.
    const Serial want_x = serial_parse(choice, in.x, in.x_length), want_y = serial_parse(choice, in.y, in.y_length);
    vokra_test::Parser a, b;
    CHECK(a.get() != nullptr && b.get() != nullptr, "vokra_parser_new failed");
    // Each object's result is its own: a parse of the other one moves none
    // of its texts.
    int32_t status_a = call_parse(choice, in.x, in.x_length, a.face());
    // The addresses in object a are noted before object b parses. Comparing them afterwards, along
    // with the texts, shows that the two objects share no storage.
    std::vector<const char *> pointers_a = item_pointers(a.face());
    int32_t status_b = call_parse(choice, in.y, in.y_length, b.face());
    check_equals_serial(a.face(), status_a, want_x, "object a");
    CHECK(item_pointers(a.face()) == pointers_a, "a parse of object b moved texts of object a");
    check_equals_serial(b.face(), status_b, want_y, "object b");
    // Swapped, each on the buffers its last parse kept.
    status_b = call_parse(choice, in.x, in.x_length, b.face());
    status_a = call_parse(choice, in.y, in.y_length, a.face());
    check_equals_serial(b.face(), status_b, want_x, "object b, second parse");
    check_equals_serial(a.face(), status_a, want_y, "object a, second parse");
    // Detection on one object leaves the other alone.
    Record before_b = snapshot(b.face());
    int32_t answer = a.face().detect(reinterpret_cast<const char *>(in.x), in.x_length);
    CHECK(answer >= VOKRA_FORMAT_M3U && answer <= VOKRA_FORMAT_UNKNOWN, "object detect answered %d", answer);
    CHECK(snapshot(b.face()) == before_b, "detect on object a changed object b");
    a.face().clear();
    // The record of a cleared object must equal that of one just made, so a host can reuse an
    // object instead of freeing it. The new object is a temporary and lasts until its snapshot has
    // been taken.
    CHECK(snapshot(a.face()) == snapshot(vokra_test::Parser().face()), "a cleared object is not a new one");
    // The option bits come from the last byte of the input, which also stays part of the text. The
    // three leading bytes keep their meaning that way.
    check_options(choice, in.x, in.x_length, size > 0 ? data[size - 1] : 0, want_x);
}

void target_stream(const uint8_t *data, size_t size) {
    uint8_t b0 = size > 0 ? data[0] : 0;
    uint8_t b1 = size > 1 ? data[1] : 0;
    uint8_t b2 = size > 2 ? data[2] : 0;
    size_t skip = size < 3 ? size : 3;
    Choice choice = choose(b0, b1);
    choice.null_text = false;
    // From just below the windows to a few KiB past them.
    size_t target = kStreamWindow - 512 + static_cast<size_t>(b2 >> 2) * 96;
    std::vector<uint8_t> text = padded(choice, data + skip, size - skip, static_cast<Pad>(b2 & 3), target);
    check_stream(choice, text.data(), text.size());
}

std::vector<uint8_t> wrap_playlist(const char *target, const std::vector<uint8_t> &playlist) {
    std::vector<uint8_t> out;
    // The head of the playlist, as much as the fuzz scripts keep (their
    // -max_len, and a quarter of it for each step of a sequence).
    auto add = [&out, &playlist](std::initializer_list<uint8_t> head, size_t keep) {
        out.insert(out.end(), head);
        size_t n = playlist.size() < keep ? playlist.size() : keep;
        out.insert(out.end(), playlist.begin(), playlist.begin() + static_cast<std::ptrdiff_t>(n));
    };
    constexpr size_t kKeep = 16384;
    if (std::strcmp(target, "parse") == 0) {
        add({0, 0}, kKeep);
    } else if (std::strcmp(target, "detect") == 0) {
        add({0, 0, 0}, kKeep);
    } else if (std::strcmp(target, "sequence") == 0) {
        add({0xFF, 0, 0, 0}, kKeep / 4);
        add({0xFF, 4}, 0);
        add({0xFF, 2, 0, 0}, kKeep / 4);
        add({0xFF, 5, 0, 0}, kKeep / 4);
    } else if (std::strcmp(target, "file") == 0) {
        add({0}, kKeep);
    } else if (std::strcmp(target, "objects") == 0) {
        add({0, 0, 0xFF}, kKeep);  // object a gets the whole playlist, object b nothing
    } else if (std::strcmp(target, "stream") == 0) {
        add({0, 0, 0x51}, kKeep);  // repeated to 66,944 bytes or more
    } else if (std::strcmp(target, "catchup") == 0) {
        // The items' own modes, a 200-byte buffer, 2024-02-29 23:30 UTC for
        // 90 minutes, the clock 150 minutes after the start, no shift.
        add({8, 200, 0, 0x78, 0x13, 0xE0, 0x65, 0, 0x18, 0x15, 0, 0x28, 0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
            kKeep);
    }
    return out;
}

Target target_named(const char *name) {
    if (std::strcmp(name, "parse") == 0) return target_parse;
    if (std::strcmp(name, "detect") == 0) return target_detect;
    if (std::strcmp(name, "sequence") == 0) return target_sequence;
    if (std::strcmp(name, "file") == 0) return target_file;
    if (std::strcmp(name, "objects") == 0) return target_objects;
    if (std::strcmp(name, "stream") == 0) return target_stream;
    if (std::strcmp(name, "catchup") == 0) return target_catchup;
    return nullptr;
}

}  // namespace vokra_fuzz
