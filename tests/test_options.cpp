// The parser options, which exist on objects only: their defaults are the
// process-wide rules; "title-comma", "headerless-m3u", "streaming-schemes"
// and "cue-file" each change one rule; bad names and values are refused, and
// a set option lasts through clears and parses.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace {

using vokra_test::new_parser;
using vokra_test::parse;
using vokra_test::parse_with;
using vokra_test::ParserPtr;
using vokra_test::str_or_null;

// The titles of the object's items, in order.
std::vector<std::string> titles(const vokra_parser *p) {
    // A null title still takes its place in the list as the text str_or_null gives for null, so
    // position i here is item i, and comparing the whole list also checks the item count.
    std::vector<std::string> out;
    for (int32_t i = 0; i < vokra_parser_item_count(p); ++i) out.push_back(str_or_null(vokra_parser_item_title(p, i)));
    return out;
}

TEST(Options, DefaultsAreTheProcessWideRules) {
    // One text for each option: a title with a comma of its own, a list without a header, an rtmp
    // entry beside an http one, and a sheet whose second FILE stands between a TRACK and its INDEX
    // 01. A default that differed from the process-wide rule would show in the JSON of at least
    // one of them.
    const std::string inputs[] = {
        "#EXTM3U\n#EXTINF:1,Hello, World\nhttp://a\n",
        "/music/a.mp3\n/music/b.mp3\n",
        "A,rtmp://x\nB,http://y\n",
        "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nFILE \"b.wav\" WAVE\nINDEX 01 00:00:00\n",
    };
    // One object serves all 16 pairs of text and format, so something left over from the parse
    // before would show as a difference too.
    ParserPtr p = new_parser();
    for (const std::string &text : inputs)
        for (int32_t format : {VOKRA_FORMAT_AUTO, VOKRA_FORMAT_M3U, VOKRA_FORMAT_STREAMING_LIST, VOKRA_FORMAT_CUE}) {
            // The process-wide parse gives the expected status and JSON. Its status is compared,
            // not required to be OK, because some pairs fail, such as the headerless paths read as
            // M3U; the failures must agree as well.
            int32_t a = parse(text, format);
            std::string want = vokra_result_json_ext();
            EXPECT_EQ(parse_with(p.get(), text, format), a);
            EXPECT_EQ(vokra_parser_result_json_ext(p.get()), want);
        }
}

TEST(Options, TitleCommaFirst) {
    ParserPtr p = new_parser();
    ASSERT_EQ(vokra_parser_set_option(p.get(), "title-comma", "first"), VOKRA_OK);
    ASSERT_EQ(parse_with(p.get(), "#EXTM3U\n#EXTINF:1 a=\"x,y\",The Good, the Bad and the Ugly\nhttp://a\n"), VOKRA_OK);
    EXPECT_EQ(titles(p.get()), std::vector<std::string>{"The Good, the Bad and the Ugly"});
    EXPECT_STREQ(vokra_parser_item_attr(p.get(), 0, "a"), "x,y");  // a quoted comma is no title comma
    // The same object is switched back, so a later value replaces the earlier one. Split at its
    // last comma, "Hello, World" leaves "World", without the space after the comma.
    ASSERT_EQ(vokra_parser_set_option(p.get(), "title-comma", "last"), VOKRA_OK);
    ASSERT_EQ(parse_with(p.get(), "#EXTM3U\n#EXTINF:1,Hello, World\nhttp://a\n"), VOKRA_OK);
    EXPECT_EQ(titles(p.get()), std::vector<std::string>{"World"});
}

// The three title rules on the lines that tell them apart: a title with a
// comma of its own, attributes written after a leading comma, a quoted comma.
TEST(Options, TitleCommaRules) {
    // What one rule makes of an #EXTINF line: the title, and the attributes left over for the
    // item.
    struct Rule {
        std::string title;
        std::vector<std::string> attrs;  // "key=value", in order
    };
    // One #EXTINF line with its expected outcome under "last", "first" and "after-attributes".
    struct Row {
        const char *extinf;
        Rule last, first, after;
    };
    const std::string on_air = "On-Air. \xD0\x91\xD0\xB5\xD0\xB4\xD0\xBD\xD1\x8B\xD0\xB5, "
                               "\xD0\xB1\xD0\xBE\xD0\xB3\xD0\xB0\xD1\x82\xD1\x8B\xD0\xB5";
    // In the second row, "last" cuts before Name and leaves the leading comma stuck to the first
    // key, hence ",tvg-id". "first" cuts at the leading comma, so the attributes become title text
    // and none are read. "after-attributes" reads the attributes behind the leading comma and
    // takes the title after the comma that follows them. In the third row a space parts the
    // leading comma from the key, so "last" reads a plain "tvg-logo".
    const Row rows[] = {
        {"#EXTINF:-1 tvg-id=\"1\",On-Air. \xD0\x91\xD0\xB5\xD0\xB4\xD0\xBD\xD1\x8B\xD0\xB5, "
         "\xD0\xB1\xD0\xBE\xD0\xB3\xD0\xB0\xD1\x82\xD1\x8B\xD0\xB5",
         {"\xD0\xB1\xD0\xBE\xD0\xB3\xD0\xB0\xD1\x82\xD1\x8B\xD0\xB5", {"tvg-id=1"}},
         {on_air, {"tvg-id=1"}},
         {on_air, {"tvg-id=1"}}},
        {"#EXTINF:-1,tvg-id=\"x\" tvg-name=\"Y\",Name",
         {"Name", {",tvg-id=x", "tvg-name=Y"}},
         {"tvg-id=\"x\" tvg-name=\"Y\",Name", {}},
         {"Name", {"tvg-id=x", "tvg-name=Y"}}},
        {"#EXTINF:-1, tvg-logo=\"a,b\" ,Spaced, out",
         {"out", {"tvg-logo=a,b"}},
         {"tvg-logo=\"a,b\" ,Spaced, out", {}},
         {"Spaced, out", {"tvg-logo=a,b"}}},
        {"#EXTINF:1 a=\"x,y\",The Good, the Bad",
         {"the Bad", {"a=x,y"}},
         {"The Good, the Bad", {"a=x,y"}},
         {"The Good, the Bad", {"a=x,y"}}},
        {"#EXTINF:5,Hello, World", {"World", {}}, {"Hello, World", {}}, {"Hello, World", {}}},
        // A key=value after the leading comma but no comma after it: the
        // leading comma is the title's.
        {"#EXTINF:5,E=mc2 explained", {"E=mc2 explained", {}}, {"E=mc2 explained", {}}, {"E=mc2 explained", {}}},
    };
    for (const Row &row : rows) {
        // Pairs each option value with its expectation by pointer; the pointers refer to the
        // current row, which outlives this array.
        const std::pair<const char *, const Rule *> rules[] = {
            {"last", &row.last}, {"first", &row.first}, {"after-attributes", &row.after}};
        for (const auto &[value, want] : rules) {
            // A new object for each value, so no pair depends on an option set by the one before.
            ParserPtr p = new_parser();
            ASSERT_EQ(vokra_parser_set_option(p.get(), "title-comma", value), VOKRA_OK);
            ASSERT_EQ(parse_with(p.get(), std::string("#EXTM3U\n") + row.extinf + "\nhttp://a/\n"), VOKRA_OK);
            EXPECT_EQ(titles(p.get()), std::vector<std::string>{want->title}) << row.extinf << ", " << value;
            // Attributes are compared as an ordered list, so an extra, missing or reordered one
            // fails; an empty expectation means the item has none.
            std::vector<std::string> attrs;
            for (int32_t a = 0; a < vokra_parser_item_attr_count(p.get(), 0); ++a)
                attrs.push_back(str_or_null(vokra_parser_item_attr_key(p.get(), 0, a)) + "=" +
                                str_or_null(vokra_parser_item_attr_value(p.get(), 0, a)));
            EXPECT_EQ(attrs, want->attrs) << row.extinf << ", " << value;
        }
    }
}

TEST(Options, HeaderlessM3u) {
    ParserPtr p = new_parser();
    // A comment, a blank line and two entries: the count of 2 below shows that the first two give
    // no items.
    const std::string plain = "# a comment\n/music/a.mp3\n\nb.flac\n";
    EXPECT_EQ(parse_with(p.get(), plain, VOKRA_FORMAT_M3U), VOKRA_ERR_FORMAT);
    ASSERT_EQ(vokra_parser_set_option(p.get(), "headerless-m3u", "accept"), VOKRA_OK);
    ASSERT_EQ(parse_with(p.get(), plain, VOKRA_FORMAT_M3U), VOKRA_OK);
    ASSERT_EQ(vokra_parser_item_count(p.get()), 2);
    EXPECT_STREQ(vokra_parser_item_location(p.get(), 1), "b.flac");
    // With the option set, even an empty text is an M3U without items and not a format error.
    EXPECT_EQ(parse_with(p.get(), "", VOKRA_FORMAT_M3U), VOKRA_OK);
    // With a header the option changes nothing; comment lines may come
    // before it, other lines end the wait for it.
    const std::pair<const char *, int32_t> headers[] = {
        {"#EXTM3U a=1\nx.mp3\n", 1}, {"# made by hand\n#EXTM3U a=1\nx.mp3\n", 1},
        {"#EXTINF:1,A\n#EXTM3U a=1\nx.mp3\n", 0}, {"x.mp3\n#EXTM3U a=1\n", 0}};
    // The count tells whether the header was recognized: its a=1 is read after a comment line (1),
    // but not once an #EXTINF or a location has come first (0). The parse succeeds either way.
    for (const auto &[text, count] : headers) {
        ASSERT_EQ(parse_with(p.get(), text, VOKRA_FORMAT_M3U), VOKRA_OK) << text;
        EXPECT_EQ(vokra_parser_m3u_header_attr_count(p.get()), count) << text;
    }
}

TEST(Options, StreamingSchemes) {
    // B has its scheme in capitals, D one that only "*" takes, E no scheme at all, and F nothing
    // but a blank before "://".
    const std::string list = "A,rtmp://x\nB,HTTP://y\nC,udp://@239.0.0.1:1234\nD,mitv://z\nE,notaurl\nF, ://bare\n";
    struct Row {
        const char *value;
        std::vector<std::string> titles;
    };
    // The value is the whole set and adds to nothing: "rtmp,udp" drops the http entry B. "http"
    // matches "HTTP", and "*" takes any scheme but still refuses E and F, which have none.
    const Row rows[] = {
        {"http,https,rtsp", {"B"}},
        {"rtmp,udp", {"A", "C"}},
        {"*", {"A", "B", "C", "D"}},
    };
    for (const Row &row : rows) {
        ParserPtr p = new_parser();
        ASSERT_EQ(vokra_parser_set_option(p.get(), "streaming-schemes", row.value), VOKRA_OK) << row.value;
        // Entries left out by their scheme do not fail the parse.
        ASSERT_EQ(parse_with(p.get(), list, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
        EXPECT_EQ(titles(p.get()), row.titles) << row.value;
    }
}

TEST(Options, CueFileOfIndex) {
    // Tracks 2 and 3 each have INDEX 00 in one file and INDEX 01 in the next, so the file in force
    // at the TRACK line differs from the one at INDEX 01.
    const std::string sheet =
        "FILE \"1.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 04:00:00\n"
        "FILE \"2.wav\" WAVE\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 00 03:00:00\nFILE \"3.wav\" WAVE\n"
        "INDEX 01 00:00:00\n";
    struct Row {
        const char *value;
        std::vector<std::string> files;
    };
    // For track 2, "track" gives 1.wav, current at its TRACK line, while "index" gives 2.wav,
    // current at its INDEX 01; INDEX 00 does not decide it. Track 1 reads the same either way.
    const Row rows[] = {{"track", {"1.wav", "1.wav", "2.wav"}}, {"index", {"1.wav", "2.wav", "3.wav"}}};
    for (const Row &row : rows) {
        ParserPtr p = new_parser();
        ASSERT_EQ(vokra_parser_set_option(p.get(), "cue-file", row.value), VOKRA_OK);
        ASSERT_EQ(parse_with(p.get(), sheet, VOKRA_FORMAT_CUE), VOKRA_OK);
        std::vector<std::string> files;
        for (int32_t t = 0; t < vokra_parser_cue_track_count(p.get()); ++t) {
            files.push_back(str_or_null(vokra_parser_cue_track_field(p.get(), t, "FILE")));
            // The item made from a track must name the same file as the track's FILE field, so the
            // option has to reach both.
            EXPECT_EQ(str_or_null(vokra_parser_item_location(p.get(), t)), files.back());
        }
        EXPECT_EQ(files, row.files) << row.value;
    }
}

TEST(Options, ErrorsAndPersistence) {
    ParserPtr p = new_parser();
    struct Row {
        const char *name;
        const char *value;
        const char *message;
    };
    // Names match by exact case, a scheme list may have no empty or spaced element, and a null
    // name and a null value share one message.
    const Row rows[] = {
        {"title-comma", "middle", "bad value for option title-comma"},
        {"Title-Comma", "first", "unknown option Title-Comma"},
        {"streaming-schemes", "", "bad value for option streaming-schemes"},
        {"streaming-schemes", "http,,udp", "bad value for option streaming-schemes"},
        {"streaming-schemes", "ht tp", "bad value for option streaming-schemes"},
        {nullptr, "x", "null option"},
        {"cue-file", nullptr, "null option"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(vokra_parser_set_option(p.get(), row.name, row.value), VOKRA_ERR_ARG);
        EXPECT_STREQ(vokra_parser_last_error(p.get()), row.message);
    }
    // Without an object there is nowhere to leave a message, so only the status is checked.
    EXPECT_EQ(vokra_parser_set_option(nullptr, "title-comma", "first"), VOKRA_ERR_ARG);
    // Options survive clears and parses.
    ASSERT_EQ(vokra_parser_set_option(p.get(), "title-comma", "first"), VOKRA_OK);
    vokra_parser_clear(p.get());
    ASSERT_EQ(parse_with(p.get(), "#EXTM3U\n#EXTINF:1,a, b\nx\n"), VOKRA_OK);
    ASSERT_EQ(parse_with(p.get(), "#EXTM3U\n#EXTINF:1,c, d\nx\n"), VOKRA_OK);
    // Under "last" this title would be "d". The single entry also shows that the second parse
    // replaced the first one's item.
    EXPECT_EQ(titles(p.get()), std::vector<std::string>{"c, d"});
}

// A successful set_option clears the message an earlier failure left, and
// nothing else: the items, warnings, format and status of the result stay.
TEST(Options, SuccessClearsTheLastErrorOnly) {
    // One way to leave an error behind; a null message stands for the system's text for ENOENT,
    // which is built in the loop.
    struct Row {
        const char *label;
        void (*fail)(vokra_parser *);
        const char *message;
    };
    const Row rows[] = {
        {"failed parse",
         [](vokra_parser *p) { parse_with(p, "#EXTM3U\n#EXTINF:1,x\na.mp3\n#EXT-X-ENDLIST\n", VOKRA_FORMAT_M3U); },
         "HLS manifest detected; not parsed as playlist items"},
        {"failed set_option", [](vokra_parser *p) { vokra_parser_set_option(p, "cue-file", "nowhere"); },
         "bad value for option cue-file"},
        {"failed file read",
         [](vokra_parser *p) { vokra_parser_parse_file(p, "/nonexistent/list.m3u"); },
         nullptr},
    };
    for (const Row &row : rows) {
        ParserPtr p = new_parser();
        // A good result comes first, so that there is an item to preserve where the failing call
        // leaves it alone.
        ASSERT_EQ(parse_with(p.get(), "#EXTM3U\n#EXTINF:1,a\na.mp3\n#EXT-X-UNKNOWN\n"), VOKRA_OK);
        row.fail(p.get());
        const std::string message = row.message != nullptr ? row.message : "io: " + std::string(std::strerror(ENOENT));
        ASSERT_EQ(vokra_parser_last_error(p.get()), message) << row.label;
        // Only the failed file read leaves an errno; the other failures report 0.
        EXPECT_EQ(vokra_parser_last_errno(p.get()), row.message != nullptr ? 0 : ENOENT) << row.label;
        // The whole result as before, but for the message.
        std::string want = vokra_parser_result_json_ext(p.get());
        // The expected JSON is taken after the failure and differs only in this field, so the test
        // judges set_option alone, not what the failure did to the result. The messages used here
        // need no JSON escaping, so the plain text can be searched for.
        const std::string failed = std::string("\"last_error\":\"") + message + "\"";
        // This must stop the test when the text is not found, because replace would throw on npos.
        ASSERT_NE(want.find(failed), std::string::npos) << want;
        want.replace(want.find(failed), failed.size(), "\"last_error\":\"\"");
        EXPECT_EQ(vokra_parser_set_option(p.get(), "title-comma", "last"), VOKRA_OK) << row.label;
        EXPECT_STREQ(vokra_parser_last_error(p.get()), "") << row.label;
        EXPECT_EQ(vokra_parser_last_errno(p.get()), 0) << row.label;
        EXPECT_EQ(vokra_parser_result_json_ext(p.get()), want) << row.label;
    }
}

TEST(Options, CueFileOfIndexOnTheCorpusSheetWithAppendedGaps) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    std::string path = vokra_test::corpus_dir() + "/cue/flacon__Multiple_WAV_Files_With_Gaps_Noncompliant.cue";
    // by_track keeps the defaults, so the two objects differ in this one option.
    ParserPtr by_track = new_parser(), by_index = new_parser();
    ASSERT_EQ(vokra_parser_set_option(by_index.get(), "cue-file", "index"), VOKRA_OK);
    ASSERT_EQ(vokra_parser_parse_file(by_track.get(), path.c_str()), VOKRA_OK);
    ASSERT_EQ(vokra_parser_parse_file(by_index.get(), path.c_str()), VOKRA_OK);
    int32_t n = vokra_parser_cue_track_count(by_index.get());
    // At least two tracks are needed, or the comparison of neighbours below would not run.
    ASSERT_GT(n, 1);
    std::string last_file = str_or_null(vokra_parser_cue_track_field(by_index.get(), n - 1, "FILE"));
    bool seen_by_track = false;
    for (int32_t t = 0; t < n; ++t) {
        seen_by_track = seen_by_track || str_or_null(vokra_parser_cue_track_field(by_track.get(), t, "FILE")) == last_file;
        if (t > 0) {  // each track after the first now names a file of its own
            EXPECT_NE(str_or_null(vokra_parser_cue_track_field(by_index.get(), t, "FILE")),
                      str_or_null(vokra_parser_cue_track_field(by_index.get(), t - 1, "FILE")));
        }
    }
    EXPECT_FALSE(seen_by_track);  // the default reading never reaches the last file
}

}  // namespace
