// vokra_result_json: exact texts for small inputs, text that the writer
// refuses, the lifetime of the returned text, and the corpus read back with
// yyjson's reader and compared with the queries; vokra_result_json_ext: every
// field, and no repeated member name on the corpus.
#include <gtest/gtest.h>
#include <yyjson.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using vokra_test::parse;

// Copies the text at once, so the result can be kept across a later parse or clear, which the
// pointer itself cannot.
std::string json() { return vokra_result_json(); }

// The document of a record without items, warnings or CUE sheet.
std::string empty_doc(const char *format) {
    // "items" is written even when empty, while "cue" and "warnings" are left out altogether. The
    // format name is inserted as it is, without escaping.
    return std::string("{\"format\":\"") + format +
           "\",\"item_count\":0,\"imdb_date_playlist\":false,\"items\":[]}";
}

// ---------------------------------------------------------------------------
// Exact texts
// ---------------------------------------------------------------------------

struct ExactCase {
    const char *name;
    std::string input;
    // A plain integer, so that the table can also pass codes that name no format, such as 9 and
    // -7.
    int32_t format;
    std::string expected;
};

// Positions count 75 frames a second and milliseconds are cut, not rounded: 00:02:37 is 2 * 75 +
// 37 = 187 frames and 2493 ms, and 74 frames give 986. At the limit, 35791:23:48 is 161061273
// frames or 2147483640 ms; one frame more would pass 2147483647 and is held there. Literals are
// split after some hex escapes because a following letter such as B would be taken as another hex
// digit.
const ExactCase kExactCases[] = {
    {"refused HLS manifest", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg.ts\n", VOKRA_FORMAT_M3U,
     empty_doc("m3u8-hls")},
    {"format code 1", "#EXTM3U\n#EXTINF:1,A\n/a\n", VOKRA_FORMAT_M3U8_HLS, empty_doc("m3u8-hls")},
    {"unknown format code", "#EXTM3U\n", 9, empty_doc("unknown")},
    {"negative format code", "#EXTM3U\n", -7, empty_doc("unknown")},
    {"header only", "#EXTM3U\n", VOKRA_FORMAT_M3U, empty_doc("m3u")},
    {"missing header keeps no message", "/a.mp3\n", VOKRA_FORMAT_M3U, empty_doc("m3u")},
    {"items with and without attributes",
     "#EXTM3U\n#EXTINF:123 tvg-id=\"a\" group-title=\"News\",Song\n/a.mp3\n#EXTINF:5,Plain\nhttp://b/c\n",
     VOKRA_FORMAT_M3U,
     R"({"format":"m3u","item_count":2,"imdb_date_playlist":false,"items":[)"
     R"({"title":"Song","location":"/a.mp3","duration_ms":123000,"attrs":{"tvg-id":"a","group-title":"News"}},)"
     R"({"title":"Plain","location":"http://b/c","duration_ms":5000}]})"},
    {"repeated keys stay members of their own, in slot order and case",
     "#EXTM3U\n#EXTINF:-1 a=\"x\" Key=\"1\" a=\"y\" key=\"2\" KEY=\"\",T\n/t\n", VOKRA_FORMAT_M3U,
     R"({"format":"m3u","item_count":1,"imdb_date_playlist":false,"items":[)"
     R"({"title":"T","location":"/t","duration_ms":-1,"attrs":{"a":"x","Key":"1","a":"y","key":"2","KEY":""}}]})"},
    {"group line becomes an attribute", "#EXTM3U\n#EXTGRP:Music\n#EXTINF:0,S\n/s\n", VOKRA_FORMAT_M3U,
     R"({"format":"m3u","item_count":1,"imdb_date_playlist":false,"items":[)"
     R"({"title":"S","location":"/s","duration_ms":0,"attrs":{"group-title":"Music"}}]})"},
    {"IMDb release dates",
     "#EXTM3U\n#EXTINF:20230115,tt0111161\nhttp://x/1\n#EXTINF:19991231,tt0000001 Name\nhttp://x/2\n",
     VOKRA_FORMAT_M3U,
     R"({"format":"m3u","item_count":2,"imdb_date_playlist":true,"items":[)"
     R"({"title":"tt0111161","location":"http://x/1","duration_ms":20230115,"release_date":20230115},)"
     R"({"title":"tt0000001 Name","location":"http://x/2","duration_ms":19991231,"release_date":19991231}]})"},
    {"not an IMDb list: no release dates", "#EXTM3U\n#EXTINF:20230115,tt1\n/1\n#EXTINF:20230116,TT2\n/2\n",
     VOKRA_FORMAT_M3U,
     R"({"format":"m3u","item_count":2,"imdb_date_playlist":false,"items":[)"
     R"({"title":"tt1","location":"/1","duration_ms":20230115},)"
     R"({"title":"TT2","location":"/2","duration_ms":20230116}]})"},
    {"warnings follow the items, in order", "#EXTM3U\n# note\n#EXTVLCOPT:x=1\n/a \n", VOKRA_FORMAT_M3U,
     R"({"format":"m3u","item_count":1,"imdb_date_playlist":false,"items":[)"
     R"({"title":"","location":"/a","duration_ms":-1}],)"
     R"("warnings":["m3u: unknown tag","m3u: ignored tag","m3u: location trimmed","m3u: bare path accepted"]})"},
    {"warnings without items", "#EXTM3U\n#EXTIMG:x\n", VOKRA_FORMAT_M3U,
     R"({"format":"m3u","item_count":0,"imdb_date_playlist":false,"items":[],"warnings":["m3u: ignored tag"]})"},
    // Tab, backspace, form feed, a control byte, a quote, a backslash, a
    // solidus, DEL and non-ASCII text, in a title, a key and a value.
    {"escapes",
     "#EXTM3U\n#EXTINF:1 k\\/=\"v\\\x01\",T\tA\x01" "B\x08" "C\x0c" "D\x0b" "E\x1f" "F\"G\\H/I\x7f" "J\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\n"
     "/p q/\xc3\xa9\n",
     VOKRA_FORMAT_M3U,
     "{\"format\":\"m3u\",\"item_count\":1,\"imdb_date_playlist\":false,\"items\":["
     "{\"title\":\"T\\tA\\u0001B\\bC\\fD\\u000BE\\u001FF\\\"G\\\\H/I\x7f" "J\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\","
     "\"location\":\"/p q/\xc3\xa9\",\"duration_ms\":1000,\"attrs\":{\"k\\\\/\":\"v\\\\\\u0001\"}}]}"},
    {"streaming list", "News,http://a.example/live\n", VOKRA_FORMAT_STREAMING_LIST,
     R"({"format":"streaming-list","item_count":1,"imdb_date_playlist":false,"items":[)"
     R"({"title":"News","location":"http://a.example/live","duration_ms":-1}]})"},

    // CUE sheets: "cue" comes after "items" and before "warnings".
    {"empty CUE sheet", "", VOKRA_FORMAT_CUE,
     R"({"format":"cue","item_count":0,"imdb_date_playlist":false,"items":[],"cue":{"tracks":[]}})"},
    {"CUE sheet without tracks", "PERFORMER \"P\"\nTITLE \"Album\"\n", VOKRA_FORMAT_CUE,
     R"({"format":"cue","item_count":0,"imdb_date_playlist":false,"items":[],)"
     R"("cue":{"title":"Album","performer":"P","tracks":[]}})"},
    {"empty sheet title is written, absent performer is not", "TITLE \"\"\n", VOKRA_FORMAT_CUE,
     R"({"format":"cue","item_count":0,"imdb_date_playlist":false,"items":[],"cue":{"title":"","tracks":[]}})"},
    {"CUE tracks, indices and milliseconds",
     "TRACK 07 AUDIO\n"
     "FILE \"a b.wav\" WAVE\n"
     "TRACK 01 AUDIO\n  TITLE \"One\"\n  INDEX 00 00:00:00\n  INDEX 01 00:00:01\n"
     "TRACK 02 AUDIO\n  INDEX 01 00:01:00\n"
     "TRACK 03 AUDIO\n  INDEX 01 00:02:37\n  INDEX 02 01:00:00\n  INDEX 01 00:00:74\n",
     VOKRA_FORMAT_CUE,
     R"({"format":"cue","item_count":4,"imdb_date_playlist":false,"items":[)"
     R"({"title":"","location":"","duration_ms":-1},)"
     R"({"title":"One","location":"a b.wav","duration_ms":-1},)"
     R"({"title":"","location":"a b.wav","duration_ms":-1},)"
     R"({"title":"","location":"a b.wav","duration_ms":-1}],)"
     R"("cue":{"tracks":[)"
     R"({"number":7,"indices":[]},)"
     R"({"number":1,"title":"One","file":"a b.wav","indices":[{"n":0,"frames":0,"ms":0},{"n":1,"frames":1,"ms":13}]},)"
     R"({"number":2,"file":"a b.wav","indices":[{"n":1,"frames":75,"ms":1000}]},)"
     R"({"number":3,"file":"a b.wav","indices":[{"n":1,"frames":187,"ms":2493},{"n":2,"frames":4500,"ms":60000},)"
     R"({"n":1,"frames":74,"ms":986}]}]}})"},
    // "frames" is exact; "ms" stops at the largest 32-bit value.
    {"CUE positions beyond the 32-bit millisecond range",
     "FILE x.wav WAVE\nTRACK 1 AUDIO\n"
     "INDEX 01 35791:23:48\nINDEX 02 35791:23:49\nINDEX 03 2147483647:2147483647:2147483647\n",
     VOKRA_FORMAT_CUE,
     R"({"format":"cue","item_count":1,"imdb_date_playlist":false,"items":[)"
     R"({"title":"","location":"x.wav","duration_ms":-1}],)"
     R"("cue":{"tracks":[{"number":1,"file":"x.wav","indices":[)"
     R"({"n":1,"frames":161061273,"ms":2147483640},)"
     R"({"n":2,"frames":161061274,"ms":2147483647},)"
     R"({"n":3,"frames":9826885168672,"ms":2147483647}]}]}})"},
    {"CUE warnings after the sheet", "REM DATE 1999\nTRACK 01 AUDIO\n", VOKRA_FORMAT_CUE,
     R"({"format":"cue","item_count":1,"imdb_date_playlist":false,"items":[)"
     R"({"title":"","location":"","duration_ms":-1}],)"
     R"("cue":{"tracks":[{"number":1,"indices":[]}]},"warnings":["cue: REM DATE 1999"]})"},
    {"detected CUE sheet", "FILE \"t.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", VOKRA_FORMAT_AUTO,
     R"({"format":"cue","item_count":1,"imdb_date_playlist":false,"items":[)"
     R"({"title":"","location":"t.flac","duration_ms":-1}],)"
     R"("cue":{"tracks":[{"number":1,"file":"t.flac","indices":[{"n":1,"frames":0,"ms":0}]}]}})"},
};

TEST(ResultJson, ExactTexts) {
    for (const ExactCase &c : kExactCases) {
        SCOPED_TRACE(c.name);
        // The status is not checked, as several rows are refused or name an unknown format. The
        // point is that a document comes out after those parses too.
        parse(c.input, c.format);
        EXPECT_EQ(json(), c.expected);
    }
}

TEST(ResultJson, ClearedRecord) {
    ASSERT_EQ(parse("#EXTM3U\n#EXTINF:1,A\n/a\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    // A copy, since the clear below ends the life of the returned text. It is needed at the end to
    // show that the document did change.
    std::string before = json();
    vokra_clear();
    // The cleared record reads as "m3u" and not "unknown", so this text equals that of a playlist
    // holding only its header.
    EXPECT_EQ(json(), R"({"format":"m3u","item_count":0,"imdb_date_playlist":false,"items":[]})");
    EXPECT_NE(before, json());
}

// A CUE sheet is written only while the detected format is CUE: after another
// parse the "cue" member is gone.
TEST(ResultJson, CueMemberFollowsTheDetectedFormat) {
    // A sheet with a title and no tracks is enough to bring the member out, so its presence hangs
    // on the format and not on the number of items.
    ASSERT_EQ(parse("TITLE \"Album\"\n", VOKRA_FORMAT_CUE), VOKRA_OK);
    EXPECT_NE(json().find("\"cue\":"), std::string::npos);
    ASSERT_EQ(parse("#EXTM3U\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    EXPECT_EQ(json(), empty_doc("m3u"));
}

// ---------------------------------------------------------------------------
// Text the writer refuses
// ---------------------------------------------------------------------------

struct RefusedCase {
    const char *name;
    std::string input;
    int32_t format;
};

// Sequences that the decoder passes through as UTF-8 but that are not UTF-8 in
// the strict sense, in titles, keys, values, locations and warnings.
const RefusedCase kRefusedCases[] = {
    {"encoded surrogate in a title", "#EXTM3U\n#EXTINF:1,a\xed\xa0\x80" "b\n/x\n", VOKRA_FORMAT_M3U},
    {"last surrogate in a location", "#EXTM3U\n/x\xed\xbf\xbf\n", VOKRA_FORMAT_M3U},
    {"overlong form in an attribute key", "#EXTM3U\n#EXTINF:1 k\xe0\x80\xaf=\"v\",T\n/x\n", VOKRA_FORMAT_M3U},
    {"two-byte overlong form in a value", "#EXTM3U\n#EXTINF:1 k=\"\xc0\xaf\",T\n/x\n", VOKRA_FORMAT_M3U},
    {"code point above U+10FFFF in a CUE title", "TITLE \"\xf4\x90\x80\x80\"\n", VOKRA_FORMAT_CUE},
    {"surrogate in a warning", "REM \xed\xa0\x80\n", VOKRA_FORMAT_CUE},
};

// What the queries answer, to show that the refusal changes nothing.
struct Snapshot {
    int32_t detected_format;
    // Titles, locations, attribute keys and values in item order, then the sheet title. It is flat
    // because it is only compared with another snapshot taken by the same walk.
    std::vector<std::string> texts;
    std::vector<std::string> warnings;
    std::string last_error;
    // Compares member by member, so a new field is covered without touching the test.
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot() {
    // Everything is copied into strings. With pointers kept instead, both snapshots would look at
    // the same memory and a change in place would go unnoticed.
    Snapshot s{vokra_detected_format(), {}, vokra_test::warnings(), vokra_last_error()};
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        s.texts.push_back(vokra_test::str_or_null(vokra_item_title(i)));
        s.texts.push_back(vokra_test::str_or_null(vokra_item_location(i)));
        for (int32_t a = 0; a < vokra_item_attr_count(i); ++a) {
            const char *key = vokra_item_attr_key(i, a);
            s.texts.push_back(vokra_test::str_or_null(key));
            // The lookup goes by key, so a repeated key gives the first value again. That does no
            // harm, as both snapshots ask in the same way.
            s.texts.push_back(vokra_test::str_or_null(vokra_item_attr(i, key)));
        }
    }
    // The row with a code point above U+10FFFF has its bad bytes here and nowhere else, since that
    // sheet has no tracks and so no items.
    s.texts.push_back(vokra_test::str_or_null(vokra_cue_meta("TITLE")));
    return s;
}

TEST(ResultJson, NotStrictUtf8GivesEmptyObjectAndLeavesTheRecord) {
    for (const RefusedCase &c : kRefusedCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(parse(c.input, c.format), VOKRA_OK);
        Snapshot before = snapshot();
        // Kept as a pointer on purpose: EXPECT_EQ on two char pointers compares addresses, so the
        // second call must give the very same constant and not just an equal text.
        const char *first = vokra_result_json();
        EXPECT_STREQ(first, "{}");
        // The constant answer lives on; a second refusal gives it again.
        EXPECT_EQ(vokra_result_json(), first);
        EXPECT_STREQ(first, "{}");
        EXPECT_TRUE(snapshot() == before);
    }
    // The offending bytes are still there for the queries.
    ASSERT_EQ(parse(kRefusedCases[0].input, kRefusedCases[0].format), VOKRA_OK);
    // The literal is split before the b, which would otherwise be read as part of the hex escape.
    EXPECT_STREQ(vokra_item_title(0), "a\xed\xa0\x80" "b");
    // The next parse writes a document again.
    parse("#EXTM3U\n", VOKRA_FORMAT_M3U);
    // A refusal must not stick: once the record holds only strict text again, the writer gives a
    // full document.
    EXPECT_EQ(json(), empty_doc("m3u"));
}

// ---------------------------------------------------------------------------
// Lifetime of the returned text
// ---------------------------------------------------------------------------

TEST(ResultJson, TwoCallsGiveEqualTexts) {
    ASSERT_EQ(parse("#EXTM3U\n#EXTINF:3 a=\"1\",A\n/a\n# c\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    // The first text is copied before the second call, since that call may build the text again.
    // The second is held as a pointer and compared by content, because one side of the comparison
    // is a std::string.
    std::string first = vokra_result_json();
    const char *second = vokra_result_json();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, vokra_result_json());
}

// The text is a snapshot of the record when it was built, and stays readable
// while no parse reaches the driver: a file parse that fails before reading
// the file (null path, missing file) keeps it. AddressSanitizer checks the
// reads.
TEST(ResultJson, TextSurvivesFileFailuresBeforeTheParse) {
    ASSERT_EQ(parse("#EXTM3U\n#EXTINF:1,A\n/a\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    // The pointer is held through both failing calls and read again after each. The copy beside it
    // says what the memory should still contain.
    const char *text = vokra_result_json();
    std::string copy = text;
    EXPECT_EQ(vokra_parse_file(nullptr), VOKRA_ERR_ARG);
    EXPECT_EQ(std::string(text), copy);
    // This failure does set the last error and errno, yet the text held from before must stay both
    // readable and equal.
    EXPECT_EQ(vokra_parse_file("/nonexistent/vokra/playlist.m3u"), VOKRA_ERR_IO);
    EXPECT_EQ(std::string(text), copy);
    // The record is unchanged apart from the last error, which is not part of
    // the document.
    EXPECT_EQ(json(), copy);
}

TEST(ResultJson, ClearAndParseReplaceTheText) {
    ASSERT_EQ(parse("#EXTM3U\n#EXTINF:1,A\n/a\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    (void)vokra_result_json();
    vokra_clear();
    // The old text is gone with the clear; a new call builds the cleared one.
    EXPECT_EQ(json(), empty_doc("m3u"));
    // Here a parse follows without a clear in between, so the text built for the cleared record
    // must be dropped by the parse itself.
    ASSERT_EQ(parse("TRACK 1 AUDIO\n", VOKRA_FORMAT_CUE), VOKRA_OK);
    EXPECT_EQ(json(), R"({"format":"cue","item_count":1,"imdb_date_playlist":false,"items":[)"
                      R"({"title":"","location":"","duration_ms":-1}],"cue":{"tracks":[{"number":1,"indices":[]}]}})");
}

// The plain and the extended text have a buffer each: both can be held at
// once, in either order of the calls, each the text its call alone gives, and
// a parse replaces both. AddressSanitizer checks the reads of the held texts.
TEST(ResultJson, PlainAndExtendedTextsAreHeldAtOnce) {
    // One input of each shape, a playlist with an attribute and a CUE sheet, as the documents
    // differ in their members.
    const std::string inputs[] = {"#EXTM3U\n#EXTINF:1 a=\"1\",A\n/a\n",
                                  "FILE \"a.wav\" WAVE\nTRACK 1 AUDIO\nTITLE \"T\"\nINDEX 01 00:00:00\n"};
    for (const std::string &input : inputs) {
        ASSERT_EQ(parse(input, VOKRA_FORMAT_AUTO), VOKRA_OK) << input;
        const std::string plain = vokra_result_json(), extended = vokra_result_json_ext();
        // Were the two texts equal, the checks below could not tell one buffer from the other, so
        // the test stops here.
        ASSERT_NE(plain, extended);
        // Both orders are tried because a shared buffer would show only in the text that was
        // fetched first and then overwritten.
        for (bool plain_first : {true, false}) {
            const char *a = plain_first ? vokra_result_json() : vokra_result_json_ext();
            const char *b = plain_first ? vokra_result_json_ext() : vokra_result_json();
            EXPECT_EQ(a, plain_first ? plain : extended) << input;
            EXPECT_EQ(b, plain_first ? extended : plain) << input;
            // Building one kind again leaves the other's text as it was.
            EXPECT_EQ(plain_first ? vokra_result_json() : vokra_result_json_ext(), plain_first ? plain : extended);
            // Read a second time, after the other kind has been built again: this is the read that
            // a shared or moved buffer would spoil.
            EXPECT_EQ(b, plain_first ? extended : plain) << input;
        }
    }
    // After a parse both texts are built anew, from the new result.
    (void)vokra_result_json();
    (void)vokra_result_json_ext();
    // The new input has another format than the sheet parsed last, so a text left over from before
    // is told by its format name.
    ASSERT_EQ(parse("A,http://a/\n", VOKRA_FORMAT_AUTO), VOKRA_OK);
    const char *extended = vokra_result_json_ext();
    const char *plain = vokra_result_json();
    EXPECT_NE(std::string(plain).find("\"format\":\"streaming-list\""), std::string::npos) << plain;
    EXPECT_NE(std::string(extended).find("\"format\":\"streaming-list\""), std::string::npos) << extended;
    // Of the two documents only the extended one has "status", so the pair of checks also catches
    // the texts being swapped.
    EXPECT_EQ(std::string(plain).find("\"status\""), std::string::npos) << plain;
    EXPECT_NE(std::string(extended).find("\"status\""), std::string::npos) << extended;
}

// ---------------------------------------------------------------------------
// The extended JSON
// ---------------------------------------------------------------------------

// A document read with yyjson, and its members by JSON pointer.
struct Doc {
    yyjson_doc *doc;
    // yyjson copies the text it reads, so a Doc stays usable after the next parse has replaced the
    // returned JSON. Flag 0 asks for standard JSON and strict UTF-8; a syntax error leaves doc
    // null, which callers assert on before they rely on the values.
    explicit Doc(const char *text) : doc(yyjson_read(text, std::strlen(text), 0)) {}
    ~Doc() { yyjson_doc_free(doc); }
    yyjson_val *root() const { return yyjson_doc_get_root(doc); }
};

// A number in the path picks an array element, counted from 0: "/items/0/options/0/tag" is the tag
// of the first option of the first item. A path that leads nowhere gives null.
yyjson_val *at(yyjson_val *v, const char *path) { return yyjson_ptr_get(v, path); }
std::string text_at(yyjson_val *v, const char *path) {
    const char *s = yyjson_get_str(at(v, path));
    // A member of another type ends here as well, so "<absent>" means that there is no string at
    // the path.
    return s != nullptr ? s : "<absent>";
}
// An absent or non-integer value reads as 0, so a check against 0 does not by itself prove that
// the member is there.
int64_t int_at(yyjson_val *v, const char *path) { return yyjson_get_sint(at(v, path)); }

TEST(ResultJsonExt, ExtendedJsonCarriesEveryField) {
    ASSERT_EQ(parse("#EXTM3U url-tvg=\"e\"\n#EXTINF:2.5 k=1 K=2,T\n#EXTVLCOPT:o=1\nhttp://a\n#X\n"), VOKRA_OK);
    Doc d(vokra_result_json_ext());
    ASSERT_NE(d.doc, nullptr);
    yyjson_val *r = d.root();
    EXPECT_EQ(int_at(r, "/status"), VOKRA_OK);
    EXPECT_EQ(text_at(r, "/format"), "m3u");
    EXPECT_EQ(text_at(r, "/last_error"), "");
    EXPECT_EQ(text_at(r, "/header_attributes/0/value"), "e");
    EXPECT_EQ(int_at(r, "/items/0/duration_exact_ms"), 2500);
    EXPECT_EQ(int_at(r, "/items/0/extinf_number"), 2);
    EXPECT_EQ(text_at(r, "/items/0/attributes/1/key"), "K");  // repeated keys as array entries
    EXPECT_EQ(text_at(r, "/items/0/attributes/1/value"), "2");
    // The member has to be present and hold a JSON null. An absent one would fail, as
    // yyjson_is_null is false for a null pointer. The plain document leaves such members out
    // instead.
    EXPECT_TRUE(yyjson_is_null(at(r, "/items/0/group")));
    EXPECT_EQ(text_at(r, "/items/0/options/0/tag"), "EXTVLCOPT");
    EXPECT_EQ(text_at(r, "/warnings/1/text"), "m3u: unknown tag");
    EXPECT_EQ(int_at(r, "/warnings/1/line"), 5);

    ASSERT_EQ(parse("#EXTM3U\n#EXT-X-TARGETDURATION:10\n"), VOKRA_ERR_FORMAT);
    // A refused parse still has a full document here, with its status, the format that was found
    // and the message.
    Doc refused(vokra_result_json_ext());
    EXPECT_EQ(int_at(refused.root(), "/status"), VOKRA_ERR_FORMAT);
    EXPECT_EQ(int_at(refused.root(), "/detected_format"), VOKRA_FORMAT_M3U8_HLS);
    EXPECT_EQ(text_at(refused.root(), "/last_error"), "HLS manifest detected; not parsed as playlist items");

    ASSERT_EQ(parse(vokra_test::kGapsAndRemSheet, VOKRA_FORMAT_CUE), VOKRA_OK);
    Doc cue(vokra_result_json_ext());
    EXPECT_EQ(text_at(cue.root(), "/cue/rems/0/key"), "GENRE");
    // A minute is 60 * 75 = 4500 frames, so this is three minutes and two seconds: 13650 frames,
    // the same 182 seconds as the index position of 182000 ms checked below.
    EXPECT_EQ(int_at(cue.root(), "/cue/tracks/0/length_frames"), 3 * 4500 + 150);
    // The third track carries number 7, so the number comes from the sheet and is not the place in
    // the array.
    EXPECT_EQ(int_at(cue.root(), "/cue/tracks/2/number"), 7);
    EXPECT_EQ(int_at(cue.root(), "/cue/tracks/1/indices/1/ms"), 182000);
    EXPECT_TRUE(yyjson_is_null(at(cue.root(), "/cue/tracks/0/title")));
}

// No object anywhere in the extended JSON repeats a member name.
bool names_unique(yyjson_val *v) {
    if (yyjson_is_arr(v)) {
        size_t i, n;
        yyjson_val *e;
        yyjson_arr_foreach(v, i, n, e) if (!names_unique(e)) return false;
    } else if (yyjson_is_obj(v)) {
        // A fresh list for each object: the same name may occur in an outer and an inner object,
        // or in two items, but not twice in one. Names are compared exactly, so case counts. The
        // lists are short enough for a plain search.
        std::vector<std::string> seen;
        size_t i, n;
        yyjson_val *k, *e;
        yyjson_obj_foreach(v, i, n, k, e) {
            std::string name = yyjson_get_str(k);
            for (const std::string &s : seen)
                if (s == name) return false;
            seen.push_back(name);
            if (!names_unique(e)) return false;
        }
    }
    // Numbers, strings and other single values end the recursion here, as do arrays and objects
    // whose walk found nothing.
    return true;
}

TEST(ResultJsonExt, ExtendedJsonHasNoRepeatedNamesOnTheCorpus) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    int read = 0;
    for (const char *folder : {"m3u", "streaming", "cue", "hls"})
        for (const std::string &file : vokra_test::corpus_files(folder)) {
            // The status is left aside: the "hls" folder holds refused input too, and a refused
            // parse must also give a readable document.
            vokra_parse_file(file.c_str());
            const char *json = vokra_result_json_ext();
            if (std::string(json) == "{}") continue;  // a text that is not strict UTF-8
            Doc d(json);
            ASSERT_NE(d.doc, nullptr) << file;
            EXPECT_TRUE(names_unique(d.root())) << file;
            // The Doc was read from the text of this same parse, so its count and the query must
            // agree; no other parse may come between them.
            EXPECT_EQ(int_at(d.root(), "/item_count"), vokra_item_count()) << file;
            ++read;
        }
    // Guards against a test that passes without having looked at anything, for example when the
    // folders are nearly empty or most texts come out as "{}".
    EXPECT_GT(read, 200);
}

// ---------------------------------------------------------------------------
// The corpus, read back
// ---------------------------------------------------------------------------

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool strict_utf8(const char *text) {
    // As plain char, bytes from 0x80 up can be negative and every range check below would go
    // wrong.
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p != 0) {
        unsigned c = *p;
        size_t n;
        // The range allowed for the second byte. It is narrower after four lead bytes, and that is
        // where overlong forms, surrogates and values beyond U+10FFFF are caught.
        unsigned lo = 0x80, hi = 0xBF;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // n counts the bytes after the lead. C0 and C1 are left out of the range because they
            // could only begin an overlong form, such as C0 AF for a solidus.
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            // Below A0 the value would fit in two bytes: E0 80 AF is once more the solidus.
            if (c == 0xE0) lo = 0xA0;
            // ED A0 80 would be U+D800, the first surrogate, so the second byte may go no higher
            // than 9F.
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            // Below 90 the value would fit in three bytes.
            if (c == 0xF0) lo = 0x90;
            // F4 8F BF BF is U+10FFFF, the last code point; F4 90 80 80 would be the one after it.
            if (c == 0xF4) hi = 0x8F;
        } else {
            // Reached by continuation bytes without a lead, by C0 and C1, and by F5 and above.
            return false;
        }
        // A text cut short has its closing NUL here, which is below every lower bound. The
        // function returns before it looks at the bytes beyond; the loop below stops at a NUL in
        // the same way.
        if (p[1] < lo || p[1] > hi) return false;
        for (size_t i = 2; i <= n; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += n + 1;
    }
    return true;
}

// True when some text of the record breaks strict UTF-8, the only reason a
// record without memory failures gives "{}".
bool record_has_loose_text() {
    // Pointers into the record, not copies, so nothing may parse or clear until the loop at the
    // end is done.
    std::vector<const char *> texts;
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        texts.push_back(vokra_item_title(i));
        texts.push_back(vokra_item_location(i));
        for (int32_t a = 0; a < vokra_item_attr_count(i); ++a) {
            texts.push_back(vokra_item_attr_key(i, a));
            texts.push_back(vokra_item_attr(i, vokra_item_attr_key(i, a)));
        }
    }
    for (int32_t i = 0; i < vokra_warning_count(); ++i) texts.push_back(vokra_warning(i));
    // The plain document has a "cue" member only for this format. Loose text in a sheet counts as
    // a reason for the refusal only when the sheet would have been written.
    if (vokra_detected_format() == VOKRA_FORMAT_CUE) {
        texts.push_back(vokra_cue_meta("TITLE"));
        texts.push_back(vokra_cue_meta("PERFORMER"));
        for (int32_t t = 0; t < vokra_cue_track_count(); ++t) {
            texts.push_back(vokra_cue_track_field(t, "TITLE"));
            texts.push_back(vokra_cue_track_field(t, "FILE"));
        }
    }
    // Null means that the text is absent and so not written; it cannot be the reason for a
    // refusal.
    for (const char *t : texts)
        if (t != nullptr && !strict_utf8(t)) return true;
    return false;
}

bool ascii_ieq(const std::string &a, const std::string &b) {
    // Folds A to Z alone and does not ask the locale, so bytes of multi-byte characters are
    // compared as they are: an accented capital does not match its small letter.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// Both readings below describe the result as the same list of lines, one
// fact a line, so that a whole file is compared at once.
using Lines = std::vector<std::string>;

std::string text_or_empty(const char *s) { return s != nullptr ? s : ""; }

// An attribute line. The lookup by key answers the first slot whose key
// matches under ASCII folding, so only such a member's value can be checked
// against the queries; later ones show just their key.
void attr_lines(Lines *out, const std::vector<std::pair<std::string, std::string>> &attrs) {
    for (size_t a = 0; a < attrs.size(); ++a) {
        bool first = true;
        // Looks back for an earlier key that matches. With the keys a, Key, a, key the first two
        // lines show their values, and the other two only the key, as the lookup would answer them
        // with the first slot's value.
        for (size_t b = 0; b < a && first; ++b) first = !ascii_ieq(attrs[b].first, attrs[a].first);
        out->push_back("  attr " + attrs[a].first + (first ? "=" + attrs[a].second : ""));
    }
}

// The result as the queries answer it, with the document's presence rules.
Lines query_lines() {
    Lines out;
    int32_t format = vokra_detected_format();
    bool cue = format == VOKRA_FORMAT_CUE;
    bool warnings = vokra_warning_count() != 0;
    // States which members the document must have and in what order. The other reading puts the
    // names it actually finds on its first line, so a missing, extra or misplaced member differs
    // at once.
    out.push_back(std::string("members format,item_count,imdb_date_playlist,items") + (cue ? ",cue" : "") +
                  (warnings ? ",warnings" : ""));
    out.push_back(std::string("format ") + vokra_format_name(format));
    out.push_back("item_count " + std::to_string(vokra_item_count()));
    out.push_back(std::string("imdb ") + (vokra_m3u_is_imdb_date_playlist() != 0 ? "true" : "false"));
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        out.push_back("item " + text_or_empty(vokra_item_title(i)) + " | " + text_or_empty(vokra_item_location(i)) +
                      " | " + std::to_string(vokra_item_duration_ms(i)));
        // 0 means that the item has no release date, and the document then has no such member.
        if (vokra_item_release_date(i) != 0) out.push_back("  release_date " + std::to_string(vokra_item_release_date(i)));
        // An item without attributes must have no "attrs" member at all. The bare "  attrs" line
        // below marks its presence, so an empty object in the document would show as a difference.
        if (vokra_item_attr_count(i) == 0) continue;
        out.push_back("  attrs");
        std::vector<std::pair<std::string, std::string>> attrs;
        for (int32_t a = 0; a < vokra_item_attr_count(i); ++a) {
            const char *key = vokra_item_attr_key(i, a);
            if (key != nullptr) attrs.emplace_back(key, text_or_empty(vokra_item_attr(i, key)));
        }
        attr_lines(&out, attrs);
    }
    if (cue) {
        // Only null means absent. An empty title still gives a line, because the document writes
        // it as "".
        if (const char *t = vokra_cue_meta("TITLE")) out.push_back(std::string("cue title ") + t);
        if (const char *p = vokra_cue_meta("PERFORMER")) out.push_back(std::string("cue performer ") + p);
        out.push_back("tracks " + std::to_string(vokra_cue_track_count()));
        for (int32_t t = 0; t < vokra_cue_track_count(); ++t) {
            // The line carries no track number; the reading of the document checks only that an
            // integer is there.
            out.push_back("track");
            if (const char *v = vokra_cue_track_field(t, "TITLE")) out.push_back(std::string("  title ") + v);
            if (const char *v = vokra_cue_track_field(t, "FILE")) out.push_back(std::string("  file ") + v);
            for (int32_t x = 0; x < vokra_cue_track_index_count(t); ++x)
                out.push_back("  index " + std::to_string(vokra_cue_track_index_number(t, x)) + " " +
                              std::to_string(vokra_cue_track_index_frames(t, x)) + " " +
                              std::to_string(vokra_cue_track_index_ms(t, x)));
        }
    }
    for (int32_t i = 0; i < vokra_warning_count(); ++i)
        if (const char *w = vokra_warning(i)) out.push_back(std::string("warning ") + w);
    return out;
}

std::string str_of(yyjson_val *v) {
    // Takes the length from yyjson and not from a closing NUL, so an escaped NUL inside a string
    // would be kept and show as a difference. A null pointer for an absent member also ends in the
    // marker.
    return yyjson_is_str(v) ? std::string(yyjson_get_str(v), yyjson_get_len(v)) : "<not a string>";
}

// Goes through 64 bits, which "frames" needs: a position can reach 9826885168672. A number written
// with a fraction is not an integer to yyjson and gives the marker.
std::string int_of(yyjson_val *v) { return yyjson_is_int(v) ? std::to_string(yyjson_get_sint(v)) : "<not an integer>"; }

std::string member_names(yyjson_val *obj) {
    std::string names;
    // Walks the members in the order of the text and keeps repeated names, so both the order and a
    // doubled member are visible in the result.
    yyjson_obj_iter it = yyjson_obj_iter_with(obj);
    while (yyjson_val *key = yyjson_obj_iter_next(&it)) names += (names.empty() ? "" : ",") + str_of(key);
    return names;
}

// The same lines read from the document; members out of their order or of
// the wrong type show up as differing lines.
Lines document_lines(yyjson_val *root) {
    Lines out;
    out.push_back("members " + member_names(root));
    out.push_back("format " + str_of(yyjson_obj_get(root, "format")));
    out.push_back("item_count " + int_of(yyjson_obj_get(root, "item_count")));
    yyjson_val *imdb = yyjson_obj_get(root, "imdb_date_playlist");
    // Three outcomes, so that a 0 or a string in place of the boolean is not taken for false.
    out.push_back(std::string("imdb ") + (!yyjson_is_bool(imdb) ? "<not a boolean>" : yyjson_get_bool(imdb) ? "true" : "false"));
    yyjson_val *item;
    // An absent or mistyped array gives an iterator without elements. The item lines are then
    // missing and the comparison fails; there is no crash.
    yyjson_arr_iter items = yyjson_arr_iter_with(yyjson_obj_get(root, "items"));
    while ((item = yyjson_arr_iter_next(&items)) != nullptr) {
        std::string names = member_names(item);
        out.push_back("item " + str_of(yyjson_obj_get(item, "title")) + " | " +
                      str_of(yyjson_obj_get(item, "location")) + " | " +
                      int_of(yyjson_obj_get(item, "duration_ms")));
        // Only the start is tested, since release_date and attrs may follow. The queries have no
        // line of this kind, so printing one is enough to make the readings differ.
        if (names.rfind("title,location,duration_ms", 0) != 0) out.push_back("  members " + names);
        if (yyjson_val *date = yyjson_obj_get(item, "release_date"))
            out.push_back("  release_date " + int_of(date));
        yyjson_val *attrs = yyjson_obj_get(item, "attrs");
        if (attrs == nullptr) continue;
        out.push_back("  attrs");
        std::vector<std::pair<std::string, std::string>> pairs;
        // Iterates over the members instead of asking by name: keys may repeat, and a lookup would
        // give the first value each time.
        yyjson_obj_iter it = yyjson_obj_iter_with(attrs);
        while (yyjson_val *key = yyjson_obj_iter_next(&it)) pairs.emplace_back(str_of(key), str_of(yyjson_obj_iter_get_val(key)));
        attr_lines(&out, pairs);
    }
    if (yyjson_val *cue = yyjson_obj_get(root, "cue")) {
        if (yyjson_val *t = yyjson_obj_get(cue, "title")) out.push_back("cue title " + str_of(t));
        if (yyjson_val *p = yyjson_obj_get(cue, "performer")) out.push_back("cue performer " + str_of(p));
        yyjson_val *tracks = yyjson_obj_get(cue, "tracks");
        // An absent array prints a marker and not 0, because the member must be there even for a
        // sheet without tracks.
        out.push_back("tracks " + (yyjson_is_arr(tracks) ? std::to_string(yyjson_arr_size(tracks)) : "<absent>"));
        yyjson_val *track;
        yyjson_arr_iter ti = yyjson_arr_iter_with(tracks);
        while ((track = yyjson_arr_iter_next(&ti)) != nullptr) {
            // A number that is missing or no integer changes the line and so fails the comparison.
            out.push_back(yyjson_is_int(yyjson_obj_get(track, "number")) ? "track" : "track without number");
            if (yyjson_val *v = yyjson_obj_get(track, "title")) out.push_back("  title " + str_of(v));
            if (yyjson_val *v = yyjson_obj_get(track, "file")) out.push_back("  file " + str_of(v));
            yyjson_val *index;
            yyjson_arr_iter xi = yyjson_arr_iter_with(yyjson_obj_get(track, "indices"));
            while ((index = yyjson_arr_iter_next(&xi)) != nullptr)
                out.push_back("  index " + int_of(yyjson_obj_get(index, "n")) + " " +
                              int_of(yyjson_obj_get(index, "frames")) + " " + int_of(yyjson_obj_get(index, "ms")));
        }
    }
    // Without a "warnings" member the loop does not run, which matches a record with no warnings.
    yyjson_val *w;
    yyjson_arr_iter wi = yyjson_arr_iter_with(yyjson_obj_get(root, "warnings"));
    while ((w = yyjson_arr_iter_next(&wi)) != nullptr) out.push_back("warning " + str_of(w));
    return out;
}

// The first differing line, or "" when both readings agree.
std::string first_difference(const Lines &want, const Lines &got) {
    // Runs to the end of the longer list, so lines missing at the end of either reading are found
    // as well.
    for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
        // "<end>" makes a temporary string, which the reference keeps alive to the end of this
        // round.
        const std::string &a = i < want.size() ? want[i] : "<end>";
        const std::string &b = i < got.size() ? got[i] : "<end>";
        if (a != b) return "line " + std::to_string(i) + ": queries say [" + a + "], document says [" + b + "]";
    }
    return "";
}

TEST(ResultJson, CorpusReadsBackAsTheQueriesAnswer) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    size_t files = 0;
    for (const char *folder : {"m3u", "hls", "streaming", "cue"}) {
        for (const std::string &path : vokra_test::corpus_files(folder)) {
            ++files;
            vokra_parse_file(path.c_str());
            const char *text = vokra_result_json();
            if (std::strcmp(text, "{}") == 0) {
                // The short answer is accepted only when the queries can show a text that explains
                // it. Otherwise a writer that gave up for no reason would pass for every file.
                EXPECT_TRUE(record_has_loose_text()) << path;
                continue;
            }
            yyjson_doc *doc = yyjson_read(text, std::strlen(text), 0);
            ASSERT_NE(doc, nullptr) << path;
            // Both readings describe the parse made above, as neither query_lines nor
            // document_lines starts another. The check is an EXPECT, so a difference does not skip
            // the freeing of the document or the remaining files.
            EXPECT_EQ(first_difference(query_lines(), document_lines(yyjson_doc_get_root(doc))), "") << path;
            yyjson_doc_free(doc);
        }
    }
    // An empty corpus would otherwise pass without a single comparison.
    EXPECT_GT(files, 0u);
    // Drops the last file's record, so nothing of the corpus is left for a test that runs later.
    vokra_clear();
}

}  // namespace
