// The small fixtures of tests/data, one per format and decoding route, read
// through the file entry points: they are also the seeds of the fuzz replay,
// so a clone without the corpus still exercises every parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

using vokra_test::data_path;
using vokra_test::str_or_null;

struct ItemRow {
    const char *title;
    const char *location;
    // The streaming and CUE rows expect -1, while the 215 second item of extended.m3u expects
    // 215000.
    int32_t duration_ms;
    const char *group;  // the "group-title" attribute, or null for none
};

// One parse and its whole expected outcome. A row may expect a failure, as media.m3u8 does; its
// lists are then empty and its format is still compared.
struct FixtureRow {
    const char *file;
    const char *encoding;  // for vokra_parse_file_enc, or null for vokra_parse_file
    int32_t status;
    int32_t format;
    std::vector<ItemRow> items;
    std::vector<std::string> warnings;
};

const std::vector<FixtureRow> kFixtures = {
    {"extended.m3u", nullptr, VOKRA_OK, VOKRA_FORMAT_M3U,
     {{"News One", "http://tv.example/news1.m3u8", -1, "News"},
      {"Sport Two", "http://tv.example/sport2.m3u8", -1, "Sport"},
      {"live", "/music/radio3.mp3", 215000, "Music"}},
     {"m3u: ignored tag", "m3u: location trimmed"}},
    {"media.m3u8", nullptr, VOKRA_ERR_FORMAT, VOKRA_FORMAT_M3U8_HLS, {}, {}},
    {"streaming.txt", nullptr, VOKRA_OK, VOKRA_FORMAT_STREAMING_LIST,
     {{"\xE4\xB8\xAD\xE5\xA4\xAE\xE4\xB8\x80\xE5\x8F\xB0", "http://tv.example/cctv1.m3u8", -1, nullptr},
      {"News", "https://tv.example/news.m3u8", -1, nullptr},
      {"Camera", "rtsp://cam.example/1", -1, nullptr}},
     {"streaming: dropped non-http URL", "streaming: dropped non-http URL"}},
    {"album.cue", nullptr, VOKRA_OK, VOKRA_FORMAT_CUE,
     {{"Opening", "live.wav", -1, nullptr}, {"Second Song", "live.wav", -1, nullptr}},
     {"cue: REM GENRE Jazz", "cue: REM DATE 1999"}},
};

// "你好", "歌 一", "一", "中文标题", "中文" of gbk.utf8.m3u, which gbk.m3u
// holds converted to GBK.
const std::vector<ItemRow> kGbkItems = {
    {"\xE6\xAD\x8C \xE4\xB8\x80", "/music/\xE4\xB8\x80.mp3", 100000, "\xE4\xBD\xA0\xE5\xA5\xBD"},
    {"\xE4\xB8\xAD\xE6\x96\x87\xE6\xA0\x87\xE9\xA2\x98", "http://radio.example/\xE4\xB8\xAD\xE6\x96\x87", 200000,
     nullptr},
};

// Four ways to the same items: UTF-8 text, two encoding names, and detection without a name, the
// one route that must leave a warning. The rows copy kGbkItems, so that list has to be defined
// first: globals of one source file are initialised in order of definition.
const std::vector<FixtureRow> kGbkRoutes = {
    {"gbk.utf8.m3u", nullptr, VOKRA_OK, VOKRA_FORMAT_M3U, kGbkItems, {}},
    {"gbk.m3u", "gbk", VOKRA_OK, VOKRA_FORMAT_M3U, kGbkItems, {}},
    {"gbk.m3u", "GB2312", VOKRA_OK, VOKRA_FORMAT_M3U, kGbkItems, {}},
    {"gbk.m3u", nullptr, VOKRA_OK, VOKRA_FORMAT_M3U, kGbkItems, {"encoding: GBK fallback"}},
};

void expect_fixture(const FixtureRow &row) {
    // The encoding may be null, which must not be appended to a std::string directly; str_or_null
    // takes care of that.
    SCOPED_TRACE(std::string(row.file) + " encoding " + str_or_null(row.encoding));
    const std::string path = data_path(row.file);
    int32_t status = row.encoding != nullptr ? vokra_parse_file_enc(path.c_str(), row.encoding)
                                             : vokra_parse_file(path.c_str());
    ASSERT_EQ(status, row.status) << vokra_last_error();
    EXPECT_EQ(vokra_detected_format(), row.format);
    // Fatal, because the loop below uses the same index for the record and for the expected rows.
    ASSERT_EQ(vokra_item_count(), static_cast<int32_t>(row.items.size()));
    for (size_t i = 0; i < row.items.size(); ++i) {
        const auto n = static_cast<int32_t>(i);
        const ItemRow &want = row.items[i];
        EXPECT_EQ(str_or_null(vokra_item_title(n)), want.title) << "item " << i;
        EXPECT_EQ(str_or_null(vokra_item_location(n)), want.location) << "item " << i;
        EXPECT_EQ(vokra_item_duration_ms(n), want.duration_ms) << "item " << i;
        // Both sides pass through str_or_null, so an absent attribute matches a null group and the
        // comparison is by text, not by pointer.
        EXPECT_EQ(str_or_null(vokra_item_attr(n, "group-title")), str_or_null(want.group)) << "item " << i;
    }
    // Compares the whole list, so an extra, missing or reordered warning fails as well.
    EXPECT_EQ(vokra_test::warnings(), row.warnings);
}

TEST(Fixtures, OnePerFormat) {
    // A fatal failure returns from expect_fixture only, so the remaining rows still run.
    for (const FixtureRow &row : kFixtures) expect_fixture(row);
}

TEST(Fixtures, GbkFileGivesTheTextItWasConvertedFrom) {
    // Rows that share gbk.m3u are told apart by the encoding in the trace message.
    for (const FixtureRow &row : kGbkRoutes) expect_fixture(row);
}

}  // namespace
