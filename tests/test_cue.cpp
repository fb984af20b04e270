// CUE sheets: keyword table, values, FILE, TRACK, INDEX times, limits, the
// CUE queries (track numbers, gaps, REM lines and lengths among them), hostile
// input and the corpus of real sheets.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "test_util.h"

using vokra_test::str_or_null;
using vokra_test::warnings;

namespace {

using Strings = std::vector<std::string>;

// The text str_or_null gives for a null pointer, so a missing value and an empty one compare as
// different strings. It is one named array, which lets TextsStayWithTheirTracks recognise it by
// address.
constexpr const char kNull[] = "<null>";

// Names the format outright, so detection plays no part and even an empty text or pure garbage
// reaches the CUE parser.
int32_t parse_cue(const std::string &text) { return vokra_test::parse(text, VOKRA_FORMAT_CUE); }

// A sheet with one open track, followed by `lines`.
std::string in_track(const std::string &lines) { return "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\n" + lines; }

// One text read back after a parse: track -1 reads vokra_cue_meta.
struct Probe {
    // Counted from 0 by position in the sheet, not by the number in the TRACK line.
    int32_t track;
    const char *key;
    const char *want;  // kNull for a null answer
};

// Folds both levels into one comparable string. Callers pass the wanted text through str_or_null
// too, so kNull and a null pointer mean the same in a table.
std::string probe_value(const Probe &p) {
    return str_or_null(p.track < 0 ? vokra_cue_meta(p.key) : vokra_cue_track_field(p.track, p.key));
}

// The "number" of every track in the result JSON, in order (the track number
// has no query of its own).
std::vector<long long> json_track_numbers() {
    // Copied into a local string because the regex iterators below point into it while the loop
    // runs.
    std::string json = vokra_result_json();
    // Relies on track objects being the only ones with a member of this exact name.
    // TrackArrayGrowth gives each track an INDEX and still expects one number per track, so it
    // would notice index entries that use it. A title cannot match, since JSON escapes the quotes
    // inside a text.
    static const std::regex number_member("\"number\":(-?[0-9]+)");
    std::vector<long long> out;
    for (std::sregex_iterator it(json.begin(), json.end(), number_member), end; it != end; ++it)
        out.push_back(std::stoll((*it)[1].str()));
    return out;
}

// ---------------------------------------------------------------------------
// Keyword table: levels, warnings, last-wins and letter case
// ---------------------------------------------------------------------------

struct KeywordCase {
    const char *name;
    // A std::string and not a C string, because one row carries a NUL byte in the middle.
    std::string text;
    // Also the expected item count: each track gives one item.
    int32_t tracks;
    // The whole list in line order; an empty list states that the text is read without any
    // warning.
    Strings warnings;
    std::vector<Probe> probes;
};

TEST(CueKeywords, Table) {
    // The row with the NUL passes its length, since the constructor would otherwise stop at that
    // byte: 9 bytes of TITLE \"a\", the NUL, 5 of \" junk\", the line feed, and 12 for the
    // PERFORMER line make 28. The expected texts show that the rest of the line is lost while the
    // next line is read as usual.
    const std::vector<KeywordCase> cases = {
        {"empty text", "", 0, {}, {{-1, "TITLE", kNull}}},
        {"blank lines only", " \n\t\r\n\v\f\n", 0, {}, {}},
        {"sheet texts",
         "TITLE \"Album\"\nPERFORMER \"Band\"\nSONGWRITER \"Writer\"\nCATALOG 0123456789012\n"
         "CDTEXTFILE \"c.cdt\"\n",
         0,
         {},
         {{-1, "TITLE", "Album"},
          {-1, "PERFORMER", "Band"},
          {-1, "SONGWRITER", "Writer"},
          {-1, "CATALOG", "0123456789012"},
          {-1, "CDTEXTFILE", "c.cdt"}}},
        {"track texts",
         in_track("TITLE \"Song\"\nPERFORMER \"Singer\"\nSONGWRITER \"Author\"\nISRC \"ABC123\"\nFLAGS DCP PRE\n"),
         1,
         {},
         {{0, "TITLE", "Song"},
          {0, "PERFORMER", "Singer"},
          {0, "SONGWRITER", "Author"},
          {0, "ISRC", "ABC123"},
          {0, "FLAGS", "DCP PRE"},
          {-1, "TITLE", kNull},
          {-1, "PERFORMER", kNull}}},
        {"track level never writes the sheet texts", in_track("TITLE \"T\"\n"), 1, {}, {{-1, "TITLE", kNull}}},
        {"CATALOG and CDTEXTFILE after TRACK dropped silently", in_track("CATALOG 1\nCDTEXTFILE x\n"), 1, {},
         {{-1, "CATALOG", kNull}, {-1, "CDTEXTFILE", kNull}}},
        {"ISRC before TRACK dropped silently", "ISRC X\nTRACK 1 AUDIO\n", 1, {}, {{0, "ISRC", kNull}}},
        {"INDEX, PREGAP, POSTGAP, FLAGS before TRACK warn",
         "INDEX 01 00:00:00\nPREGAP 00:02:00\nPOSTGAP 00:02:00\nFLAGS DCP\nTRACK 1 AUDIO\n",
         1,
         {"cue: INDEX before TRACK ignored", "cue: PREGAP before TRACK ignored",
          "cue: POSTGAP before TRACK ignored", "cue: FLAGS before TRACK ignored"},
         {{0, "FLAGS", kNull}}},
        {"before-TRACK warnings name the keyword upper-cased, values unread",
         "index x\nPreGap nonsense\npostgap\n", 0,
         {"cue: INDEX before TRACK ignored", "cue: PREGAP before TRACK ignored",
          "cue: POSTGAP before TRACK ignored"},
         {}},
        {"REM with rest verbatim", "REM GENRE Rock\nrem  two  spaces\nREM\n", 0,
         {"cue: REM GENRE Rock", "cue: REM  two  spaces", "cue: REM "}, {}},
        {"REM at track level stores nothing", in_track("REM TITLE \"x\"\n"), 1, {"cue: REM TITLE \"x\""},
         {{0, "TITLE", kNull}}},
        {"unknown keywords are garbage, the whole trimmed line as written",
         "  Trask 6 AUDIO  \nTITLEX \"a\"\nDISC_ID \"\"\n", 0,
         {"cue: garbage: Trask 6 AUDIO", "cue: garbage: TITLEX \"a\"", "cue: garbage: DISC_ID \"\""}, {}},
        {"a tab does not end the keyword", "TITLE\t\"Tabbed\"\n", 0, {"cue: garbage: TITLE\t\"Tabbed\""},
         {{-1, "TITLE", kNull}}},
        {"keywords in any letter case, rest kept as written",
         "title \"lower\"\nPerFormer \"mixed\"\nfile \"f.wav\" wave\ntrack 01 audio\nisrc abc\n", 1, {},
         {{-1, "TITLE", "lower"},
          {-1, "PERFORMER", "mixed"},
          {0, "DATATYPE", "audio"},
          {0, "FILE", "f.wav"},
          {0, "ISRC", "abc"}}},
        {"the last line wins", "TITLE \"one\"\nTITLE \"two\"\n" + in_track("ISRC a\nISRC b\nFLAGS x\nFLAGS y\n"), 1,
         {},
         {{-1, "TITLE", "two"}, {0, "ISRC", "b"}, {0, "FLAGS", "y"}}},
        {"bare TITLE warns and stores the empty text", "TITLE\n" + in_track("TITLE \n"), 1,
         {"cue: empty TITLE value", "cue: empty TITLE value"},
         {{-1, "TITLE", ""}, {0, "TITLE", ""}}},
        {"TITLE with two quotes is empty without a warning", "TITLE \"\"\n", 0, {}, {{-1, "TITLE", ""}}},
        {"bare value lines store the empty text", "PERFORMER\n" + in_track("FLAGS\nISRC\n"), 1, {},
         {{-1, "PERFORMER", ""}, {0, "FLAGS", ""}, {0, "ISRC", ""}}},
        {"FLAGS keeps its quotes", in_track("FLAGS \"DCP\"\n"), 1, {}, {{0, "FLAGS", "\"DCP\""}}},
        {"CR, CRLF and LF line ends", "TITLE \"a\"\rPERFORMER \"b\"\r\nSONGWRITER \"c\"\nCATALOG d", 0, {},
         {{-1, "TITLE", "a"}, {-1, "PERFORMER", "b"}, {-1, "SONGWRITER", "c"}, {-1, "CATALOG", "d"}}},
        {"a NUL ends the line's text", std::string("TITLE \"a\"\0 junk\nPERFORMER b\n", 28), 0, {},
         {{-1, "TITLE", "a"}, {-1, "PERFORMER", "b"}}},
    };
    for (const KeywordCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The same status for each row: lines the parser cannot use become warnings or are
        // dropped, and do not make the parse fail. Even the empty text is a sheet, with 0 tracks.
        EXPECT_EQ(parse_cue(c.text), VOKRA_OK);
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_CUE);
        EXPECT_EQ(vokra_cue_track_count(), c.tracks);
        EXPECT_EQ(vokra_item_count(), c.tracks);
        EXPECT_EQ(warnings(), c.warnings);
        // Only the listed keys are read, so a row says nothing about texts it leaves out.
        for (const Probe &p : c.probes) EXPECT_EQ(probe_value(p), str_or_null(p.want)) << p.track << " " << p.key;
    }
}

// ---------------------------------------------------------------------------
// The value rule (quote removal), through every keyword that uses it
// ---------------------------------------------------------------------------

struct QuoteCase {
    // Joined to the keyword with one space. A value that itself begins with a space therefore
    // makes two spaces in the line, and the second is part of the value.
    std::string rest;  // after "KEYWORD "
    std::string want;
};

TEST(CueValues, QuotesRemovedByTheValueRule) {
    // The rule: if the first byte is a quote, it goes, together with the last quote and all that
    // follows it; otherwise the text stays as it is. In \"a\" b \"c\" d the last quote stands
    // after c, which leaves a\" b \"c. The curly quotes are three-byte characters and do not
    // count. Their literals are split before \"curly\" because its c would otherwise be read as
    // another digit of the hex escape.
    const std::vector<QuoteCase> cases = {
        {"\"Hello World\"", "Hello World"},
        {"Plain words", "Plain words"},
        {"\"a \"b\" c\"", "a \"b\" c"},          // only the outer pair goes
        {"\"Quoted\" tail", "Quoted"},           // text after the last quote is dropped
        {"\"a\" b \"c\" d", "a\" b \"c"},
        {"\"open only", "open only"},            // no closing quote
        {"\"", ""},
        {"\"\"\"", "\""},
        {" \"x\"", " \"x\""},                    // two spaces after the keyword: verbatim
        {"x \"y\"", "x \"y\""},                  // only a first-byte quote counts
        {"a\"b", "a\"b"},
        {"\xE2\x80\x9C" "curly" "\xE2\x80\x9D", "\xE2\x80\x9C" "curly" "\xE2\x80\x9D"},
    };
    // FLAGS and FILE are left out on purpose: FLAGS keeps its quotes, and FILE splits off its type
    // before the rule is applied. Both have rows of their own in other tests.
    const char *sheet_keys[] = {"TITLE", "PERFORMER", "SONGWRITER", "CATALOG", "CDTEXTFILE"};
    const char *track_keys[] = {"TITLE", "PERFORMER", "SONGWRITER", "ISRC"};
    for (const QuoteCase &c : cases) {
        SCOPED_TRACE(c.rest);
        // One parse covers all nine keyword lines. The sheet lines must stand before TRACK,
        // because from that line on TITLE, PERFORMER and SONGWRITER belong to the track.
        std::string sheet;
        for (const char *k : sheet_keys) sheet += std::string(k) + " " + c.rest + "\n";
        std::string track = "TRACK 1 AUDIO\n";
        for (const char *k : track_keys) track += std::string(k) + " " + c.rest + "\n";
        ASSERT_EQ(parse_cue(sheet + track), VOKRA_OK);
        // Holds for the lone quote as well: its TITLE comes out empty, but the line had a value,
        // so the \"empty TITLE value\" warning of a bare TITLE is not given.
        EXPECT_EQ(warnings(), Strings{});
        for (const char *k : sheet_keys) EXPECT_EQ(str_or_null(vokra_cue_meta(k)), c.want) << k;
        for (const char *k : track_keys) EXPECT_EQ(str_or_null(vokra_cue_track_field(0, k)), c.want) << k;
    }
}

// ---------------------------------------------------------------------------
// FILE: name and type split, and which tracks see which file
// ---------------------------------------------------------------------------

struct FileCase {
    std::string line;
    // Only the name is checked; the type part is dropped from view here, and a wrong split shows
    // as a wrong name.
    const char *name;  // the FILE query of the track after it
};

TEST(CueFile, NameAndTypeSplit) {
    // The rest of the line is split at its last space, and the left part then goes through the
    // quote rule. For FILE \"a b.wav\" the split gives \"a and b.wav\", and removing the opening
    // quote leaves a. A lone space at the very start of the rest does not split, so the name keeps
    // it.
    const std::vector<FileCase> cases = {
        {"FILE \"My Song.wav\" WAVE", "My Song.wav"},
        {"FILE song.wav", "song.wav"},
        {"FILE", ""},                          // bare FILE: present and empty
        {"FILE \"a b.wav\"", "a"},             // split at the last space, inside the quotes
        {"FILE a b c WAVE", "a b c"},
        {"FILE  x", " x"},                     // the only space opens the rest: all of it is the name
        {"FILE \"x\"  WAVE", "x"},             // the unquoted name drops what follows its quote
        {"FILE x\tWAVE", "x\tWAVE"},           // a tab does not split
        {"FILE \"C:\\Music\\a.flac\" FLAC", "C:\\Music\\a.flac"},
        {"file \"lower.wav\" wave", "lower.wav"},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.line);
        // A TRACK line is needed to see the name at all: there is no sheet-level query for FILE,
        // it is answered by the tracks opened after it.
        ASSERT_EQ(parse_cue(c.line + "\nTRACK 01 AUDIO\n"), VOKRA_OK);
        EXPECT_EQ(warnings(), Strings{});
        EXPECT_EQ(str_or_null(vokra_cue_track_field(0, "FILE")), c.name);
        ASSERT_EQ(vokra_item_count(), 1);
        EXPECT_EQ(str_or_null(vokra_item_location(0)), c.name);
    }
}

TEST(CueFile, FileChangesOnlyLaterTracks) {
    ASSERT_EQ(parse_cue("TRACK 01 AUDIO\n"
                        "FILE \"one.wav\" WAVE\nTRACK 02 AUDIO\nTITLE \"Two\"\n"
                        "FILE \"two.wav\" WAVE\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n"
                        "FILE\nTRACK 04 AUDIO\n"),
              VOKRA_OK);
    ASSERT_EQ(vokra_cue_track_count(), 4);
    // Track 1 opens before any FILE line and has no name, so null; track 4 follows a bare FILE and
    // has an empty one. The item location makes no such difference and is \"\" for both.
    const char *want_files[] = {kNull, "one.wav", "two.wav", ""};
    const char *want_locations[] = {"", "one.wav", "two.wav", ""};
    const char *want_titles[] = {"", "Two", "", ""};
    ASSERT_EQ(vokra_item_count(), 4);
    for (int32_t t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(str_or_null(vokra_cue_track_field(t, "FILE")), want_files[t]);
        EXPECT_EQ(str_or_null(vokra_item_location(t)), want_locations[t]);
        EXPECT_EQ(str_or_null(vokra_item_title(t)), want_titles[t]);
        // A CUE item has no duration, attributes or release date, whatever the sheet says; each
        // query gives its own answer for none.
        EXPECT_EQ(vokra_item_duration_ms(t), -1);
        EXPECT_EQ(vokra_item_attr_count(t), 0);
        EXPECT_EQ(vokra_item_release_date(t), 0);
    }
    EXPECT_EQ(vokra_cue_track_index_count(1), 1);  // the INDEX after FILE belongs to track 2
}

// ---------------------------------------------------------------------------
// TRACK: number and data type
// ---------------------------------------------------------------------------

struct TrackCase {
    std::string line;
    // As wide as the elements of json_track_numbers, which it is compared with. The numbers
    // themselves stay within 0 to INT32_MAX.
    long long number;
    const char *datatype;
};

TEST(CueTrack, NumberAndDataType) {
    // Digits are read first, then spaces and tabs are skipped, and what is left is the data type.
    // Without a digit at the start the number is 0 and nothing is consumed: -1 AUDIO is the type
    // as a whole, and 3x AUDIO splits into 3 and x AUDIO. 4294967297 is 2^32 + 1 and would become
    // 1 if cut to 32 bits. Leading zeros do not count towards the limit.
    const std::vector<TrackCase> cases = {
        {"TRACK 01 AUDIO", 1, "AUDIO"},
        {"TRACK", 0, ""},
        {"TRACK AUDIO", 0, "AUDIO"},
        {"TRACK 5", 5, ""},
        {"TRACK  07 \t  MODE1/2352 extra words", 7, "MODE1/2352 extra words"},
        {"TRACK 0 AUDIO", 0, "AUDIO"},
        {"TRACK 3x AUDIO", 3, "x AUDIO"},
        {"TRACK -1 AUDIO", 0, "-1 AUDIO"},
        {"TRACK 2147483647 AUDIO", INT32_MAX, "AUDIO"},
        // Past the int32 range the number is clamped, never wrapped.
        {"TRACK 2147483648 AUDIO", INT32_MAX, "AUDIO"},
        {"TRACK 4294967297 AUDIO", INT32_MAX, "AUDIO"},
        {"TRACK 999999999999999999999999999999 AUDIO", INT32_MAX, "AUDIO"},
        {"TRACK 18446744073709551621 AUDIO", INT32_MAX, "AUDIO"},  // 2^64 + 5 must not wrap to 5
        {"TRACK 000000000000000000000000000042 AUDIO", 42, "AUDIO"},
        {"TRACK 1 CDI/2352", 1, "CDI/2352"},
        {"TRACK 1 audio", 1, "audio"},  // data types are read as written
        {"TRACK 1 AUDIO2", 1, "AUDIO2"},
    };
    for (const TrackCase &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(parse_cue(c.line + "\n"), VOKRA_OK);
        // Clamping a number, or finding none, is silent. This differs from INDEX, where the same
        // input is dropped with a warning.
        EXPECT_EQ(warnings(), Strings{});
        ASSERT_EQ(vokra_cue_track_count(), 1);
        EXPECT_EQ(str_or_null(vokra_cue_track_field(0, "DATATYPE")), c.datatype);
        EXPECT_EQ(json_track_numbers(), std::vector<long long>{c.number});
    }
}

// Each track answers with its own texts, whatever order its lines give them
// in and whichever its neighbours have; a later line replaces an earlier one.
TEST(CueTrack, TextsStayWithTheirTracks) {
    // Track 2 has no text lines of its own, between two tracks that have some, so a value carried
    // over from track 1 or taken from track 3 would show. The sheet also repeats TITLE in track 1
    // and FLAGS in track 3, where T1b and PRE must remain.
    ASSERT_EQ(parse_cue("FILE \"a.wav\" WAVE\n"
                        "TRACK 01 AUDIO\n ISRC I1\n FLAGS DCP\n PERFORMER P1\n TITLE T1\n SONGWRITER S1\n TITLE T1b\n"
                        "TRACK 02 CDG\n"
                        "TRACK 03 audio\n FLAGS 4CH\n TITLE T3\n FLAGS PRE\n"
                        "FILE \"b.wav\" WAVE\n"
                        "TRACK 04 MODE2/2352\n SONGWRITER S4\n ISRC I4\n PERFORMER P4\n"),
              VOKRA_OK);
    ASSERT_EQ(vokra_cue_track_count(), 4);
    // The columns of want below, in this order; the item checks at the end rely on TITLE being
    // column 0 and FILE column 6.
    const char *keys[] = {"TITLE", "PERFORMER", "SONGWRITER", "ISRC", "FLAGS", "DATATYPE", "FILE"};
    const char *want[4][7] = {
        {"T1b", "P1", "S1", "I1", "DCP", "AUDIO", "a.wav"},
        {kNull, kNull, kNull, kNull, kNull, "CDG", "a.wav"},
        {"T3", kNull, kNull, kNull, "PRE", "audio", "a.wav"},
        {kNull, "P4", "S4", "I4", kNull, "MODE2/2352", "b.wav"},
    };
    for (int32_t t = 0; t < 4; ++t)
        for (size_t k = 0; k < std::size(keys); ++k)
            EXPECT_EQ(str_or_null(vokra_cue_track_field(t, keys[k])), want[t][k]) << t << " " << keys[k];
    // The items read the same texts.
    ASSERT_EQ(vokra_item_count(), 4);
    for (int32_t t = 0; t < 4; ++t) {
        // Compares pointers, which works because all null cells hold the same kNull array. An item
        // title is \"\" where the track has no TITLE.
        EXPECT_EQ(str_or_null(vokra_item_title(t)), want[t][0] == kNull ? "" : want[t][0]) << t;
        EXPECT_EQ(str_or_null(vokra_item_location(t)), want[t][6]) << t;
    }
}

TEST(CueTrack, NumbersAreNotChecked) {
    // Repeated, falling and zero numbers each open a track of their own. A number therefore does
    // not identify a track, and callers have to address tracks by position.
    ASSERT_EQ(parse_cue("TRACK 3 AUDIO\nTRACK 3 AUDIO\nTRACK 1 AUDIO\nTRACK 0 AUDIO\n"), VOKRA_OK);
    EXPECT_EQ(vokra_cue_track_count(), 4);
    // The outer parentheses are needed: the preprocessor does not group by braces and would take
    // the commas in the list for macro arguments.
    EXPECT_EQ(json_track_numbers(), (std::vector<long long>{3, 3, 1, 0}));
}

// ---------------------------------------------------------------------------
// Times: one grammar for INDEX, PREGAP and POSTGAP
// ---------------------------------------------------------------------------

struct TimeCase {
    std::string time;
    bool ok;
    // 64 bits, because three parts of INT32_MAX each are accepted and their sum is far past the
    // 32-bit range.
    int64_t frames;  // when ok
};

TEST(CueTimes, Grammar) {
    const std::string digits30 = "123456789012345678901234567890";
    // The form is minutes:seconds:frames with 75 frames to a second, so 4500 to a minute: 1:2:3 is
    // 4500 + 150 + 3 = 4653. All three parts must have at least one digit and fit int32 by
    // themselves. White space is allowed in front of the time, but nothing may follow the last
    // digit. 00:99:99 counts on to 7425 + 99 = 7524.
    const std::vector<TimeCase> cases = {
        {"00:00:00", true, 0},
        {"1:2:3", true, 4500 + 150 + 3},
        {"00:99:99", true, 99 * 75 + 99},  // no range limits on seconds and frames
        {"74:59:74", true, 74 * 4500 + 59 * 75 + 74},
        {"  \t00:00:01", true, 1},
        {"000000000000000000000000000001:00:00", true, 4500},  // a long run of zeros is fine
        {"2147483647:2147483647:2147483647", true, int64_t{INT32_MAX} * (4500 + 75 + 1)},
        {"", false, 0},
        {"00:00", false, 0},
        {"00:00:", false, 0},
        {":00:00", false, 0},
        {"00::00", false, 0},
        {"1:2:3:4", false, 0},
        {"00:00:00 x", false, 0},
        {"00:00:00x", false, 0},
        {"-1:00:00", false, 0},
        {"+1:00:00", false, 0},
        {"1.5:00:00", false, 0},
        {"00 :00:00", false, 0},
        {"\xEF\xBC\x91:00:00", false, 0},  // a full-width digit is not a digit
        // Parts past the int32 range are malformed, never wrapped.
        {"2147483648:00:00", false, 0},
        {"00:4294967296:00", false, 0},
        {"00:00:2147483648", false, 0},
        {digits30 + ":00:00", false, 0},
        {"18446744073709551621:00:00", false, 0},  // 2^64 + 5 must not wrap to 5
        {"00:00:4294967301", false, 0},            // 2^32 + 5 must not wrap to 5
        {"00:" + digits30 + ":00", false, 0},
        {"00:00:" + digits30, false, 0},
    };
    for (const TimeCase &c : cases) {
        SCOPED_TRACE("time '" + c.time + "'");
        // The same text goes to all three keywords in one sheet, so a difference between their
        // readers shows as a missing or an extra warning.
        ASSERT_EQ(parse_cue(in_track("INDEX 01 " + c.time + "\nPREGAP " + c.time + "\nPOSTGAP " + c.time + "\n")),
                  VOKRA_OK);
        if (c.ok) {
            // For the gaps the absence of a warning is the check here; their values are read back
            // in GapsAreNoIndexEntries.
            EXPECT_EQ(warnings(), Strings{});
            ASSERT_EQ(vokra_cue_track_index_count(0), 1);
            EXPECT_EQ(vokra_cue_track_index_number(0, 0), 1);
            EXPECT_EQ(vokra_cue_track_index_frames(0, 0), c.frames);
        } else {
            EXPECT_EQ(warnings(), (Strings{"cue: malformed INDEX time", "cue: malformed PREGAP time",
                                           "cue: malformed POSTGAP time"}));
            // A malformed time drops the entry as a whole. No entry with a zero time is left
            // behind, which a caller could take for the start of the file.
            EXPECT_EQ(vokra_cue_track_index_count(0), 0);
        }
    }
}

struct IndexCase {
    std::string line;
    const char *warning;  // null when the entry is stored
    int32_t number;
    int64_t frames;
};

TEST(CueTimes, IndexLines) {
    // The two warnings tell how far the line was understood. Without a number in the int32 range
    // it is \"malformed INDEX\"; with a good number but no white space and valid time after it,
    // \"malformed INDEX time\". INDEX 01:00:00 has the number 01 and then a colon, so it is the
    // second kind. A number too large is refused here, not clamped as in a TRACK line: 4294967297
    // must become neither 1 nor INT32_MAX.
    const std::vector<IndexCase> cases = {
        {"INDEX 01 00:00:00", nullptr, 1, 0},
        {"INDEX 00 00:00:00", nullptr, 0, 0},  // index 0 is an entry like any other
        {"INDEX 1 1:2:3", nullptr, 1, 4653},
        {"INDEX   07\t00:00:02", nullptr, 7, 2},
        {"index 02 00:00:10", nullptr, 2, 10},
        {"INDEX 2147483647 00:00:00", nullptr, INT32_MAX, 0},
        {"INDEX 0000000000000000000000000000003 00:00:05", nullptr, 3, 5},
        {"INDEX 01", "cue: malformed INDEX time", 0, 0},
        {"INDEX 01 00:00", "cue: malformed INDEX time", 0, 0},
        {"INDEX 01 00:00:00 x", "cue: malformed INDEX time", 0, 0},
        {"INDEX 01:00:00", "cue: malformed INDEX time", 0, 0},  // no space after the number
        {"INDEX 01x 00:00:00", "cue: malformed INDEX time", 0, 0},
        {"INDEX", "cue: malformed INDEX", 0, 0},
        {"INDEX x 00:00:00", "cue: malformed INDEX", 0, 0},
        {"INDEX -1 00:00:00", "cue: malformed INDEX", 0, 0},
        // Index numbers past the int32 range are malformed, never wrapped.
        {"INDEX 2147483648 00:00:00", "cue: malformed INDEX", 0, 0},
        {"INDEX 4294567296 00:00:00", "cue: malformed INDEX", 0, 0},
        {"INDEX 4294967297 00:00:00", "cue: malformed INDEX", 0, 0},
        {"INDEX 123456789012345678901234567890 00:00:00", "cue: malformed INDEX", 0, 0},
        {"INDEX 18446744073709551617 00:00:00", "cue: malformed INDEX", 0, 0},  // 2^64 + 1
    };
    for (const IndexCase &c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(parse_cue(in_track(c.line + "\n")), VOKRA_OK);
        if (c.warning == nullptr) {
            EXPECT_EQ(warnings(), Strings{});
            ASSERT_EQ(vokra_cue_track_index_count(0), 1);
            EXPECT_EQ(vokra_cue_track_index_number(0, 0), c.number);
            EXPECT_EQ(vokra_cue_track_index_frames(0, 0), c.frames);
        } else {
            EXPECT_EQ(warnings(), Strings{c.warning});
            EXPECT_EQ(vokra_cue_track_index_count(0), 0);
        }
    }
}

TEST(CueTimes, EntriesKeepLineOrderAndRepeats) {
    // Entries are neither sorted nor merged by number, and times may fall. A caller that wants
    // INDEX 01 has to search the numbers, since here it stands in slots 1 and 2.
    ASSERT_EQ(parse_cue(in_track("INDEX 02 00:10:00\nINDEX 01 00:05:00\nINDEX 01 00:01:00\n")), VOKRA_OK);
    ASSERT_EQ(vokra_cue_track_index_count(0), 3);
    const int32_t numbers[] = {2, 1, 1};
    // Seconds times 75: 10, 5 and 1 seconds.
    const int64_t frames[] = {750, 375, 75};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(vokra_cue_track_index_number(0, i), numbers[i]);
        EXPECT_EQ(vokra_cue_track_index_frames(0, i), frames[i]);
    }
}

TEST(CueTimes, GapsAreNoIndexEntries) {
    ASSERT_EQ(parse_cue(in_track("PREGAP 00:02:00\nPREGAP 00:03:00\nPOSTGAP 00:01:00\nINDEX 01 00:00:00\n")),
              VOKRA_OK);
    EXPECT_EQ(warnings(), Strings{});
    EXPECT_EQ(vokra_cue_track_index_count(0), 1);
    EXPECT_EQ(vokra_cue_track_index_frames(0, 0), 0);
    // 3 seconds of 75 frames; the 150 frames of the first PREGAP are replaced and not added.
    EXPECT_EQ(vokra_cue_track_pregap_frames(0), 225);  // the later PREGAP
    EXPECT_EQ(vokra_cue_track_postgap_frames(0), 75);
}

struct MsCase {
    std::string time;
    int32_t ms;
};

TEST(CueTimes, Milliseconds) {
    // Milliseconds are frames * 1000 / 75, rounded down: 1 frame is 13.33 and gives 13, 74 frames
    // are 986.67 and give 986. 11:08:47 is 49500 + 600 + 47 = 50147 frames, or 668626. One frame
    // past 161061273 would be 2147483653, more than INT32_MAX. The product with 1000 leaves the
    // 32-bit range long before the result does.
    const std::vector<MsCase> cases = {
        {"00:00:00", 0},
        {"00:00:01", 13},
        {"00:00:74", 986},
        {"00:01:00", 1000},
        {"00:02:00", 2000},
        {"11:08:47", 668626},
        {"35791:23:48", 2147483640},  // 161061273 frames: the last position below 2^31 ms
        // 2^31 ms and more do not fit: clamped to INT32_MAX.
        {"35791:23:49", INT32_MAX},
        {"35792:00:00", INT32_MAX},
        {"2147483647:2147483647:2147483647", INT32_MAX},
    };
    for (const MsCase &c : cases) {
        SCOPED_TRACE(c.time);
        ASSERT_EQ(parse_cue(in_track("INDEX 01 " + c.time + "\n")), VOKRA_OK);
        ASSERT_EQ(vokra_cue_track_index_count(0), 1);
        EXPECT_EQ(vokra_cue_track_index_ms(0, 0), c.ms);
    }
}

// ---------------------------------------------------------------------------
// Limits and growth
// ---------------------------------------------------------------------------

TEST(CueLimits, ThirtyTwoIndexEntriesPerTrack) {
    std::string lines;
    // Writes INDEX 1 to 40 with times of 0 to 39 frames, so slot i must hold number i + 1 and i
    // frames. The last 8 are past the limit.
    for (int i = 0; i < 40; ++i) lines += "INDEX " + std::to_string(i + 1) + " 00:00:" + std::to_string(i) + "\n";
    lines += "INDEX x\n";  // past the limit a malformed line still warns
    // The second track shows that the limit is counted per track and that a full track does not
    // keep later ones from taking entries.
    ASSERT_EQ(parse_cue(in_track(lines) + "TRACK 02 AUDIO\nINDEX 01 00:01:00\n"), VOKRA_OK);
    // The 8 well-formed lines past the limit are dropped without a warning; the one warning comes
    // from the malformed line.
    EXPECT_EQ(warnings(), Strings{"cue: malformed INDEX"});
    ASSERT_EQ(vokra_cue_track_index_count(0), 32);
    for (int32_t i = 0; i < 32; ++i) {
        EXPECT_EQ(vokra_cue_track_index_number(0, i), i + 1);
        EXPECT_EQ(vokra_cue_track_index_frames(0, i), i);
    }
    // The first slot past the limit answers like any other missing entry.
    EXPECT_EQ(vokra_cue_track_index_number(0, 32), -1);
    EXPECT_EQ(vokra_cue_track_index_count(1), 1);
    EXPECT_EQ(vokra_cue_track_index_frames(1, 0), 75);
}

TEST(CueLimits, TrackArrayGrowth) {
    // The sizes lie at and beside 16, 32 and 64, where an array that grows in powers of two has to
    // be enlarged, and 300 takes it through several such steps. Texts, files and entries of the
    // earlier tracks must survive each one.
    const int counts[] = {1, 15, 16, 17, 31, 32, 33, 64, 65, 300};
    for (int n : counts) {
        SCOPED_TRACE(n);
        std::string text = "FILE \"disc.wav\" WAVE\n";
        for (int t = 0; t < n; ++t) {
            // The file changes halfway, so tracks before n / 2 keep the first name and the others
            // get the second. With n = 1 the half is 0: the change comes before the sole track,
            // and the expected name below follows the same rule.
            if (t == n / 2) text += "FILE \"second.wav\" WAVE\n";
            text += "TRACK " + std::to_string(t + 1) + " AUDIO\nTITLE \"T" + std::to_string(t) +
                    "\"\nINDEX 01 00:00:" + std::to_string(t) + "\n";
        }
        ASSERT_EQ(parse_cue(text), VOKRA_OK);
        ASSERT_EQ(vokra_cue_track_count(), n);
        ASSERT_EQ(vokra_item_count(), n);
        std::vector<long long> want_numbers;
        for (int32_t t = 0; t < n; ++t) {
            std::string title = "T" + std::to_string(t);
            const char *file = t < n / 2 ? "disc.wav" : "second.wav";
            EXPECT_EQ(str_or_null(vokra_cue_track_field(t, "TITLE")), title);
            EXPECT_EQ(str_or_null(vokra_cue_track_field(t, "FILE")), file);
            EXPECT_EQ(str_or_null(vokra_item_title(t)), title);
            EXPECT_EQ(str_or_null(vokra_item_location(t)), file);
            // The frame part goes up to 299 here, more than the 74 of a full second. That is read
            // as written, so the time in frames equals t.
            EXPECT_EQ(vokra_cue_track_index_frames(t, 0), t);
            want_numbers.push_back(t + 1);
        }
        EXPECT_EQ(json_track_numbers(), want_numbers);
    }
}

TEST(CueLimits, WarningsStopAt512) {
    std::string text;
    for (int i = 0; i < 600; ++i) text += "REM " + std::to_string(i) + "\n";
    ASSERT_EQ(parse_cue(text + "TRACK 1 AUDIO\n"), VOKRA_OK);
    EXPECT_EQ(vokra_warning_count(), 512);
    EXPECT_STREQ(vokra_warning(511), "cue: REM 511");
    // Reaching the limit does not stop the parse: the TRACK line after all the REM lines still
    // opens its track.
    EXPECT_EQ(vokra_cue_track_count(), 1);
}

// ---------------------------------------------------------------------------
// Queries: keys and out-of-range answers
// ---------------------------------------------------------------------------

TEST(CueQueries, KeysAreCaseInsensitiveAndWhole) {
    ASSERT_EQ(parse_cue("TITLE \"Album\"\nCATALOG 42\n" + in_track("TITLE \"Song\"\nFLAGS DCP\n")), VOKRA_OK);
    // A key matches in any letter case but as a whole: no prefix, no longer word, no space around
    // it. The two levels have separate key sets, so ISRC and FILE are unknown for the sheet and
    // CATALOG for a track. NUMBER and INDEX are not texts and have other queries.
    const std::vector<Probe> probes = {
        {-1, "TITLE", "Album"},  {-1, "title", "Album"},  {-1, "Title", "Album"}, {-1, "tItLe", "Album"},
        {-1, "catalog", "42"},   {-1, "TITL", kNull},     {-1, "TITLE ", kNull},  {-1, " TITLE", kNull},
        {-1, "", kNull},         {-1, "TITLES", kNull},   {-1, "ISRC", kNull},    {-1, "FILE", kNull},
        {-1, "DATATYPE", kNull}, {0, "title", "Song"},    {0, "Title", "Song"},   {0, "TITLE", "Song"},
        {0, "file", "a.wav"},    {0, "datatype", "AUDIO"}, {0, "flags", "DCP"},   {0, "FILETYPE", kNull},
        {0, "TITL", kNull},      {0, "TITLE ", kNull},    {0, "", kNull},         {0, "CATALOG", kNull},
        {0, "NUMBER", kNull},    {0, "INDEX", kNull},
    };
    for (const Probe &p : probes) EXPECT_EQ(probe_value(p), str_or_null(p.want)) << p.track << " '" << p.key << "'";
    // A null key is answered like an unknown one, at both levels.
    EXPECT_EQ(vokra_cue_meta(nullptr), nullptr);
    EXPECT_EQ(vokra_cue_track_field(0, nullptr), nullptr);
}

// The position asked for and the three answers expected for it.
struct RangeCase {
    int32_t track;
    int32_t index;
    int32_t number;
    int64_t frames;
    int32_t ms;
};

TEST(CueQueries, OutOfRangeAnswers) {
    ASSERT_EQ(parse_cue(in_track("TITLE \"x\"\nINDEX 00 00:00:00\nINDEX 01 00:01:00\n") + "TRACK 02 AUDIO\n"),
              VOKRA_OK);
    ASSERT_EQ(vokra_cue_track_count(), 2);
    // The missing answer is -1, because 0 is a real value: slot 0 holds number 0 at time 0. Slot
    // 31 lies inside the limit of 32 but is unused, slot 32 lies past it, and both must answer
    // alike. The entry at 00:01:00 gives 75 frames and 1000 ms.
    const std::vector<RangeCase> cases = {
        {0, 0, 0, 0, 0},          {0, 1, 1, 75, 1000},      {0, 2, -1, -1, -1},       {0, 31, -1, -1, -1},
        {0, 32, -1, -1, -1},      {0, -1, -1, -1, -1},      {0, INT32_MIN, -1, -1, -1}, {0, INT32_MAX, -1, -1, -1},
        {1, 0, -1, -1, -1},       {2, 0, -1, -1, -1},       {-1, 0, -1, -1, -1},      {INT32_MIN, 0, -1, -1, -1},
        {INT32_MAX, 0, -1, -1, -1},
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.track) + "/" + std::to_string(c.index));
        EXPECT_EQ(vokra_cue_track_index_number(c.track, c.index), c.number);
        EXPECT_EQ(vokra_cue_track_index_frames(c.track, c.index), c.frames);
        EXPECT_EQ(vokra_cue_track_index_ms(c.track, c.index), c.ms);
    }
    const int32_t tracks[] = {-1, INT32_MIN, 2, INT32_MAX};
    for (int32_t t : tracks) {
        SCOPED_TRACE(t);
        // A count outside the range is 0 and a text is null, so a loop over the entries of a track
        // that does not exist simply does nothing.
        EXPECT_EQ(vokra_cue_track_index_count(t), 0);
        EXPECT_EQ(vokra_cue_track_field(t, "TITLE"), nullptr);
    }
    // Asked again after the queries outside the range, to show that they left the valid answers as
    // they were.
    EXPECT_EQ(vokra_cue_track_index_count(0), 2);
    EXPECT_EQ(vokra_cue_track_index_count(1), 0);
    EXPECT_STREQ(vokra_cue_track_field(0, "TITLE"), "x");
    EXPECT_EQ(vokra_cue_track_field(1, "TITLE"), nullptr);
}

// Every CUE query is empty after a parse that did not run the CUE parser and
// after a clear, even when a CUE sheet was parsed just before.
TEST(CueQueries, EmptyAfterOtherParses) {
    struct Other {
        const char *name;
        std::string text;
        // Apart from the format codes this holds -2, a marker local to this test that stands for
        // vokra_clear() instead of a parse.
        int32_t format;
    };
    // Some rows are read and others refused; the status is not looked at, since the CUE state must
    // be gone either way. The row with format 77 carries a valid TRACK line, so falling back to
    // the CUE parser would show up as a track.
    const std::vector<Other> others = {
        {"m3u", "#EXTM3U\n#EXTINF:1,Song\n/a.mp3\n", VOKRA_FORMAT_M3U},
        {"m3u without header", "/a.mp3\n", VOKRA_FORMAT_M3U},
        {"streaming list", "Radio,http://example.invalid/a\n", VOKRA_FORMAT_STREAMING_LIST},
        {"hls", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n", VOKRA_FORMAT_AUTO},
        {"unknown format", "TRACK 01 AUDIO\n", 77},
        {"clear", "", -2},
    };
    const char *meta_keys[] = {"TITLE", "PERFORMER", "SONGWRITER", "CATALOG", "CDTEXTFILE"};
    const char *track_keys[] = {"TITLE", "PERFORMER", "SONGWRITER", "ISRC", "FILE", "FLAGS", "DATATYPE"};
    for (const Other &o : others) {
        SCOPED_TRACE(o.name);
        // Fills the texts of both levels and one INDEX entry, so that anything left over from this
        // sheet has a value to be seen by.
        ASSERT_EQ(parse_cue("TITLE a\nPERFORMER b\nSONGWRITER c\nCATALOG d\nCDTEXTFILE e\n" +
                            in_track("TITLE t\nPERFORMER p\nSONGWRITER s\nISRC i\nFLAGS f\nINDEX 01 00:00:01\n")),
                  VOKRA_OK);
        // Makes sure there was a track to lose; without it the empty answers below would prove
        // nothing.
        ASSERT_EQ(vokra_cue_track_count(), 1);
        if (o.format == -2) vokra_clear();
        else vokra_test::parse(o.text, o.format);
        EXPECT_EQ(vokra_cue_track_count(), 0);
        for (const char *k : meta_keys) EXPECT_EQ(vokra_cue_meta(k), nullptr) << k;
        for (const char *k : track_keys) EXPECT_EQ(vokra_cue_track_field(0, k), nullptr) << k;
        EXPECT_EQ(vokra_cue_track_index_count(0), 0);
        EXPECT_EQ(vokra_cue_track_index_number(0, 0), -1);
        EXPECT_EQ(vokra_cue_track_index_frames(0, 0), -1);
        EXPECT_EQ(vokra_cue_track_index_ms(0, 0), -1);
    }
}

// Track numbers, gaps, REM lines and lengths of the sheet of test_util.h.
TEST(CueQueries, CueNumbersGapsRemAndLengths) {
    ASSERT_EQ(parse_cue(vokra_test::kGapsAndRemSheet), VOKRA_OK);
    ASSERT_EQ(vokra_cue_track_count(), 4);
    // One track's answers. -1 stands for a gap or length that is not there, which keeps it apart
    // from one of 0 frames.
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
    // The first row traced: 3 * 4500 + 150 = 13650 frames, divided by 75 is 182 seconds, so 182000
    // ms. Its pregap of 150 frames is 2 seconds, and track 2's postgap of 105 is 1 second and 30
    // frames. Number 7 in the third row shows that the number is read from the TRACK line and is
    // not the position.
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
    // Looked up in another letter case than the key is stored in, which rem_key gives back as
    // written.
    EXPECT_STREQ(vokra_cue_rem("date"), "1971");
    // A REM with a key but no value answers \"\", while a key that no REM line has answers null.
    EXPECT_STREQ(vokra_cue_rem("COMMENT"), "");
    EXPECT_EQ(vokra_cue_rem("PERFORMER"), nullptr);
    EXPECT_STREQ(vokra_cue_track_rem_key(0, 0), "REPLAYGAIN_TRACK_GAIN");
    EXPECT_STREQ(vokra_cue_track_rem_value(0, 0), "-7.20 dB");
    EXPECT_STREQ(vokra_cue_track_rem(2, "COMPOSER"), "x");  // the first match
    // The lookup by key stops at the first COMPOSER, so a repeated one is reached by its position.
    EXPECT_STREQ(vokra_cue_track_rem_value(2, 1), "y");
    // Out of range.
    EXPECT_EQ(vokra_cue_track_number(4), -1);
    EXPECT_EQ(vokra_cue_track_pregap_frames(-1), -1);
    EXPECT_EQ(vokra_cue_track_length_frames(4), -1);
    EXPECT_EQ(vokra_cue_track_rem_count(-1), 0);
    EXPECT_EQ(vokra_cue_track_rem_key(-1, 0), nullptr);
    EXPECT_EQ(vokra_cue_track_rem(9, "COMPOSER"), nullptr);
    // Position 3 equals the count and is the first one outside.
    EXPECT_EQ(vokra_cue_rem_key(3), nullptr);
    // The REM warnings are kept, each with its line.
    EXPECT_EQ(std::string(vokra_warning(0)), "cue: REM GENRE \"Progressive Rock\"");
    // Lines are counted from 1. The warning text keeps the quotes of the line, while the REM value
    // read above has lost them.
    EXPECT_EQ(vokra_warning_line(0), 1);
    // The REM without a key is in the warnings although it is not in the REM list, so positions in
    // the two lists do not correspond.
    EXPECT_EQ(std::string(vokra_warning(3)), "cue: REM ");
    EXPECT_EQ(vokra_warning_line(4), 8);
}

// ---------------------------------------------------------------------------
// Hostile input: format directives and very long values
// ---------------------------------------------------------------------------

TEST(CueHostile, FormatDirectivesAreCarriedLiterally) {
    // Every piece of this text would act if it were used as a printf format: %s and %n take
    // arguments that are not there, and %% would shrink to one sign. It has to come back byte for
    // byte, from warnings and from stored texts. It holds no space, so alone on a line it is one
    // unknown keyword.
    const std::string d = "%n%s%x%p%d%%%1$s";
    ASSERT_EQ(parse_cue("REM " + d + "\n" + d + "\n" + d + " " + d + "\nTITLE " + d + "\n" +
                        in_track("PERFORMER \"" + d + "\"\nFLAGS " + d + "\nINDEX " + d + "\n")),
              VOKRA_OK);
    // The INDEX line gives the fixed message without the text, since no digit starts its number.
    EXPECT_EQ(warnings(), (Strings{"cue: REM " + d, "cue: garbage: " + d, "cue: garbage: " + d + " " + d,
                                   "cue: malformed INDEX"}));
    EXPECT_EQ(str_or_null(vokra_cue_meta("TITLE")), d);
    EXPECT_EQ(str_or_null(vokra_cue_track_field(0, "PERFORMER")), d);
    EXPECT_EQ(str_or_null(vokra_cue_track_field(0, "FLAGS")), d);
}

TEST(CueHostile, LongValuesKeptWhole) {
    // Stored texts have no length limit that this would reach, in contrast to warnings, which
    // LongWarningsCutAt511Bytes shows to be cut.
    const std::string big(100000, 'v');
    ASSERT_EQ(parse_cue("TITLE \"" + big + "\"\nFILE \"" + big + "\" WAVE\nTRACK 01 " + big + "\nPERFORMER " +
                        big + "\nFLAGS " + big + "\n"),
              VOKRA_OK);
    EXPECT_EQ(warnings(), Strings{});
    EXPECT_EQ(str_or_null(vokra_cue_meta("TITLE")), big);
    EXPECT_EQ(str_or_null(vokra_cue_track_field(0, "FILE")), big);
    EXPECT_EQ(str_or_null(vokra_cue_track_field(0, "DATATYPE")), big);
    EXPECT_EQ(str_or_null(vokra_cue_track_field(0, "PERFORMER")), big);
    EXPECT_EQ(str_or_null(vokra_cue_track_field(0, "FLAGS")), big);
    ASSERT_EQ(vokra_item_count(), 1);
    EXPECT_EQ(str_or_null(vokra_item_location(0)), big);
}

struct CutCase {
    const char *name;
    std::string line;
    std::string want;  // the whole stored warning
};

TEST(CueHostile, LongWarningsCutAt511Bytes) {
    const std::string big(5000, 'r');
    std::string accents;
    for (int i = 0; i < 400; ++i) accents += "\xC3\xA9";  // é, two bytes
    // The 511 bytes include the prefix. \"cue: REM \" takes 9 and leaves 502; \"cue: garbage: G\"
    // takes 15 and leaves 496. In the last row 501 bytes are left, which is 250 characters of two
    // bytes and half of another, so 500 are kept and the warning ends at 510 bytes.
    const std::vector<CutCase> cases = {
        {"REM", "REM " + big, "cue: REM " + big.substr(0, 511 - 9)},
        {"garbage", "G" + big, "cue: garbage: G" + big.substr(0, 511 - 15)},
        {"REM fits exactly", "REM " + big.substr(0, 502), "cue: REM " + big.substr(0, 502)},
        // 10 bytes of prefix leave 501: the cut steps back to a character start.
        {"REM cut on a character boundary", "REM x" + accents, "cue: REM x" + accents.substr(0, 500)},
    };
    for (const CutCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(parse_cue(c.line + "\n"), VOKRA_OK);
        EXPECT_EQ(warnings(), Strings{c.want});
    }
}

// ---------------------------------------------------------------------------
// Detection and decoding in front of the parser
// ---------------------------------------------------------------------------

TEST(CueDetection, SheetDetectedWithAutoFormat) {
    const std::string sheet = "REM first\nTITLE \"Album\"\nFILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const std::string bom = "\xEF\xBB\xBF";
    // Runs in step with texts below: the same index names the trace and picks the text.
    const char *names[] = {"plain", "utf-8 bom"};
    const std::string texts[] = {sheet, bom + sheet};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        // Asked before the parse and on the raw bytes, with the mark still in place, so detection
        // has to cope with it by itself.
        EXPECT_EQ(vokra_detect(texts[i].data(), texts[i].size()), VOKRA_FORMAT_CUE);
        ASSERT_EQ(vokra_test::parse(texts[i], VOKRA_FORMAT_AUTO), VOKRA_OK);
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_CUE);
        EXPECT_EQ(warnings(), Strings{"cue: REM first"});  // the mark is not part of the first keyword
        EXPECT_STREQ(vokra_cue_meta("TITLE"), "Album");
        EXPECT_EQ(vokra_cue_track_count(), 1);
    }
}

TEST(CueDetection, Utf16SheetReadsItsFirstLine) {
    const std::string sheet = "REM DATE 1971\r\nFILE \"a.wav\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n";
    std::string le = "\xFF\xFE";
    // Low byte first, then a zero byte, which is right because the sheet is plain ASCII. The
    // braces make a string of these two characters; with parentheses it would mean ch times a NUL.
    for (char ch : sheet) le += std::string{ch, '\0'};
    EXPECT_EQ(vokra_test::parse(le, VOKRA_FORMAT_AUTO), VOKRA_OK);
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_CUE);
    // The first line must survive the byte order mark in front of it, and its CRLF must leave no
    // CR at the end of the warning.
    EXPECT_EQ(warnings(), Strings{"cue: REM DATE 1971"});
    EXPECT_EQ(vokra_cue_track_count(), 1);
    EXPECT_STREQ(vokra_cue_track_field(0, "FILE"), "a.wav");
}

// ---------------------------------------------------------------------------
// Corpus of real sheets
// ---------------------------------------------------------------------------

std::string corpus_path(const std::string &name) { return vokra_test::corpus_dir() + "/cue/" + name; }

TEST(CueCorpus, EveryFileParses) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> files = vokra_test::corpus_files("cue");
    // Without this an empty list of files would let the loop pass with nothing checked.
    ASSERT_FALSE(files.empty());
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        std::string bytes = vokra_test::read_file(path);
        ASSERT_EQ(parse_cue(bytes), VOKRA_OK);
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_CUE);
        EXPECT_EQ(vokra_item_count(), vokra_cue_track_count());
        for (int32_t t = 0; t < vokra_cue_track_count(); ++t) {
            // Opening a track sets its data type, to \"\" where the line has none, so null would
            // mean a track that was not opened by a TRACK line.
            EXPECT_NE(vokra_cue_track_field(t, "DATATYPE"), nullptr);
            EXPECT_LE(vokra_cue_track_index_count(t), 32);
            // A stored entry cannot have a negative time, so -1 here would mean that the count
            // promises an entry the query does not find.
            for (int32_t x = 0; x < vokra_cue_track_index_count(t); ++x) EXPECT_GE(vokra_cue_track_index_ms(t, x), 0);
        }
        // Drops the result of the forced parse, so that the checks on the file entry below cannot
        // be met by what it left.
        vokra_clear();
        // Not all sheets are recognised by detection; some rows of the next test have to name the
        // format. The file entry is tried only on those that are.
        if (vokra_detect(bytes.data(), bytes.size()) == VOKRA_FORMAT_CUE) {
            EXPECT_EQ(vokra_parse_file(path.c_str()), VOKRA_OK);
            EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_CUE);
        }
    }
}

struct CorpusTrackProbe {
    int32_t track;
    const char *key;
    const char *want;
};

struct CorpusIndexProbe {
    int32_t track;
    // The position among the stored entries, which need not equal the number in the INDEX line: a
    // track without INDEX 00 has number 1 in slot 0.
    int32_t slot;
    int32_t number;
    int64_t frames;
};

struct CorpusCase {
    const char *file;
    int32_t format;  // VOKRA_FORMAT_AUTO where the sniffer recognises the sheet
    int32_t tracks;
    std::vector<CorpusTrackProbe> texts;  // track -1: sheet level
    std::vector<CorpusIndexProbe> indices;
    // Compared as a prefix, so an empty list asks for nothing: the broken_wrong_length row leaves
    // it empty although that sheet does warn.
    Strings first_warnings;  // the leading warnings, in order
    std::vector<int32_t> index_counts;  // per track, from track 0 (may be shorter)
};

TEST(CueCorpus, WhatAReaderOfEachFileExpects) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    // In flac__good.001.cue the numbers start at 00, so slot 31, the last one kept, holds number
    // 31. In the MultiFile sheet track 2 starts in one file and has its INDEX 01 at 0 in the next,
    // so times within a track can fall while its FILE stays the first name. The three sheets with
    // a byte order mark must give the same UTF-8 bytes for the curly apostrophe, whatever encoding
    // they come in.
    const std::vector<CorpusCase> cases = {
        {"flac__good.001.cue", VOKRA_FORMAT_AUTO, 28,
         {{-1, "CATALOG", "1234567890123"}, {1, "ISRC", "ABCDE7654321"}, {1, "FLAGS", "PRE"}, {0, "FILE", "z.wav"}},
         // 100 INDEX lines (00 to 99) in track 02: the first 32 are kept.
         {{1, 0, 0, 2 * 4500 + 9 * 75 + 12}, {1, 1, 1, 2 * 4500 + 10 * 75 + 15}, {1, 31, 31, 3 * 4500 + 32 * 75 + 31}},
         {"cue: REM FLAC__lead-in 88200", "cue: REM FLAC__lead-out 170 211680000"},
         {1, 32}},
        {"CueSheetNet__MultiFile.cue", VOKRA_FORMAT_AUTO, 3,
         {{-1, "TITLE", "MultiFile"},
          {-1, "PERFORMER", "The Multis"},
          {0, "FILE", "MultiFile - 0 - Uno.wav"},
          {1, "FILE", "MultiFile - 0 - Uno.wav"},  // its INDEX 01 lies in the next file
          {1, "TITLE", "Dos"},
          {2, "FILE", "MultiFile - 1 - Dos.wav"}},
         {{1, 0, 0, 2 * 4500 + 47 * 75 + 74}, {1, 1, 1, 0}, {2, 0, 0, 3 * 4500 + 10 * 75 + 74}},
         {},
         {1, 2, 2}},
        {"CueSheetNet__UTF-16_LE_BOM.cue", VOKRA_FORMAT_AUTO, 11,
         {{-1, "TITLE", "Aqualung"}, {-1, "PERFORMER", "Jethro Tull"}, {4, "TITLE", "Wond\xE2\x80\x99ring Aloud"}},
         {{0, 1, 1, 33}},
         {"cue: REM DATE 1971"},
         {}},
        {"CueSheetNet__UTF-16_BE_BOM.cue", VOKRA_FORMAT_AUTO, 11,
         {{-1, "TITLE", "Aqualung"}, {4, "TITLE", "Wond\xE2\x80\x99ring Aloud"}},
         {{0, 1, 1, 33}},
         {"cue: REM DATE 1971"},
         {}},
        {"CueSheetNet__UTF-8_BOM.cue", VOKRA_FORMAT_AUTO, 11,
         {{-1, "TITLE", "Aqualung"}, {4, "TITLE", "Wond\xE2\x80\x99ring Aloud"}},
         {},
         {"cue: REM DATE 1971"},
         {}},
        {"CueSheetNet__MinimalFoobarCue.cue", VOKRA_FORMAT_CUE, 1,  // CR line ends, unquoted first FILE
         {{0, "FILE", "A"}, {0, "DATATYPE", "AUDIO"}},
         {},
         {"cue: malformed INDEX time"},
         {0}},
        {"whipper__kings-separate.cue", VOKRA_FORMAT_AUTO, 11,
         {{-1, "TITLE", "Only By the Night"},
          {0, "TITLE", "Closer"},
          {0, "FILE", "Kings of Leon - Only By the Night\\Kings of Leon - Closer.wav"},
          {10, "TITLE", "Cold Desert"},
          {10, "FILE", "Kings of Leon - Only By the Night\\Kings of Leon - Cold Desert.wav"}},
         {{10, 0, 1, 0}},
         {"cue: REM GENRE Alternative", "cue: REM DATE 2008"},
         {}},
        {"whipper__surferrosa.eac.currentgap.cue", VOKRA_FORMAT_AUTO, 21,
         {{-1, "CATALOG", "0000000000000"}, {0, "ISRC", "000000000000"}, {2, "TITLE", "Something Against You"}},
         {{0, 0, 1, 0}, {2, 0, 0, 2 * 4500 + 5 * 75}, {2, 1, 1, 0}},
         {},
         {1, 1, 2}},
        {"flacon__Elton_John_-_Goodbye_Yellow_Brick_Road.cue", VOKRA_FORMAT_AUTO, 21,
         {{-1, "TITLE", "Goodbye Yellow Brick Road (Deluxe Edition)"},
          {0, "TITLE", "Funeral For A Friend /Love Lies Bleeding"},
          {2, "TITLE", "Bennie And The Jets "},
          {0, "FILE", "Elton John - Goodbye Yellow Brick Road - Disc 1.wav"},
          {8, "TITLE", "Sweet Painted Lady"},
          {8, "FILE", "Elton John - Goodbye Yellow Brick Road - Disc 2.wav"}},
         {{1, 0, 1, 11 * 4500 + 8 * 75 + 47}, {7, 0, 1, 33 * 4500 + 42 * 75 + 51}, {8, 0, 1, 0}},
         {"cue: REM GENRE E"},
         {}},
        {"flacon__Haujobb.cue", VOKRA_FORMAT_AUTO, 11,
         {{-1, "TITLE", "Blendwerk"}, {0, "ISRC", "DEOT31500142"}, {1, "FILE", "02 - Zinovia,Haujobb - Dark Heart 5.wav"}},
         {},
         {"cue: REM GENRE Pop/Rock", "cue: REM DATE 2015", "cue: REM DISCID 960BAC0B",
          "cue: REM COMMENT \"ExactAudioCopy v1.5\"", "cue: REM COMPOSER \"\""},
         {}},
        {"flacon__broken_wrong_length.cue", VOKRA_FORMAT_AUTO, 8, {}, {}, {}, {}},
        {"flac__good.005.quoted.isrc.cue", VOKRA_FORMAT_CUE, 1,
         {{0, "TITLE", "Foo"}, {0, "ISRC", "US-SM1-23-45678"}, {0, "FILE", kNull}},
         {{0, 0, 1, 0}},
         {"cue: garbage: DISC_ID \"\""},
         {1}},
        {"rcue__orphan_track.cue", VOKRA_FORMAT_CUE, 1,
         {{-1, "TITLE", "Loveless"}, {0, "TITLE", "Only Shallow"}, {0, "FILE", kNull}},
         {},
         {},
         {1}},
        {"flac__bad.140.no_TRACKs.cue", VOKRA_FORMAT_CUE, 0, {}, {}, {}, {}},
    };
    for (const CorpusCase &c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes = vokra_test::read_file(corpus_path(c.file));
        // An unread file would give an empty text, which parses with VOKRA_OK and 0 tracks. The
        // row without tracks would then pass for the wrong reason.
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(vokra_test::parse(bytes, c.format), VOKRA_OK);
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_CUE);
        ASSERT_EQ(vokra_cue_track_count(), c.tracks);
        EXPECT_EQ(vokra_item_count(), c.tracks);
        for (const CorpusTrackProbe &p : c.texts)
            EXPECT_EQ(probe_value(Probe{p.track, p.key, p.want}), str_or_null(p.want)) << p.track << " " << p.key;
        for (const CorpusIndexProbe &p : c.indices) {
            EXPECT_EQ(vokra_cue_track_index_number(p.track, p.slot), p.number) << p.track << "/" << p.slot;
            EXPECT_EQ(vokra_cue_track_index_frames(p.track, p.slot), p.frames) << p.track << "/" << p.slot;
        }
        Strings got = warnings();
        // Fatal because the next line steps that far from begin(); on a shorter list this would
        // run past the end.
        ASSERT_GE(got.size(), c.first_warnings.size());
        EXPECT_EQ(Strings(got.begin(), got.begin() + static_cast<long>(c.first_warnings.size())), c.first_warnings);
        // Tracks past the end of the list are not checked.
        for (size_t t = 0; t < c.index_counts.size(); ++t)
            EXPECT_EQ(vokra_cue_track_index_count(static_cast<int32_t>(t)), c.index_counts[t]) << t;
    }
}

TEST(CueCorpus, BrokenSheetWarnsAboutItsGarbage) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    ASSERT_EQ(vokra_parse_file(corpus_path("flacon__broken_wrong_length.cue").c_str()), VOKRA_OK);
    // The complete list. TRASK is no keyword and opens no track, which agrees with the 8 tracks
    // expected of this sheet above. In the other two lines no space ends the word INDEX, so they
    // are garbage and not malformed entries. The literal is split after \\x1A because the zeros
    // would be read as part of the hex escape.
    EXPECT_EQ(warnings(), (Strings{"cue: garbage: TRASK 6 AUDIO", "cue: garbage: INDEX$01 19:42\x1A" "00",
                                   "cue: garbage: INDEX!01 21:58:00"}));
}

}  // namespace

// --- the names of the CUE texts ------------------------------------------------

namespace {

// The order counts: expect_names compares by position, and EachNamesItsTextAndJsonMember builds
// the JSON members in the order of the names.
const char *const kSheetNames[] = {"TITLE", "PERFORMER", "SONGWRITER", "CATALOG", "CDTEXTFILE"};
const char *const kTrackNames[] = {"TITLE", "PERFORMER", "SONGWRITER", "ISRC", "FILE", "FLAGS", "DATATYPE"};

// Changes ASCII letters only and works on its own copy of the text.
std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The names of one level: each at its index, null on both sides of the
// range, the same constant text on every call, a parse and a clear between.
void expect_names(int32_t count, const char *(*name)(int32_t), const char *const *want, int32_t want_count) {
    // Fatal, since the loop below reads want up to count and a larger count would run past the
    // array.
    ASSERT_EQ(count, want_count);
    std::vector<const char *> first;
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_STREQ(name(i), want[i]) << i;
        first.push_back(name(i));
    }
    // count is the first position past the end, and the extreme values show that both sides are
    // checked.
    for (int32_t out : {-1, INT32_MIN, count, count + 1, INT32_MAX}) EXPECT_EQ(name(out), nullptr) << out;
    ASSERT_EQ(parse_cue(in_track("TITLE x\n")), VOKRA_OK);
    vokra_clear();
    // Compares the pointers and not the texts: the names must be the same constants as before the
    // parse and the clear, so a caller may keep them.
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(name(i), first[static_cast<size_t>(i)]) << i;
}

}  // namespace

TEST(CueNames, ListTheKeysInTheirOrder) {
    // The query itself is passed as a function pointer, so one helper serves both levels.
    expect_names(vokra_cue_meta_name_count(), vokra_cue_meta_name, kSheetNames,
                 static_cast<int32_t>(std::size(kSheetNames)));
    expect_names(vokra_cue_track_field_name_count(), vokra_cue_track_field_name, kTrackNames,
                 static_cast<int32_t>(std::size(kTrackNames)));
}

// Every name is a key its query answers, and the extended JSON text writes
// the texts under the names in lower case, in the names' order.
TEST(CueNames, EachNamesItsTextAndJsonMember) {
    // MODE9 is no known data type and is stored as written. The values hold nothing that JSON
    // would escape, so the expected text can be put together from them directly.
    ASSERT_EQ(parse_cue("TITLE a\nPERFORMER b\nSONGWRITER c\nCATALOG d\nCDTEXTFILE e\n"
                        "FILE \"f.wav\" WAVE\nTRACK 01 MODE9\nTITLE t\nPERFORMER p\nSONGWRITER s\nISRC i\n"
                        "FLAGS g\nINDEX 01 00:00:00\n"),
              VOKRA_OK);
    const std::string sheet_values[] = {"a", "b", "c", "d", "e"};
    // Follows the order of kTrackNames, where FILE stands between ISRC and FLAGS, and not the
    // order of the lines in the sheet.
    const std::string track_values[] = {"t", "p", "s", "i", "f.wav", "g", "MODE9"};
    // Two open pieces of the expected JSON. The loops add one member each time round with a comma
    // after it, so both end ready for the member that follows.
    std::string sheet = "\"cue\":{", track = "\"tracks\":[{\"number\":1,";
    for (int32_t k = 0; k < vokra_cue_meta_name_count(); ++k) {
        const char *key = vokra_cue_meta_name(k);
        EXPECT_EQ(str_or_null(vokra_cue_meta(key)), sheet_values[k]) << key;
        sheet += "\"" + lower(key) + "\":\"" + sheet_values[k] + "\",";
    }
    for (int32_t k = 0; k < vokra_cue_track_field_name_count(); ++k) {
        const char *key = vokra_cue_track_field_name(k);
        EXPECT_EQ(str_or_null(vokra_cue_track_field(0, key)), track_values[k]) << key;
        track += "\"" + lower(key) + "\":\"" + track_values[k] + "\",";
    }
    std::string json = vokra_result_json_ext();
    // One search for the joined text, which fixes the order and also that nothing stands between
    // the parts: the sheet texts, an empty rems list, the first track with its number in front,
    // its texts, and then pregap_frames.
    EXPECT_NE(json.find(sheet + "\"rems\":[]," + track + "\"pregap_frames\""), std::string::npos) << json;
}
