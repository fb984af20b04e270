// CUE sheets where the parser's wide reads meet their edges: line ends that
// fall on either side of a 64-byte block, lines and times that end right at
// the end of the text, and the minutes of a time read eight bytes at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_util.h"

using vokra_test::warnings;

namespace {

using Strings = std::vector<std::string>;

int32_t parse_cue(const std::string &text) { return vokra_test::parse(text, VOKRA_FORMAT_CUE); }

std::string result_of(const std::string &text) {
    EXPECT_EQ(parse_cue(text), VOKRA_OK);
    return vokra_result_json_ext();
}

struct SheetCase {
    const char *name;
    std::string text;
    int32_t tracks;
};

// Indenting the first line by n spaces moves every later byte n places, so
// each line end, NUL and CR LF pair lands once on every place of a block;
// indentation is trimmed, so nothing of the result may change.
TEST(CueBlocks, LineEndsAnywhereInABlock) {
    const std::string long_title(150, 't');
    static constexpr char kNuls[] = "TRACK 1 AUDIO\0tail\nTITLE \"a\"\0\0x\r\nREM A\0b\r\n";
    const std::vector<SheetCase> cases = {
        {"lf", "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"x\"\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n"
               "INDEX 01 123:45:67\nREM K v\nbad line\n", 2},
        {"cr lf", "FILE \"a.wav\" WAVE\r\nTRACK 01 AUDIO\r\nTITLE \"x\"\r\n\r\nINDEX 01 00:00:00\r\n"
                  "TRACK 02 AUDIO\r\nPERFORMER p\r\nINDEX 01 1:02:03\r\n", 2},
        {"cr", "FILE a.wav WAVE\rTRACK 01 AUDIO\rINDEX 01 00:00:00\r\rTRACK 02 AUDIO\rISRC X\r", 2},
        {"mixed", "TRACK 1 AUDIO\n\r\n\rTITLE a\r\r\nTITLE b\n\nTRACK 2 AUDIO\r\n\r\n", 2},
        {"nul inside lines", std::string(kNuls, sizeof kNuls - 1) + "TRACK 2 AUDIO\n", 2},
        {"long lines", "TRACK 1 AUDIO\nTITLE \"" + long_title + "\"\nREM COMMENT " + long_title +
                           "\r\nTRACK 2 AUDIO\r\n", 2},
    };
    for (const SheetCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string want = result_of(c.text);
        ASSERT_EQ(vokra_cue_track_count(), c.tracks);
        for (size_t n = 1; n <= 130; ++n) {
            SCOPED_TRACE("indent " + std::to_string(n));
            ASSERT_EQ(result_of(std::string(n, ' ') + c.text), want);
        }
    }
}

struct LastLineCase {
    const char *line;  // the last line of the sheet, after one TRACK line
    Strings warnings;
    int64_t frames;       // of the track's first INDEX entry, -1 for none
    const char *title;    // the track's TITLE, or null
};

// The last line ends at the end of the text, closer than the sixteen bytes
// the keyword and time readers look at in one go; trailing blanks (trimmed)
// move that end without changing the result.
TEST(CueBlocks, LastLineAtTheEndOfTheText) {
    const std::vector<LastLineCase> cases = {
        {"INDEX 01 00:00:00", {}, 0, nullptr},
        {"INDEX 01 123:45:67", {}, 123 * 4500 + 45 * 75 + 67, nullptr},
        {"INDEX 1 1:2:3", {}, 4500 + 150 + 3, nullptr},
        {"INDEX 01 00:00:0", {}, 0, nullptr},
        {"INDEX 01 00:00:", {"cue: malformed INDEX time"}, -1, nullptr},
        {"INDEX 01", {"cue: malformed INDEX time"}, -1, nullptr},
        {"INDEX", {"cue: malformed INDEX"}, -1, nullptr},
        {"TITLE", {"cue: empty TITLE value"}, -1, ""},
        {"TITLE x", {}, -1, "x"},
        {"title \"q\"", {}, -1, "q"},
        {"TITL", {"cue: garbage: TITL"}, -1, nullptr},
        {"TITLEX", {"cue: garbage: TITLEX"}, -1, nullptr},
        {"REM", {"cue: REM "}, -1, nullptr},
        {"T", {"cue: garbage: T"}, -1, nullptr},
    };
    for (const LastLineCase &c : cases) {
        for (size_t blanks = 0; blanks <= 20; ++blanks) {
            SCOPED_TRACE(std::string(c.line) + " and " + std::to_string(blanks) + " blanks");
            ASSERT_EQ(parse_cue("TRACK 01 AUDIO\n" + std::string(c.line) + std::string(blanks, ' ')), VOKRA_OK);
            EXPECT_EQ(warnings(), c.warnings);
            EXPECT_EQ(vokra_cue_track_index_count(0), c.frames < 0 ? 0 : 1);
            if (c.frames >= 0) {
                EXPECT_EQ(vokra_cue_track_index_frames(0, 0), c.frames);
            }
            EXPECT_EQ(vokra_test::str_or_null(vokra_cue_track_field(0, "TITLE")),
                      vokra_test::str_or_null(c.title));
        }
    }
}

struct MinutesCase {
    const char *time;
    int64_t frames;  // -1 for a malformed time
};

// Up to seven digits of minutes are read in one word; eight and more, and
// any part that is not two digits, by the general reader.
TEST(CueBlocks, MinutesOfEveryWidth) {
    const std::vector<MinutesCase> cases = {
        {"1:00:01", 4500 + 1},
        {"12:00:01", 12 * 4500 + 1},
        {"123:00:01", 123 * 4500 + 1},
        {"1234567:00:01", int64_t{1234567} * 4500 + 1},
        {"12345678:00:01", int64_t{12345678} * 4500 + 1},
        {"123456789:59:74", int64_t{123456789} * 4500 + 59 * 75 + 74},
        {"123:4:05", 123 * 4500 + 4 * 75 + 5},
        {"123:04:5", 123 * 4500 + 4 * 75 + 5},
        {"123:04:056", 123 * 4500 + 4 * 75 + 56},
        {"123:004:05", 123 * 4500 + 4 * 75 + 5},
        {"123:04:05x", -1},
        {"123:04;05", -1},
        {"123;04:05", -1},
        {"12a:04:05", -1},
    };
    for (const MinutesCase &c : cases) {
        SCOPED_TRACE(c.time);
        ASSERT_EQ(parse_cue("TRACK 01 AUDIO\nINDEX 01 " + std::string(c.time) + "\nTITLE \"after the time\"\n"),
                  VOKRA_OK);
        if (c.frames < 0) {
            EXPECT_EQ(warnings(), Strings{"cue: malformed INDEX time"});
            EXPECT_EQ(vokra_cue_track_index_count(0), 0);
        } else {
            EXPECT_EQ(warnings(), Strings{});
            ASSERT_EQ(vokra_cue_track_index_count(0), 1);
            EXPECT_EQ(vokra_cue_track_index_frames(0, 0), c.frames);
        }
    }
}

}  // namespace
