// Rules found untested by reading the branch coverage: the UTF-8 mark only as
// all three bytes, the message cut around the top of the code point range, a
// file that opens and reads but cannot be sought, and a result whose texts
// outgrow the largest step of the record's storage.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_util.h"

namespace {

using vokra_test::parse;
using vokra_test::str_or_null;

// Bytes that begin like the UTF-8 mark but are not all of it stay text: named
// latin1, each of them becomes a character of its own.
TEST(Reliability, Utf8MarkOnlyAsAllThreeBytes) {
    struct Case {
        std::string head;
        const char *title;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF", "name"},                       // the mark: dropped
        {"\xEF\xBB\x41", "\xC3\xAF\xC2\xBB" "Aname"},   // two bytes of it and A
        {"\xEF\xBF\xBD", "\xC3\xAF\xC2\xBF\xC2\xBD" "name"},
        {"\xEF\x41", "\xC3\xAF" "Aname"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.head));
        ASSERT_EQ(parse(c.head + "name,http://h/x\n", VOKRA_FORMAT_STREAMING_LIST, "latin1"), VOKRA_OK);
        ASSERT_EQ(vokra_item_count(), 1);
        EXPECT_EQ(str_or_null(vokra_item_title(0)), c.title);
        EXPECT_EQ(vokra_warning_count(), 0);
    }
}

// The 511-byte cut moves back to the start of a character that it would
// split, U+10FFFF included; a 4-byte form above U+10FFFF (F4 90.., or led by
// F5) is no character and is cut as bytes.
TEST(Reliability, MessageCutAtTheTopOfTheCodeRange) {
    struct Case {
        const char *unit;
        bool well_formed;
    };
    const Case cases[] = {{"\xF4\x8F\xBF\xBF", true}, {"\xF4\x90\x80\x80", false}, {"\xF5\x80\x80\x80", false}};
    for (const Case &c : cases) {
        for (size_t pad = 0; pad < 4; ++pad) {
            SCOPED_TRACE(testing::PrintToString(std::string(c.unit)) + " pad " + std::to_string(pad));
            std::string name = "no-such-" + std::string(pad, 'p');
            for (int i = 0; i < 150; ++i) name += c.unit;
            ASSERT_EQ(parse("#EXTM3U\n", VOKRA_FORMAT_M3U, name.c_str()), VOKRA_ERR_DECODE);
            std::string full = "iconv " + name + " fail";
            size_t cut = 511;
            if (c.well_formed)
                while ((static_cast<unsigned char>(full[cut]) & 0xC0) == 0x80) --cut;
            EXPECT_EQ(std::string(vokra_last_error()), full.substr(0, cut));
        }
    }
}

// A pipe opens and yields its first byte, but cannot be sought to its end:
// VOKRA_ERR_IO with "seek", and the previous result stays.
TEST(Reliability, FileThatCannotBeSought) {
    std::error_code ec;
    if (!std::filesystem::is_directory("/proc/self/fd", ec)) GTEST_SKIP() << "no /proc/self/fd";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "#EXTM3U\n/b\n", 11), 11);
    std::string path = "/proc/self/fd/" + std::to_string(fds[0]);

    ASSERT_EQ(parse("#EXTM3U\n/a\n"), VOKRA_OK);
    EXPECT_EQ(vokra_parse_file(path.c_str()), VOKRA_ERR_IO);
    EXPECT_STREQ(vokra_last_error(), "seek");
    ASSERT_EQ(vokra_item_count(), 1);
    EXPECT_EQ(str_or_null(vokra_item_location(0)), "/a");
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U);
    close(fds[0]);
    close(fds[1]);
    vokra_clear();
}

// About 10 MB of titles and locations: more than the record's text storage
// holds before its growth stops doubling. Every text must still read back
// whole, in its own item, also after a second parse reuses the storage.
TEST(Reliability, TextsBeyondTheLargestGrowthStep) {
    constexpr int kItems = 3000;
    auto title = [](int i) { return "T" + std::to_string(i) + std::string(3000, static_cast<char>('a' + i % 26)); };
    auto location = [](int i) { return "/music/" + std::to_string(i) + std::string(300, 'x') + ".mp3"; };
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < kItems; ++i) text += "#EXTINF:1," + title(i) + "\n" + location(i) + "\n";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(parse(text, VOKRA_FORMAT_M3U), VOKRA_OK);
        ASSERT_EQ(vokra_item_count(), kItems);
        int wrong = 0;
        for (int i = 0; i < kItems; ++i)
            if (str_or_null(vokra_item_title(i)) != title(i) || str_or_null(vokra_item_location(i)) != location(i))
                ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    vokra_clear();
}

}  // namespace
