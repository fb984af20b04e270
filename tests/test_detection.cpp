// The "detection" option: the strict rules (the default, and those of the
// process-wide face) answer as the fixed markers say, whatever the other
// options; the lenient rules also know headerless lists of locations,
// sheets without FILE lines, blank texts, headers after comment lines and
// the object's kept URL schemes, for vokra_parser_detect and for parses
// with detection alike.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace {

using vokra_test::new_parser;
using vokra_test::parse_with;
using vokra_test::ParserPtr;
using vokra_test::str_or_null;

constexpr int32_t M3U = VOKRA_FORMAT_M3U;
constexpr int32_t HLS = VOKRA_FORMAT_M3U8_HLS;
constexpr int32_t STREAM = VOKRA_FORMAT_STREAMING_LIST;
constexpr int32_t CUE = VOKRA_FORMAT_CUE;
constexpr int32_t NONE = VOKRA_FORMAT_UNKNOWN;

using Options = std::vector<std::pair<const char *, const char *>>;

struct Row {
    const char *label;
    Options options;  // set on both objects, beside "detection"
    std::string text;
    int32_t strict;    // the format under the strict rules
    int32_t lenient;   // ... and under the lenient ones
    int32_t status;    // of a lenient parse with detection
    std::vector<std::string> locations;  // its items
};

std::vector<Row> rows() {
    const std::string rtp = "Camera 1,rtp://239.0.0.1:5004\nCamera 2,rtp://239.0.0.2:5004\n";
    const std::string hls =
        "# from https://example.com/notes\n#\n#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow/index.m3u8\n";
    return {
        {"headerless list of names", {}, "song1.mp3\n", NONE, M3U, VOKRA_OK, {"song1.mp3"}},
        {"headerless paths and URLs", {}, "# mine\n/music/a.flac\nC:\\Music\\b.mp3\nhttp://radio.example/live\n",
         STREAM, M3U, VOKRA_OK, {"/music/a.flac", "C:\\Music\\b.mp3", "http://radio.example/live"}},
        {"headerless list, accept", {{"headerless-m3u", "accept"}}, "a/b\n../c.ogg\n", NONE, M3U, VOKRA_OK,
         {"a/b", "../c.ogg"}},
        {"name,URL lines are no headerless list", {}, "A,http://a.example/\n", STREAM, STREAM, VOKRA_OK,
         {"http://a.example/"}},
        {"prose is no headerless list", {}, "Hello world\nsong1.mp3\n", NONE, NONE, VOKRA_ERR_FORMAT, {}},
        {"rtp list, default schemes", {}, rtp, NONE, NONE, VOKRA_ERR_FORMAT, {}},
        {"rtp list, rtp kept", {{"streaming-schemes", "rtp"}}, rtp, NONE, STREAM, VOKRA_OK,
         {"rtp://239.0.0.1:5004", "rtp://239.0.0.2:5004"}},
        {"rtp list, any scheme", {{"streaming-schemes", "*"}}, rtp, NONE, STREAM, VOKRA_OK,
         {"rtp://239.0.0.1:5004", "rtp://239.0.0.2:5004"}},
        {"rtp list, udp kept", {{"streaming-schemes", "udp"}}, rtp, NONE, NONE, VOKRA_ERR_FORMAT, {}},
        {"sheet without FILE", {}, "TITLE \"x\"\nTRACK 01 AUDIO\n  INDEX 01 00:00:00\n", NONE, CUE, VOKRA_OK, {""}},
        {"empty text", {}, "", NONE, M3U, VOKRA_OK, {}},
        {"blank text", {}, " \r\n\t\n\n", NONE, M3U, VOKRA_OK, {}},
        {"HLS after comment lines", {}, hls, STREAM, HLS, VOKRA_ERR_FORMAT, {}},
        {"M3U after comment lines", {}, "# by hand\n#EXTM3U\n#EXTINF:1,A\na.mp3\n", NONE, M3U, VOKRA_OK, {"a.mp3"}},
        {"M3U with header", {}, "#EXTM3U\nx.mp3\n", M3U, M3U, VOKRA_OK, {"x.mp3"}},
        {"HLS with header", {}, "#EXTM3U\n#EXT-X-TARGETDURATION:4\ns.ts\n", HLS, HLS, VOKRA_ERR_FORMAT, {}},
    };
}

std::vector<std::string> locations(const vokra_parser *p) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < vokra_parser_item_count(p); ++i)
        out.push_back(str_or_null(vokra_parser_item_location(p, i)));
    return out;
}

TEST(Detection, StrictAndLenientRules) {
    for (const Row &row : rows()) {
        ParserPtr strict = new_parser(), lenient = new_parser();
        for (const auto &[name, value] : row.options) {
            ASSERT_EQ(vokra_parser_set_option(strict.get(), name, value), VOKRA_OK) << name;
            ASSERT_EQ(vokra_parser_set_option(lenient.get(), name, value), VOKRA_OK) << name;
        }
        ASSERT_EQ(vokra_parser_set_option(lenient.get(), "detection", "lenient"), VOKRA_OK);
        const std::string &t = row.text;
        // The strict rules are the process-wide ones, whatever else is set.
        EXPECT_EQ(vokra_detect(t.data(), t.size()), row.strict) << row.label;
        EXPECT_EQ(vokra_parser_detect(strict.get(), t.data(), t.size()), row.strict) << row.label;
        EXPECT_EQ(vokra_parser_detect(lenient.get(), t.data(), t.size()), row.lenient) << row.label;
        EXPECT_EQ(parse_with(lenient.get(), t), row.status) << row.label << ": "
                                                            << vokra_parser_last_error(lenient.get());
        EXPECT_EQ(vokra_parser_detected_format(lenient.get()), row.lenient) << row.label;
        EXPECT_EQ(locations(lenient.get()), row.locations) << row.label;
        if (row.status == VOKRA_OK) {
            EXPECT_STREQ(vokra_parser_last_error(lenient.get()), "") << row.label;
        }
    }
}

// A format the caller names is read by its own rules: the option only
// changes what detection answers.
TEST(Detection, NamedFormatsAreNotDetected) {
    ParserPtr p = new_parser();
    ASSERT_EQ(vokra_parser_set_option(p.get(), "detection", "lenient"), VOKRA_OK);
    EXPECT_EQ(parse_with(p.get(), "song1.mp3\n", M3U), VOKRA_ERR_FORMAT);
    EXPECT_STREQ(vokra_parser_last_error(p.get()), "Not a valid M3U file. Missing header.");
    EXPECT_EQ(parse_with(p.get(), "", M3U), VOKRA_ERR_FORMAT);
    ASSERT_EQ(vokra_parser_set_option(p.get(), "detection", "strict"), VOKRA_OK);
    EXPECT_EQ(parse_with(p.get(), "song1.mp3\n"), VOKRA_ERR_FORMAT);
    EXPECT_STREQ(vokra_parser_last_error(p.get()), "unknown playlist format");
    EXPECT_EQ(vokra_parser_set_option(p.get(), "detection", "loose"), VOKRA_ERR_ARG);
}

// Two corpus files that the strict rules misread: a headerless list of one
// name (unknown) and an HLS master manifest that opens with comment lines
// (a streaming list whose entry is a comment).
TEST(DetectionCorpus, LenientRulesReadTheHeaderlessListAndRefuseTheManifest) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    struct File {
        const char *path;
        int32_t strict, lenient;
    };
    const File files[] = {{"m3u/mopidy__one.m3u", NONE, M3U}, {"hls/grafov-m3u8__master-with-hlsv7.m3u8", STREAM, HLS}};
    for (const File &f : files) {
        std::string path = vokra_test::corpus_dir() + "/" + f.path;
        ParserPtr strict = new_parser(), lenient = new_parser();
        ASSERT_EQ(vokra_parser_set_option(lenient.get(), "detection", "lenient"), VOKRA_OK);
        vokra_parser_parse_file(strict.get(), path.c_str());
        vokra_parser_parse_file(lenient.get(), path.c_str());
        EXPECT_EQ(vokra_parser_detected_format(strict.get()), f.strict) << f.path;
        EXPECT_EQ(vokra_parser_detected_format(lenient.get()), f.lenient) << f.path;
    }
    ParserPtr p = new_parser();
    ASSERT_EQ(vokra_parser_set_option(p.get(), "detection", "lenient"), VOKRA_OK);
    std::string one = vokra_test::corpus_dir() + "/m3u/mopidy__one.m3u";
    ASSERT_EQ(vokra_parser_parse_file(p.get(), one.c_str()), VOKRA_OK);
    EXPECT_EQ(locations(p.get()), std::vector<std::string>{"song1.mp3"});
}

}  // namespace
