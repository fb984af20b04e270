// The queries beyond the first release: header attributes, option lines,
// attribute values by slot, exact durations, streaming-list groups, warning
// lines, CUE numbers, gaps, REM lines and track lengths, the version, the
// extended JSON.
#include <gtest/gtest.h>
#include <yyjson.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "test_util.h"

using vokra_test::parse;
using vokra_test::str_or_null;

namespace {

// The unique_ptr calls this when it goes out of scope, so the parser is freed even when a failing
// ASSERT returns early from the test. A null pointer never reaches it.
struct ParserDeleter {
    void operator()(vokra_parser *p) const { vokra_parser_free(p); }
};
using Parser = std::unique_ptr<vokra_parser, ParserDeleter>;

Parser new_parser() { return Parser(vokra_parser_new()); }

// The text goes over as pointer and size, so a NUL byte inside it does not shorten it. The result
// stays in p and is read through the vokra_parser_ calls.
int32_t parse_with(vokra_parser *p, const std::string &text, int32_t format = VOKRA_FORMAT_AUTO) {
    return vokra_parser_parse(p, text.data(), text.size(), format);
}

// ---------------------------------------------------------------------------
// M3U
// ---------------------------------------------------------------------------

TEST(Richer, HeaderAttributes) {
    // Four words follow the tag, but junk has no equals sign and is not counted. The tvg-id on the
    // #EXTINF line is there to show that an item's attribute does not turn up among the header's.
    ASSERT_EQ(parse("#EXTM3U x-tvg-url=\"http://e/epg.xml\" tvg-shift=2 Url-Tvg=\"a b\" junk\n"
                    "#EXTINF:-1 tvg-id=\"x\",A\nhttp://a\n"),
              VOKRA_OK);
    ASSERT_EQ(vokra_m3u_header_attr_count(), 3);
    const char *keys[] = {"x-tvg-url", "tvg-shift", "Url-Tvg"};
    const char *values[] = {"http://e/epg.xml", "2", "a b"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(vokra_m3u_header_attr_key(i), keys[i]);
        EXPECT_STREQ(vokra_m3u_header_attr_value(i), values[i]);
    }
    // The lookup by name ignores case, while the slot query above gives the key back as it was
    // written.
    EXPECT_STREQ(vokra_m3u_header_attr("URL-TVG"), "a b");
    EXPECT_EQ(vokra_m3u_header_attr("tvg-id"), nullptr);  // an item's, not the header's
    EXPECT_EQ(vokra_m3u_header_attr(nullptr), nullptr);
    EXPECT_EQ(vokra_m3u_header_attr_key(3), nullptr);
    EXPECT_EQ(vokra_m3u_header_attr_value(-1), nullptr);
    // This second parse replaces the M3U result, so attributes left over from it would show up in
    // the count.
    ASSERT_EQ(parse("A,http://a\n"), VOKRA_OK);  // another format has none
    EXPECT_EQ(vokra_m3u_header_attr_count(), 0);
}

TEST(Richer, OptionLinesBelongToTheNextLocation) {
    ASSERT_EQ(parse("#EXTM3U\n"
                    "#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=UA\n#KODIPROP:inputstream=adaptive\nhttp://a\n"
                    "#EXTVLCOPT:http-referrer=http://r/\n#EXTINF:-1,B\n#EXTHTTP:{\"User-Agent\":\"x, y\"}\nhttp://b\n"
                    "http://c\n"),
              VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 3);
    struct Row {
        int32_t item;
        std::vector<std::pair<std::string, std::string>> options;
    };
    const Row rows[] = {
        {0, {{"EXTVLCOPT", "http-user-agent=UA"}, {"KODIPROP", "inputstream=adaptive"}}},
        {1, {{"EXTVLCOPT", "http-referrer=http://r/"}, {"EXTHTTP", "{\"User-Agent\":\"x, y\"}"}}},
        {2, {}},
    };
    for (const Row &row : rows) {
        ASSERT_EQ(vokra_item_option_count(row.item), static_cast<int32_t>(row.options.size())) << row.item;
        for (size_t k = 0; k < row.options.size(); ++k) {
            auto n = static_cast<int32_t>(k);
            EXPECT_EQ(str_or_null(vokra_item_option_tag(row.item, n)), row.options[k].first);
            EXPECT_EQ(str_or_null(vokra_item_option_value(row.item, n)), row.options[k].second);
        }
        // The slot just past the last one is null. For the third item that is slot 0.
        EXPECT_EQ(vokra_item_option_tag(row.item, static_cast<int32_t>(row.options.size())), nullptr);
    }
    // The lines still draw the warnings they always drew, with their lines.
    std::vector<std::string> want = {"m3u: ignored tag", "m3u: unknown tag", "m3u: ignored tag", "m3u: unknown tag",
                                     "m3u: bare path accepted"};
    EXPECT_EQ(vokra_test::warnings(), want);
    const int32_t lines[] = {3, 4, 6, 8, 10};
    for (int32_t w = 0; w < 5; ++w) EXPECT_EQ(vokra_warning_line(w), lines[w]) << w;
    // An index past the last warning gives -1, which keeps it apart from the 0 of a warning that
    // has no line.
    EXPECT_EQ(vokra_warning_line(5), -1);
    EXPECT_EQ(vokra_item_option_count(3), 0);
}

// Each item's attributes and option lines are its own, whichever items
// around it have none, and a group from #EXTGRP counts as one attribute.
TEST(Richer, AttributesAndOptionsStayWithTheirItems) {
    // The group takes the last slot although #EXTGRP stands first in the text: a, b, then
    // group-title. The attribute e= has an empty value and still counts. Items with and without
    // entries alternate so that a wrong start or count in one item would show up in its neighbour.
    ASSERT_EQ(parse("#EXTM3U\n"
                    "#EXTGRP:G\n#EXTINF:-1 a=\"1\" b=2,A\nhttp://a\n"
                    "#EXTINF:-1,B\n#EXTVLCOPT:x\nhttp://b\n"
                    "http://c\n"
                    "#EXTGRP:H\n#EXTINF:-1,D\n#KODIPROP:y\nhttp://d\n"
                    "#EXTINF:-1 e=,E\nhttp://e\n"),
              VOKRA_OK);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Row {
        Pairs attrs;
        Pairs options;
    };
    const Row rows[] = {
        {{{"a", "1"}, {"b", "2"}, {"group-title", "G"}}, {}},
        {{}, {{"EXTVLCOPT", "x"}}},
        {{}, {}},
        {{{"group-title", "H"}}, {{"KODIPROP", "y"}}},
        {{{"e", ""}}, {}},
    };
    ASSERT_EQ(vokra_item_count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        const Row &row = rows[i];
        Pairs attrs, options;
        for (int32_t k = 0; k < vokra_item_attr_count(i); ++k)
            attrs.emplace_back(str_or_null(vokra_item_attr_key(i, k)), str_or_null(vokra_item_attr_value(i, k)));
        for (int32_t k = 0; k < vokra_item_option_count(i); ++k)
            options.emplace_back(str_or_null(vokra_item_option_tag(i, k)), str_or_null(vokra_item_option_value(i, k)));
        EXPECT_EQ(attrs, row.attrs) << i;
        EXPECT_EQ(options, row.options) << i;
        // The lookup by key must agree with the slots. This holds for the whole table because no
        // item in it repeats a key, as the lookup stops at the first match.
        for (const auto &[key, value] : row.attrs) EXPECT_EQ(str_or_null(vokra_item_attr(i, key.c_str())), value) << i;
    }
    // The group G was used up by the first item and does not carry over to B, unlike a heading in
    // a streaming list.
    EXPECT_EQ(vokra_item_attr(1, "group-title"), nullptr);
}

TEST(Richer, AttributeValuesBySlotKeepRepeatedKeys) {
    // The two spellings of tvg-id are equal to the lookup by name but keep a slot each, so the
    // second value can be reached by slot alone. An empty quoted value reads as an empty string,
    // not as null.
    ASSERT_EQ(parse("#EXTM3U\n#EXTINF:-1 tvg-id=\"a\" TVG-ID=b empty=\"\",T\nhttp://a\n"), VOKRA_OK);
    ASSERT_EQ(vokra_item_attr_count(0), 3);
    EXPECT_STREQ(vokra_item_attr_value(0, 0), "a");
    EXPECT_STREQ(vokra_item_attr_value(0, 1), "b");
    EXPECT_STREQ(vokra_item_attr_value(0, 2), "");
    EXPECT_STREQ(vokra_item_attr(0, "tvg-id"), "a");  // the first match, as before
    EXPECT_EQ(vokra_item_attr_value(0, 3), nullptr);
    EXPECT_EQ(vokra_item_attr_value(1, 0), nullptr);
}

// Three readings of one number. The exact one keeps milliseconds and cuts further digits, so
// 0.1239 gives 123; a negative or missing number gives -1. The #EXTINF number is the whole part
// reduced to its low 32 bits, so 4294967297, which is 2^32 + 1, gives 1. The duration in ms comes
// from that reduced number and so loses the fraction: 10.5 gives 10000.
TEST(Richer, ExactDurationAndExtinfNumber) {
    struct Row {
        const char *number;
        int64_t exact;
        int32_t duration_ms;
        int32_t extinf;
    };
    // A reduced number whose thousandfold does not fit 32 bits is returned unmultiplied, as with
    // 1874919423, and a negative one gives -1. That is how 999999999999999 ends at -1: its low 32
    // bits read as -1530494977. Exact values too large for 64 bits stop at 9223372036854774000,
    // just under the int64_t maximum.
    const Row rows[] = {
        {"10.5", 10500, 10000, 10},      {"10", 10000, 10000, 10},   {"0.1239", 123, 0, 0},
        {"3.14159", 3141, 3000, 3},      {"-1", -1, -1, -1},         {"-0.5", -1, 0, 0},
        {"", -1, -1, -1},                {"7.", 7000, 7000, 7},      {"4294967297.25", 4294967297250, 1000, 1},
        {"99999999999999999999", 9223372036854774000, 1661992959, 1661992959},
        // Either side of the 15 digits that are read in one 64-bit pass.
        {"999999999999999", 999999999999999000, -1, -1530494977},
        {"9999999999999999", 9223372036854774000, 1874919423, 1874919423},
        {"123456789012345.5", 123456789012345500, -1, -2045911175},
        {"-999999999999999", -1, 1530494977, 1530494977},
    };
    for (const Row &row : rows) {
        std::string text = std::string("#EXTM3U\n#EXTINF:") + row.number + ",T\nhttp://a\n";
        ASSERT_EQ(parse(text), VOKRA_OK) << row.number;
        EXPECT_EQ(vokra_item_duration_exact_ms(0), row.exact) << row.number;
        EXPECT_EQ(vokra_item_duration_ms(0), row.duration_ms) << row.number;
        EXPECT_EQ(vokra_item_extinf_number(0), row.extinf) << row.number;
    }
    // Out of range both queries give 0, not the -1 that stands for an unknown duration of an
    // existing item.
    EXPECT_EQ(vokra_item_duration_exact_ms(1), 0);
    EXPECT_EQ(vokra_item_extinf_number(-1), 0);
}

// ---------------------------------------------------------------------------
// Streaming lists and warning lines
// ---------------------------------------------------------------------------

TEST(Richer, StreamingGroupsFromHeadings) {
    // A comes before any heading and has no group. The blank line before C does not end the group
    // News. Sport is written with blanks around it and comes back trimmed, and both markers,
    // #genre# and #GROUP#, make a heading.
    ASSERT_EQ(parse("A,http://a\r\nNews,#genre#\r\nB,http://b\r\n\r\nC,http://c\r\n Sport ,#GROUP#\r\nD,http://d\r\n"),
              VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 4);
    const char *groups[] = {nullptr, "News", "News", "Sport"};
    for (int32_t i = 0; i < 4; ++i) {
        // Both sides go through str_or_null, so the null of the first item can be compared in the
        // same way as the names.
        EXPECT_EQ(str_or_null(vokra_item_group(i)), str_or_null(groups[i])) << i;
        // The record keeps a heading where an M3U entry keeps its exact
        // duration: neither reads as the other.
        EXPECT_EQ(vokra_item_duration_exact_ms(i), -1) << i;
        EXPECT_EQ(vokra_item_duration_ms(i), -1) << i;
    }
    // The headings are dropped with their warning, as before.
    ASSERT_EQ(vokra_warning_count(), 2);
    EXPECT_EQ(vokra_warning_line(0), 2);
    EXPECT_EQ(vokra_warning_line(1), 6);
    EXPECT_EQ(vokra_item_group(4), nullptr);

    // The next parse of the same record is an M3U list: no group, its duration.
    ASSERT_EQ(parse("#EXTM3U\n#EXTINF:2.5,T\nhttp://a\n"), VOKRA_OK);
    EXPECT_EQ(vokra_item_group(0), nullptr);
    EXPECT_EQ(vokra_item_duration_exact_ms(0), 2500);
}

TEST(Richer, EncodingWarningsHaveNoLine) {
    // The byte E9 would have to be followed by continuation bytes in UTF-8, but a line break
    // follows, so the text is not valid UTF-8 and draws an encoding warning.
    ASSERT_EQ(parse("A,http://a/\xE9\n"), VOKRA_OK);
    ASSERT_GE(vokra_warning_count(), 1);
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(std::string(vokra_warning(0)).rfind("encoding: ", 0), 0u);
    EXPECT_EQ(vokra_warning_line(0), 0);
}

// ---------------------------------------------------------------------------
// CUE sheets
// ---------------------------------------------------------------------------

constexpr const char kSheet[] =
    "REM GENRE \"Progressive Rock\"\nREM DATE 1971\nREM COMMENT\nREM\nPERFORMER \"P\"\n"
    "FILE \"one.wav\" WAVE\n"
    "  TRACK 01 AUDIO\n    REM REPLAYGAIN_TRACK_GAIN -7.20 dB\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n    INDEX 00 03:00:00\n    INDEX 01 03:02:00\n    POSTGAP 00:01:30\n"
    "FILE \"two.wav\" WAVE\n"
    "  TRACK 7 AUDIO\n    REM COMPOSER x\n    REM composer y\n    INDEX 01 00:00:00\n"
    "  TRACK 08 AUDIO\n";

TEST(Richer, CueNumbersGapsRemAndLengths) {
    ASSERT_EQ(parse(kSheet, VOKRA_FORMAT_CUE), VOKRA_OK);
    ASSERT_EQ(vokra_cue_track_count(), 4);
    // Gaps and lengths are in frames, 75 to the second and 4500 to the minute. PREGAP 00:02:00 is
    // 150 frames and POSTGAP 00:01:30 is 75 + 30 = 105. The first length is 13650 frames, and
    // 13650 / 75 = 182 seconds, or 182000 ms. An absent gap or an unknown length is -1. The number
    // is the one written in the sheet, so the third track has 7.
    struct Row {
        int32_t number;
        int64_t pregap, postgap, length;
        int32_t length_ms;
        int32_t rems;
    };
    // Track 1's length runs to track 2's INDEX 01, so the INDEX 00 pregap
    // counts to track 1; track 2 is the last of its file, track 3 has no
    // INDEX 01 after it, track 4 none at all.
    const Row rows[] = {
        {1, 150, -1, 3 * 4500 + 150, 182000, 1},
        {2, -1, 105, -1, -1, 0},
        {7, -1, -1, -1, -1, 2},
        {8, -1, -1, -1, -1, 0},
    };
    for (int32_t t = 0; t < 4; ++t) {
        const Row &row = rows[t];
        EXPECT_EQ(vokra_cue_track_number(t), row.number) << t;
        EXPECT_EQ(vokra_cue_track_pregap_frames(t), row.pregap) << t;
        EXPECT_EQ(vokra_cue_track_postgap_frames(t), row.postgap) << t;
        EXPECT_EQ(vokra_cue_track_length_frames(t), row.length) << t;
        EXPECT_EQ(vokra_cue_track_length_ms(t), row.length_ms) << t;
        EXPECT_EQ(vokra_cue_track_rem_count(t), row.rems) << t;
    }
    ASSERT_EQ(vokra_cue_rem_count(), 3);  // a REM without value is kept, one without key is not
    EXPECT_STREQ(vokra_cue_rem_key(0), "GENRE");
    EXPECT_STREQ(vokra_cue_rem_value(0), "Progressive Rock");
    EXPECT_STREQ(vokra_cue_rem_key(1), "DATE");
    EXPECT_STREQ(vokra_cue_rem("date"), "1971");
    // A key without a value gives an empty string; a key that is not there gives null, as for
    // PERFORMER below, which is a line of its own in the sheet and not a REM.
    EXPECT_STREQ(vokra_cue_rem("COMMENT"), "");
    EXPECT_EQ(vokra_cue_rem("PERFORMER"), nullptr);
    EXPECT_STREQ(vokra_cue_track_rem_key(0, 0), "REPLAYGAIN_TRACK_GAIN");
    // An unquoted value runs to the end of the line, its inner blank included.
    EXPECT_STREQ(vokra_cue_track_rem_value(0, 0), "-7.20 dB");
    EXPECT_STREQ(vokra_cue_track_rem(2, "COMPOSER"), "x");  // the first match
    // The second composer line is hidden from the lookup by name, which ignores case and stops at
    // x, but it keeps its slot.
    EXPECT_STREQ(vokra_cue_track_rem_value(2, 1), "y");
    // Out of range.
    EXPECT_EQ(vokra_cue_track_number(4), -1);
    EXPECT_EQ(vokra_cue_track_pregap_frames(-1), -1);
    EXPECT_EQ(vokra_cue_track_length_frames(4), -1);
    EXPECT_EQ(vokra_cue_track_rem_count(-1), 0);
    EXPECT_EQ(vokra_cue_track_rem_key(-1, 0), nullptr);
    EXPECT_EQ(vokra_cue_track_rem(9, "COMPOSER"), nullptr);
    EXPECT_EQ(vokra_cue_rem_key(3), nullptr);
    // The REM warnings are kept, each with its line.
    EXPECT_EQ(std::string(vokra_warning(0)), "cue: REM GENRE \"Progressive Rock\"");
    EXPECT_EQ(vokra_warning_line(0), 1);
    EXPECT_EQ(std::string(vokra_warning(3)), "cue: REM ");
    EXPECT_EQ(vokra_warning_line(4), 8);
}

// The function reports what the linked library was built as, the macro what the header says; a
// mismatch of the two fails here.
TEST(Richer, VersionAtRunTime) { EXPECT_STREQ(vokra_version(), VOKRA_VERSION_STRING); }

// ---------------------------------------------------------------------------
// The extended JSON
// ---------------------------------------------------------------------------

struct Doc {
    // Owned by this struct and null when the text is not valid JSON. Values and strings got from
    // it point into it and must not outlive it. The read without flags works on its own copy, so a
    // later parse may replace the JSON text.
    yyjson_doc *doc;
    explicit Doc(const char *text) : doc(yyjson_read(text, std::strlen(text), 0)) {}
    ~Doc() { yyjson_doc_free(doc); }
    yyjson_val *root() const { return yyjson_doc_get_root(doc); }
};

// The path is a JSON Pointer, with array positions as numbers from 0. The result is null when
// nothing is found there.
yyjson_val *at(yyjson_val *v, const char *path) { return yyjson_ptr_get(v, path); }
// A missing member, a JSON null and a value that is not a string all give the marker, so an
// expected empty string is not met by a member that is absent.
std::string text_at(yyjson_val *v, const char *path) {
    const char *s = yyjson_get_str(at(v, path));
    return s != nullptr ? s : "<absent>";
}
// Gives 0 for a missing member or one that is not an integer. Expect a value other than 0 where
// the member's presence matters.
int64_t int_at(yyjson_val *v, const char *path) { return yyjson_get_sint(at(v, path)); }

TEST(Richer, ExtendedJsonCarriesEveryField) {
    ASSERT_EQ(parse("#EXTM3U url-tvg=\"e\"\n#EXTINF:2.5 k=1 K=2,T\n#EXTVLCOPT:o=1\nhttp://a\n#X\n"), VOKRA_OK);
    Doc d(vokra_result_json_ext());
    ASSERT_NE(d.doc, nullptr);
    yyjson_val *r = d.root();
    EXPECT_EQ(int_at(r, "/status"), VOKRA_OK);
    EXPECT_EQ(text_at(r, "/format"), "m3u");
    EXPECT_EQ(text_at(r, "/last_error"), "");
    EXPECT_EQ(text_at(r, "/header_attrs/0/value"), "e");
    EXPECT_EQ(int_at(r, "/items/0/duration_exact_ms"), 2500);
    EXPECT_EQ(int_at(r, "/items/0/extinf_number"), 2);
    EXPECT_EQ(text_at(r, "/items/0/attrs/1/key"), "K");  // repeated keys as array entries
    EXPECT_EQ(text_at(r, "/items/0/attrs/1/value"), "2");
    // Passes for a member that is present and holds null; a missing member gives a null pointer,
    // for which yyjson_is_null is false.
    EXPECT_TRUE(yyjson_is_null(at(r, "/items/0/group")));
    EXPECT_EQ(text_at(r, "/items/0/options/0/tag"), "EXTVLCOPT");
    EXPECT_EQ(text_at(r, "/warnings/1/text"), "m3u: unknown tag");
    EXPECT_EQ(int_at(r, "/warnings/1/line"), 5);

    // A refused parse still has a result to write out: its status, the format that was detected
    // and the message.
    ASSERT_EQ(parse("#EXTM3U\n#EXT-X-TARGETDURATION:10\n"), VOKRA_ERR_FORMAT);
    Doc refused(vokra_result_json_ext());
    EXPECT_EQ(int_at(refused.root(), "/status"), VOKRA_ERR_FORMAT);
    EXPECT_EQ(int_at(refused.root(), "/detected_format"), VOKRA_FORMAT_M3U8_HLS);
    EXPECT_EQ(text_at(refused.root(), "/last_error"), "HLS manifest detected; not parsed as playlist items");

    ASSERT_EQ(parse(kSheet, VOKRA_FORMAT_CUE), VOKRA_OK);
    Doc cue(vokra_result_json_ext());
    EXPECT_EQ(text_at(cue.root(), "/cue/rems/0/key"), "GENRE");
    EXPECT_EQ(int_at(cue.root(), "/cue/tracks/0/length_frames"), 3 * 4500 + 150);
    EXPECT_EQ(int_at(cue.root(), "/cue/tracks/2/number"), 7);
    // Both positions count from 0: this is INDEX 01 of track 2, which follows its INDEX 00. The
    // time 03:02:00 is 182 seconds.
    EXPECT_EQ(int_at(cue.root(), "/cue/tracks/1/indices/1/ms"), 182000);
    EXPECT_TRUE(yyjson_is_null(at(cue.root(), "/cue/tracks/0/title")));
}

// No object anywhere in the extended JSON repeats a member name.
bool names_unique(yyjson_val *v) {
    // Walks the tree depth first and stops at the first repeated name. It relies on yyjson keeping
    // repeated members when it reads; a reader that merged them would leave nothing to find.
    if (yyjson_is_arr(v)) {
        size_t i, n;
        yyjson_val *e;
        yyjson_arr_foreach(v, i, n, e) if (!names_unique(e)) return false;
    } else if (yyjson_is_obj(v)) {
        std::vector<std::string> seen;
        size_t i, n;
        yyjson_val *k, *e;
        yyjson_obj_foreach(v, i, n, k, e) {
            std::string name = yyjson_get_str(k);
            // Names are compared byte by byte and within one object, so the same name in a nested
            // or neighbouring object is allowed. The list starts empty for each object.
            for (const std::string &s : seen)
                if (s == name) return false;
            seen.push_back(name);
            if (!names_unique(e)) return false;
        }
    }
    // Strings, numbers and other plain values have no members and pass, and so does a null
    // pointer, which is why the caller first checks that the document was read.
    return true;
}

TEST(Richer, ExtendedJsonHasNoRepeatedNamesOnTheCorpus) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    int read = 0;
    for (const char *folder : {"m3u", "streaming", "cue", "hls"})
        for (const std::string &file : vokra_test::corpus_files(folder)) {
            // The status is left unchecked because refused files, such as HLS manifests, also have
            // a JSON result that must keep the rule.
            vokra_parse_file(file.c_str());
            const char *json = vokra_result_json_ext();
            if (std::string(json) == "{}") continue;  // a text that is not strict UTF-8
            Doc d(json);
            ASSERT_NE(d.doc, nullptr) << file;
            EXPECT_TRUE(names_unique(d.root())) << file;
            EXPECT_EQ(int_at(d.root(), "/item_count"), vokra_item_count()) << file;
            ++read;
        }
    // Guards against an empty pass: without it the test would succeed if nearly all files were
    // skipped or the folders were empty.
    EXPECT_GT(read, 200);
}

// ---------------------------------------------------------------------------
// Real shapes from the corpus
// ---------------------------------------------------------------------------

std::string corpus_path(const char *name) { return vokra_test::corpus_dir() + "/" + name; }

TEST(RicherCorpus, OptionLinesAndHeaderAttributes) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    // Every #EXTVLCOPT: line of the joined IPTV lists belongs to an entry.
    ASSERT_EQ(vokra_parse_file(corpus_path("m3u/iptv-org__streams_concatenated.m3u").c_str()), VOKRA_OK);
    int32_t options = 0;
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        options += vokra_item_option_count(i);
        for (int32_t k = 0; k < vokra_item_option_count(i); ++k) EXPECT_STREQ(vokra_item_option_tag(i, k), "EXTVLCOPT");
    }
    // The total is tied to this one corpus file and has to change with it. A lower sum would mean
    // option lines that were lost on the way to their entries.
    EXPECT_EQ(options, 1156);
    ASSERT_EQ(vokra_parse_file(corpus_path("m3u/Free-TV-IPTV__playlist.m3u8").c_str()), VOKRA_OK);
    const char *epg = vokra_m3u_header_attr("x-tvg-url");
    ASSERT_NE(epg, nullptr);
    EXPECT_EQ(std::string(epg).rfind("https://", 0), 0u);
    ASSERT_EQ(vokra_parse_file(corpus_path("m3u/iptv-playlist-parser__kodi.m3u").c_str()), VOKRA_OK);
    bool kodi = false;
    // One KODIPROP line anywhere in the list is enough; once it is found, the tag is no longer
    // compared.
    for (int32_t i = 0; i < vokra_item_count(); ++i)
        for (int32_t k = 0; k < vokra_item_option_count(i); ++k)
            kodi = kodi || std::string(vokra_item_option_tag(i, k)) == "KODIPROP";
    EXPECT_TRUE(kodi);
}

TEST(RicherCorpus, GroupsRemLinesAndHeaderlessLists) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    ASSERT_EQ(vokra_parse_file(corpus_path("streaming/benben1849__zb.txt").c_str()), VOKRA_OK);
    int32_t grouped = 0;
    for (int32_t i = 0; i < vokra_item_count(); ++i) grouped += vokra_item_group(i) != nullptr ? 1 : 0;
    // More than half, not all, since entries ahead of the first heading have no group.
    EXPECT_GT(grouped, vokra_item_count() / 2);
    ASSERT_EQ(vokra_parse_file(corpus_path("cue/atldotnet__cue.cue").c_str()), VOKRA_OK);
    EXPECT_NE(vokra_cue_rem("GENRE"), nullptr);
    // The plain lists of paths: refused by default, read with the option.
    Parser p = new_parser();
    // The option is set on this parser alone. The parse calls below go without it and so show the
    // default, which lets the same bytes be tried both ways.
    ASSERT_EQ(vokra_parser_set_option(p.get(), "headerless-m3u", "accept"), VOKRA_OK);
    int refused = 0, read = 0;
    for (const std::string &file : vokra_test::corpus_files("m3u")) {
        std::string bytes = vokra_test::read_file(file);
        // The status is not enough to pick these files, as an HLS manifest is refused with
        // VOKRA_ERR_FORMAT too; the message tells them apart.
        if (parse(bytes, VOKRA_FORMAT_M3U) != VOKRA_ERR_FORMAT ||
            std::string(vokra_last_error()) != "Not a valid M3U file. Missing header.")
            continue;
        ++refused;
        // A list that was accepted must also yield items, except for an empty file, which has none
        // to give.
        if (parse_with(p.get(), bytes, VOKRA_FORMAT_M3U) == VOKRA_OK && (bytes.empty() || vokra_parser_item_count(p.get()) > 0))
            ++read;
    }
    // The lower bound keeps the next check from passing as 0 == 0 when no file was refused.
    EXPECT_GE(refused, 11);
    EXPECT_EQ(read, refused);
}

}  // namespace
