// The "warnings" option: under "defects" a line whose content the result
// keeps draws no warning and each remaining warning names its tag, while the
// result itself is the default one; and the count of warnings past the 512
// kept, on both faces and in the extended JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

using vokra_test::new_parser;
using vokra_test::parse;
using vokra_test::parse_with;
using vokra_test::ParserPtr;
using vokra_test::str_or_null;

struct Warned {
    std::string text;
    int32_t line;
    bool operator==(const Warned &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Warned &w) { return os << w.line << ": " << w.text; }

std::vector<Warned> warnings_of(const vokra_parser *p) {
    std::vector<Warned> out;
    for (int32_t i = 0; i < vokra_parser_warning_count(p); ++i)
        out.push_back({str_or_null(vokra_parser_warning(p, i)), vokra_parser_warning_line(p, i)});
    return out;
}

// The extended JSON up to its warnings: everything the option must leave
// as the default reads it.
std::string without_warnings(const char *json) {
    std::string s = json;
    size_t at = s.rfind(",\"warnings\":[");
    return at == std::string::npos ? s : s.substr(0, at);
}

std::string lines(const std::string &line, int times) {
    std::string out;
    for (int k = 0; k < times; ++k) out += line;
    return out;
}

struct Row {
    const char *label;
    std::string text;
    int32_t format;
    std::vector<Warned> defects;  // under "warnings" = "defects"
};

// One row per warning site: lines the result keeps, lines the format lets a
// reader pass over, and the defects that still warn, each naming its tag.
const Row kRows[] = {
    {"m3u: option lines kept", "#EXTM3U\n#EXTVLCOPT:a=1\n#KODIPROP:k=v\n#EXTHTTP:{}\n#EXTINF:1,t\nhttp://x\n",
     VOKRA_FORMAT_M3U, {}},
    {"m3u: tags passed over and comments",
     "#EXTM3U\n#PLAYLIST:x\n#EXTIMG:y\n#EXT-X-SUB-URL z\n#EXTALBUMARTURL:u\n# note\n#\xE6\xB3\xA8\n#EXTM3U\n"
     "#EXTINF:1,t\nhttp://x\n",
     VOKRA_FORMAT_M3U, {}},
    {"m3u: trimmed and bare locations", "#EXTM3U\n  a.mp3  \nb.mp3\n", VOKRA_FORMAT_M3U, {}},
    {"m3u: option tags without colon", "#EXTM3U\n#EXTVLCOPT\n#kodiprop x=1\n#EXTHTTP-a\nhttp://x\n",
     VOKRA_FORMAT_M3U,
     {{"m3u: ignored tag #EXTVLCOPT without colon", 2},
      {"m3u: ignored tag #kodiprop without colon", 3},
      {"m3u: ignored tag #EXTHTTP-a without colon", 4}}},
    {"m3u: option past the 64 kept", "#EXTM3U\n" + lines("#EXTVLCOPT:a\n", 64) + "#KODIPROP:b\nhttp://x\n",
     VOKRA_FORMAT_M3U, {{"m3u: ignored tag #KODIPROP past 64 option lines", 66}}},
    {"m3u: invalid EXTINF", "#EXTM3U\n#EXTINF\nhttp://x\n", VOKRA_FORMAT_M3U, {{"m3u: invalid EXTINF", 2}}},
    {"cue: REM lines kept, bare REM",
     "REM GENRE Rock\nREM\nFILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nREM X y\nINDEX 01 00:00:00\n", VOKRA_FORMAT_CUE,
     {}},
    {"cue: defects name their keyword",
     "INDEX 01 00:00:00\nFLAGS DCP\nFILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE\nINDEX 01 0:0\nINDEX x\n"
     "PREGAP 1:2\nJUNK here\n",
     VOKRA_FORMAT_CUE,
     {{"cue: INDEX before TRACK ignored", 1},
      {"cue: FLAGS before TRACK ignored", 2},
      {"cue: empty TITLE value", 5},
      {"cue: malformed INDEX time", 6},
      {"cue: malformed INDEX", 7},
      {"cue: malformed PREGAP time", 8},
      {"cue: garbage: JUNK here", 9}}},
    {"streaming: heading, comments, a scheme not kept",
     "News,#genre#\n#comment\n// note\nA,rtmp://a\nB,http://b\nSport,#group#\n", VOKRA_FORMAT_STREAMING_LIST, {}},
    {"streaming: lines without URL", "B,http://b\nno address here\nC,\n", VOKRA_FORMAT_STREAMING_LIST,
     {{"streaming: dropped line without URL", 2}, {"streaming: dropped line without URL", 3}}},
    {"encoding: the fallback chain", "#EXTM3U\n#EXTINF:1,caf\xE9\nhttp://x\n", VOKRA_FORMAT_M3U, {}},
};

TEST(WarningModes, DefectsKeepTheResultAndNameTheirTags) {
    for (const Row &row : kRows) {
        SCOPED_TRACE(row.label);
        ParserPtr all = new_parser(), defects = new_parser();
        ASSERT_EQ(vokra_parser_set_option(all.get(), "warnings", "all"), VOKRA_OK);
        ASSERT_EQ(vokra_parser_set_option(defects.get(), "warnings", "defects"), VOKRA_OK);
        ASSERT_EQ(parse_with(all.get(), row.text, row.format), VOKRA_OK);
        ASSERT_EQ(parse_with(defects.get(), row.text, row.format), VOKRA_OK);
        EXPECT_EQ(warnings_of(defects.get()), row.defects);
        // Every row warns by default, at least once per defect.
        EXPECT_GT(vokra_parser_warning_count(all.get()), 0);
        EXPECT_GE(warnings_of(all.get()).size(), row.defects.size());
        // "all" is the default, to the byte; "defects" changes the warnings only.
        int32_t status = parse(row.text, row.format);
        ASSERT_EQ(status, VOKRA_OK);
        EXPECT_EQ(vokra_parser_result_json_ext(all.get()), std::string(vokra_result_json_ext()));
        EXPECT_EQ(without_warnings(vokra_parser_result_json_ext(defects.get())),
                  without_warnings(vokra_parser_result_json_ext(all.get())));
    }
}

// The lines the option silences still come back: the option lines, the REM
// fields, the heading's group.
TEST(WarningModes, SilencedLinesAreInTheResult) {
    ParserPtr p = new_parser();
    ASSERT_EQ(vokra_parser_set_option(p.get(), "warnings", "defects"), VOKRA_OK);
    ASSERT_EQ(parse_with(p.get(), kRows[0].text, VOKRA_FORMAT_M3U), VOKRA_OK);
    ASSERT_EQ(vokra_parser_item_option_count(p.get(), 0), 3);
    EXPECT_STREQ(vokra_parser_item_option_tag(p.get(), 0, 1), "KODIPROP");
    ASSERT_EQ(parse_with(p.get(), kRows[4].text, VOKRA_FORMAT_M3U), VOKRA_OK);
    EXPECT_EQ(vokra_parser_item_option_count(p.get(), 0), 64);
    ASSERT_EQ(parse_with(p.get(), kRows[6].text, VOKRA_FORMAT_CUE), VOKRA_OK);
    EXPECT_STREQ(vokra_parser_cue_rem(p.get(), "GENRE"), "Rock");
    EXPECT_STREQ(vokra_parser_cue_track_rem(p.get(), 0, "X"), "y");
    ASSERT_EQ(parse_with(p.get(), kRows[8].text, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
    ASSERT_EQ(vokra_parser_item_count(p.get()), 1);
    EXPECT_STREQ(vokra_parser_item_group(p.get(), 0), "News");
}

// vokra_detect follows the object's option: its fallback warning is left out.
TEST(WarningModes, DetectFollowsTheOption) {
    ParserPtr p = new_parser();
    ASSERT_EQ(vokra_parser_set_option(p.get(), "warnings", "defects"), VOKRA_OK);
    const std::string gbk = "#EXTM3U\n#EXTINF:1,\xC4\xE3\xBA\xC3\nhttp://x\n";
    EXPECT_EQ(vokra_parser_detect(p.get(), gbk.data(), gbk.size()), VOKRA_FORMAT_M3U);
    EXPECT_EQ(vokra_parser_warning_count(p.get()), 0);
    ASSERT_EQ(vokra_parser_set_option(p.get(), "warnings", "all"), VOKRA_OK);
    EXPECT_EQ(vokra_parser_detect(p.get(), gbk.data(), gbk.size()), VOKRA_FORMAT_M3U);
    ASSERT_EQ(vokra_parser_warning_count(p.get()), 1);
    EXPECT_STREQ(vokra_parser_warning(p.get(), 0), "encoding: GBK fallback");
    EXPECT_EQ(vokra_parser_set_option(p.get(), "warnings", "some"), VOKRA_ERR_ARG);
    EXPECT_STREQ(vokra_parser_last_error(p.get()), "bad value for option warnings");
}

// The cap: 512 warnings kept, the rest counted, on the face under test and
// in the extended JSON only; a clear and the next parse start again at 0.
TEST(WarningModes, DroppedWarningsAreCounted) {
    struct Case {
        int bare_paths;
        int32_t kept;
        int64_t dropped;
    };
    const Case cases[] = {{0, 0, 0}, {512, 512, 0}, {513, 512, 1}, {2000, 512, 1488}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bare_paths);
        ASSERT_EQ(parse("#EXTM3U\n" + lines("a.mp3\n", c.bare_paths), VOKRA_FORMAT_M3U), VOKRA_OK);
        EXPECT_EQ(vokra_warning_count(), c.kept);
        EXPECT_EQ(vokra_warnings_dropped(), c.dropped);
        std::string ext = vokra_result_json_ext();
        EXPECT_NE(ext.find(",\"warnings_dropped\":" + std::to_string(c.dropped) + "}"), std::string::npos);
        EXPECT_EQ(std::string(vokra_result_json()).find("warnings_dropped"), std::string::npos);
    }
    // A fallback decode by vokra_detect past the cap counts as well.
    const std::string gbk = "\xC4\xE3\xBA\xC3";
    vokra_detect(gbk.data(), gbk.size());
    EXPECT_EQ(vokra_warnings_dropped(), 1489);
    vokra_clear();
    EXPECT_EQ(vokra_warnings_dropped(), 0);
}

// On every corpus file the option changes the warnings only, and each
// warning it keeps is one the default gives too, on the same line.
TEST(WarningModes, CorpusDefectsAreAmongTheDefaultWarnings) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    int checked = 0;
    for (const char *folder : {"m3u", "streaming", "cue", "hls", "pls", "xspf"})
        for (const std::string &path : vokra_test::corpus_files(folder)) {
            SCOPED_TRACE(path);
            ParserPtr all = new_parser(), defects = new_parser();
            ASSERT_EQ(vokra_parser_set_option(defects.get(), "warnings", "defects"), VOKRA_OK);
            int32_t status = vokra_parser_parse_file(all.get(), path.c_str());
            ASSERT_EQ(vokra_parser_parse_file(defects.get(), path.c_str()), status);
            EXPECT_EQ(without_warnings(vokra_parser_result_json_ext(defects.get())),
                      without_warnings(vokra_parser_result_json_ext(all.get())));
            std::vector<Warned> by_default = warnings_of(all.get()), kept = warnings_of(defects.get());
            EXPECT_LE(static_cast<int64_t>(kept.size()) + vokra_parser_warnings_dropped(defects.get()),
                      static_cast<int64_t>(by_default.size()) + vokra_parser_warnings_dropped(all.get()));
            // Matched in order by line, as far as the default's kept ones reach.
            size_t at = 0;
            for (const Warned &w : kept) {
                if (by_default.empty() || w.line > by_default.back().line) break;
                while (at < by_default.size() && by_default[at].line != w.line) ++at;
                EXPECT_LT(at, by_default.size()) << w;
                if (at < by_default.size()) ++at;
            }
            ++checked;
        }
    EXPECT_GT(checked, 200);
}

}  // namespace
