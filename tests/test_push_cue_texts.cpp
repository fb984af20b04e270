// A CUE sheet pushed through a stream keeps its texts when the text blocks
// they were read from are given up: a sheet of several text blocks reads,
// after the finish, as the whole-text parse of the same bytes does.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "vokra_engine.h"

namespace {

using Parser = std::unique_ptr<vokra_parser, void (*)(vokra_parser *)>;

Parser new_parser() { return Parser(vokra_parser_new(), vokra_parser_free); }

// About 5 MB: more than two of the stream's text blocks. A FILE line every
// 50 tracks, and titles, performers and ISRCs that differ from track to track.
std::string large_sheet() {
    std::string s = "PERFORMER \"Sheet Performer\"\nTITLE \"Sheet Title\"\n";
    for (int t = 1; t <= 40000; ++t) {
        std::string n = std::to_string(t);
        if (t % 50 == 1) s += "FILE \"disc " + n + ".flac\" WAVE\n";
        s += "  TRACK " + n + " AUDIO\n    TITLE \"Title of track " + n + "\"\n    PERFORMER \"Performer " + n +
             "\"\n    ISRC ISRC" + n + "\n    INDEX 01 00:" + std::to_string(t % 60) + ":00\n";
    }
    return s;
}

// Every text of the sheet, track by track, as the object's queries give it.
std::vector<std::string> sheet_texts(const vokra_parser *p) {
    std::vector<std::string> texts;
    for (const char *key : {"TITLE", "PERFORMER"}) {
        const char *v = vokra_parser_cue_meta(p, key);
        texts.push_back(v != nullptr ? v : "(none)");
    }
    int32_t tracks = vokra_parser_cue_track_count(p);
    for (int32_t t = 0; t < tracks; ++t)
        for (int32_t k = 0; k < vokra_cue_track_field_name_count(); ++k) {
            const char *v = vokra_parser_cue_track_field(p, t, vokra_cue_track_field_name(k));
            texts.push_back(v != nullptr ? v : "(none)");
        }
    return texts;
}

struct Case {
    const char *name;
    size_t chunk;
    bool release;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class PushCueTexts : public testing::TestWithParam<Case> {};

TEST_P(PushCueTexts, TextsOutliveTheirBlocks) {
    const std::string sheet = large_sheet();
    Parser whole = new_parser();
    ASSERT_EQ(vokra_parser_parse(whole.get(), sheet.data(), sheet.size(), VOKRA_FORMAT_CUE), VOKRA_OK);
    const std::vector<std::string> expected = sheet_texts(whole.get());
    ASSERT_EQ(vokra_parser_cue_track_count(whole.get()), 40000);

    Parser p = new_parser();
    ASSERT_EQ(vokra_parser_stream_begin(p.get(), VOKRA_FORMAT_CUE, nullptr), VOKRA_OK);
    for (size_t at = 0; at < sheet.size(); at += GetParam().chunk) {
        size_t n = std::min(GetParam().chunk, sheet.size() - at);
        ASSERT_EQ(vokra_parser_stream_feed(p.get(), sheet.data() + at, n), VOKRA_OK);
        if (GetParam().release) vokra_parser_stream_release(p.get());
    }
    ASSERT_EQ(vokra_parser_stream_finish(p.get()), VOKRA_OK);
    EXPECT_EQ(vokra_parser_stream_items(p.get()), 40000);
    EXPECT_EQ(sheet_texts(p.get()), expected);
}

INSTANTIATE_TEST_SUITE_P(Chunks, PushCueTexts,
                         testing::Values(Case{"kept_64k", 65536, false}, Case{"released_64k", 65536, true},
                                         Case{"released_1m", size_t{1} << 20, true}),
                         [](const testing::TestParamInfo<Case> &row) { return std::string(row.param.name); });

}  // namespace
