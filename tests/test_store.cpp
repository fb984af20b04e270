// The result store: entry points and the driver's dispatch, format names, the
// answers of every query out of range, attribute lookup, the warning limit,
// the version, clearing, texts beyond the largest growth step of the storage,
// and the 511-byte cut of messages, also around the top of the code point
// range.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using vokra_test::parse;
using vokra_test::str_or_null;
using vokra_test::warnings;

constexpr const char *kMissingHeader = "Not a valid M3U file. Missing header.";
constexpr const char *kHls = "HLS manifest detected; not parsed as playlist items";
constexpr const char *kUnknownFormat = "unknown playlist format";
constexpr const char *kIgnoredTag = "m3u: ignored tag";

constexpr size_t kHlsWindow = 65536;

const std::string kTwoItems = "#EXTM3U\n#EXTINF:1,One\n/one.mp3\n#EXTINF:2,Two\n/two.mp3\n";

// An M3U text whose line `marker` starts at byte `at`: the header, then a
// blank line of spaces as padding up to there.
std::string marker_at(size_t at, const std::string &marker) {
    const std::string head = "#EXTM3U\n";
    std::string text = head + std::string(at - head.size() - 1, ' ') + "\n";
    return text + marker + "\n";
}

struct EntryCase {
    const char *what;
    const char *text;  // may be null
    size_t length;
    int32_t format;
    int32_t status;
    const char *error;
    int32_t detected;
    int32_t items;
};

TEST(Store, EntryPointsAndDispatch) {
    const std::string m3u = kTwoItems;
    const EntryCase cases[] = {
        {"null text, length 0, M3U: the empty text has no header", nullptr, 0, VOKRA_FORMAT_M3U,
         VOKRA_ERR_FORMAT, kMissingHeader, VOKRA_FORMAT_M3U, 0},
        {"null text, length 0, detection finds nothing", nullptr, 0, VOKRA_FORMAT_AUTO, VOKRA_ERR_FORMAT,
         kUnknownFormat, VOKRA_FORMAT_UNKNOWN, 0},
        {"null text, length 0, streaming list", nullptr, 0, VOKRA_FORMAT_STREAMING_LIST, VOKRA_OK, "",
         VOKRA_FORMAT_STREAMING_LIST, 0},
        {"null text, length 10", nullptr, 10, VOKRA_FORMAT_M3U, VOKRA_ERR_ARG, "null text", 0, 0},
        {"null text, length 10, with detection", nullptr, 10, VOKRA_FORMAT_AUTO, VOKRA_ERR_ARG, "null text", 0,
         0},
        {"format 1 is always refused", m3u.c_str(), m3u.size(), VOKRA_FORMAT_M3U8_HLS, VOKRA_ERR_FORMAT, kHls,
         VOKRA_FORMAT_M3U8_HLS, 0},
        {"format 4", m3u.c_str(), m3u.size(), VOKRA_FORMAT_UNKNOWN, VOKRA_ERR_FORMAT, kUnknownFormat,
         VOKRA_FORMAT_UNKNOWN, 0},
        {"format 9", m3u.c_str(), m3u.size(), 9, VOKRA_ERR_FORMAT, kUnknownFormat, 9, 0},
        {"format -7", m3u.c_str(), m3u.size(), -7, VOKRA_ERR_FORMAT, kUnknownFormat, -7, 0},
        {"format INT32_MIN", m3u.c_str(), m3u.size(), INT32_MIN, VOKRA_ERR_FORMAT, kUnknownFormat, INT32_MIN, 0},
        {"format 0 parses", m3u.c_str(), m3u.size(), VOKRA_FORMAT_M3U, VOKRA_OK, "", VOKRA_FORMAT_M3U, 2},
        {"detection finds the header", m3u.c_str(), m3u.size(), VOKRA_FORMAT_AUTO, VOKRA_OK, "",
         VOKRA_FORMAT_M3U, 2},
        {"length shorter than the text: only those bytes count", m3u.c_str(), 7, VOKRA_FORMAT_M3U, VOKRA_OK, "",
         VOKRA_FORMAT_M3U, 0},
    };
    for (const EntryCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vokra_parse(c.text, c.length, c.format), c.status);
        EXPECT_STREQ(vokra_last_error(), c.error);
        EXPECT_EQ(vokra_detected_format(), c.detected);
        EXPECT_EQ(vokra_item_count(), c.items);
    }
}

// vokra_parse is vokra_parse_enc without a name; naming UTF-8 changes nothing.
TEST(Store, ParseAndParseEncAgree) {
    for (const char *encoding : {static_cast<const char *>(nullptr), "utf-8", "UTF8"}) {
        SCOPED_TRACE(str_or_null(encoding));
        ASSERT_EQ(vokra_parse_enc(kTwoItems.data(), kTwoItems.size(), VOKRA_FORMAT_M3U, encoding), VOKRA_OK);
        ASSERT_EQ(vokra_item_count(), 2);
        EXPECT_STREQ(vokra_item_location(1), "/two.mp3");
        EXPECT_STREQ(vokra_item_title(1), "Two");
    }
}

// Format 0 goes through the HLS marker test: six markers, exact letter case,
// only in the first 65536 bytes, searched as a C string.
TEST(Store, HlsMarkersUnderFormatZero) {
    struct Case {
        const char *what;
        std::string text;
        bool refused;
    };
    const std::string nul_line = std::string("#EXTM3U\n# \0", 11) + " #EXT-X-ENDLIST\n";
    const Case cases[] = {
        {"#EXT-X-TARGETDURATION", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n", true},
        {"#EXT-X-STREAM-INF", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n", true},
        {"#EXT-X-MEDIA-SEQUENCE", "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:0\n", true},
        {"#EXT-X-ENDLIST", "#EXTM3U\n#EXT-X-ENDLIST\n", true},
        {"#EXT-X-KEY:", "#EXTM3U\n#EXT-X-KEY:METHOD=NONE\n", true},
        {"#EXT-X-MAP:", "#EXTM3U\n#EXT-X-MAP:URI=\"a\"\n", true},
        {"a marker inside a location line still counts", "#EXTM3U\n/a#EXT-X-ENDLIST.mp3\n", true},
        {"#EXT-X-KEY without its colon is no marker", "#EXTM3U\n#EXT-X-KEY METHOD=NONE\n", false},
        {"#EXT-X-MAP without its colon is no marker", "#EXTM3U\n#EXT-X-MAP\n", false},
        {"lower-case marker", "#EXTM3U\n#ext-x-endlist\n", false},
        {"mixed-case marker", "#EXTM3U\n#EXT-X-EndList\n", false},
        {"other #EXT-X- tags are no markers", "#EXTM3U\n#EXT-X-VERSION:3\n", false},
        {"marker ending at byte 65536", marker_at(kHlsWindow - 14, "#EXT-X-ENDLIST"), true},
        {"marker crossing byte 65536", marker_at(kHlsWindow - 13, "#EXT-X-ENDLIST"), false},
        {"marker beyond the window", marker_at(kHlsWindow + 10, "#EXT-X-ENDLIST"), false},
        {"a NUL byte before the marker hides it", nul_line, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int32_t status = parse(c.text, VOKRA_FORMAT_M3U);
        if (c.refused) {
            EXPECT_EQ(status, VOKRA_ERR_FORMAT);
            EXPECT_STREQ(vokra_last_error(), kHls);
            EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U8_HLS);
            EXPECT_EQ(vokra_warning_count(), 0);
        } else {
            EXPECT_EQ(status, VOKRA_OK);
            EXPECT_STREQ(vokra_last_error(), "");
            EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U);
        }
        EXPECT_EQ(vokra_item_count(), 0);
    }
    // The unseen markers reached the M3U parser as tags.
    ASSERT_EQ(parse(marker_at(kHlsWindow + 10, "#EXT-X-ENDLIST"), VOKRA_FORMAT_M3U), VOKRA_OK);
    EXPECT_EQ(warnings(), std::vector<std::string>{kIgnoredTag});
}

TEST(Store, FormatNames) {
    struct Case {
        int32_t format;
        const char *name;
    };
    const Case cases[] = {
        {INT32_MIN, "unknown"}, {-7, "unknown"}, {-2, "unknown"},       {-1, "auto"},
        {0, "m3u"},             {1, "m3u8-hls"}, {2, "streaming-list"}, {3, "cue"},
        {4, "unknown"},         {5, "unknown"},  {9, "unknown"},        {INT32_MAX, "unknown"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const char *name = vokra_format_name(c.format);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name);
    }
    // The names are constant texts: a parse and a clear do not move them.
    const char *before = vokra_format_name(VOKRA_FORMAT_CUE);
    parse(kTwoItems, VOKRA_FORMAT_M3U);
    vokra_clear();
    EXPECT_EQ(vokra_format_name(VOKRA_FORMAT_CUE), before);
}

// The version the library reports is the one its header names.
TEST(Store, VersionAtRunTime) { EXPECT_STREQ(vokra_version(), VOKRA_VERSION_STRING); }

// A result with two items, the first with attributes, for the range checks.
void parse_two_items_with_attrs() {
    const std::string text =
        "#EXTM3U\n#EXTINF:1 tvg-id=\"a\" group-title=\"G\",One\n/one.mp3\n#EXTINF:2,Two\n/two.mp3\n";
    ASSERT_EQ(parse(text, VOKRA_FORMAT_M3U), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 2);
    ASSERT_EQ(vokra_item_attr_count(0), 2);
}

TEST(Store, ItemQueriesOutOfRange) {
    parse_two_items_with_attrs();
    for (int32_t item : {-1, vokra_item_count(), vokra_item_count() + 1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(vokra_item_location(item), nullptr);
        EXPECT_EQ(vokra_item_title(item), nullptr);
        EXPECT_EQ(vokra_item_duration_ms(item), 0);  // 0, not -1
        EXPECT_EQ(vokra_item_release_date(item), 0);
        EXPECT_EQ(vokra_item_attr_count(item), 0);
        EXPECT_EQ(vokra_item_attr_key(item, 0), nullptr);
        EXPECT_EQ(vokra_item_attr(item, "tvg-id"), nullptr);
    }
    // Attribute indexes: negative, at the count, the 64-slot limit, far out.
    for (int32_t attr : {-1, 2, 3, 63, 64, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(attr);
        EXPECT_EQ(vokra_item_attr_key(0, attr), nullptr);
    }
    // The second item has no attributes: even slot 0 is out of range there.
    EXPECT_EQ(vokra_item_attr_key(1, 0), nullptr);
    EXPECT_EQ(vokra_item_attr(1, "tvg-id"), nullptr);
    EXPECT_EQ(vokra_item_attr(0, nullptr), nullptr);
    // In range, for contrast.
    EXPECT_STREQ(vokra_item_attr_key(0, 1), "group-title");
    EXPECT_EQ(vokra_item_duration_ms(1), 2000);

    for (int32_t index : {-1, vokra_warning_count(), INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(vokra_warning(index), nullptr);
    }
}

TEST(Store, AttributeLookup) {
    const std::string text =
        "#EXTM3U\n"
        "#EXTINF:-1 group-title=\"First\" tvg-id=\"x\" group-title=\"Second\" Tvg-Name=\"N\" "
        "CAF\xC3\x89=\"upper\" k=\"\",Title\n"
        "/a.mp3\n";
    ASSERT_EQ(parse(text, VOKRA_FORMAT_M3U), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 1);

    struct Case {
        const char *key;
        const char *value;  // null: no match
    };
    const Case cases[] = {
        {"group-title", "First"},   // the earliest of two equal keys
        {"GROUP-TITLE", "First"},   // ASCII letters fold
        {"Group-Title", "First"},
        {"group", nullptr},         // a prefix of a key is no match
        {"group-titl", nullptr},
        {"group-title ", nullptr},  // nor is a longer text
        {"group-titles", nullptr},
        {"tvg-name", "N"},          // the stored key keeps its case; lookup folds
        {"TVG-NAME", "N"},
        {"caf\xC3\x89", "upper"},   // ASCII part folds, the UTF-8 bytes match as they are
        {"caf\xC3\xA9", nullptr},   // e-acute is not folded to E-acute
        {"k", ""},                  // an empty value is "", not absent
        {"", nullptr},
        {"missing", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const char *got = vokra_item_attr(0, c.key);
        if (c.value == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            EXPECT_STREQ(str_or_null(got).c_str(), c.value);
        }
    }
    // Keys as written, in order, repeated keys in slots of their own.
    const std::vector<std::string> keys = {"group-title", "tvg-id", "group-title", "Tvg-Name", "CAF\xC3\x89", "k"};
    ASSERT_EQ(vokra_item_attr_count(0), static_cast<int32_t>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(str_or_null(vokra_item_attr_key(0, static_cast<int32_t>(i))), keys[i]) << i;
}

// An M3U text producing `n` warnings in a fixed cycle of four kinds, and the
// warnings it produces.
struct WarningInput {
    std::string text;
    std::vector<std::string> expected;
};

WarningInput warning_input(int n) {
    WarningInput in{"#EXTM3U\n", {}};
    for (int i = 0; i < n; ++i) {
        switch (i % 4) {
            case 0: in.text += "#EXTIMG:x\n"; in.expected.push_back("m3u: ignored tag"); break;
            case 1: in.text += "# comment\n"; in.expected.push_back("m3u: unknown tag"); break;
            case 2: in.text += "#EXTINF\n"; in.expected.push_back("m3u: invalid EXTINF"); break;
            case 3: in.text += "#PLAYLIST:p\n"; in.expected.push_back("m3u: ignored tag"); break;
        }
    }
    return in;
}

TEST(Store, WarningLimit) {
    for (int n : {511, 512, 513, 600}) {
        SCOPED_TRACE(n);
        WarningInput in = warning_input(n);
        ASSERT_EQ(parse(in.text, VOKRA_FORMAT_M3U), VOKRA_OK);  // a warning never changes a status
        size_t kept = n < 512 ? static_cast<size_t>(n) : 512;
        in.expected.resize(kept);
        EXPECT_EQ(warnings(), in.expected);
        EXPECT_EQ(vokra_warning(512), nullptr);
        EXPECT_NE(vokra_warning(static_cast<int32_t>(kept) - 1), nullptr);
    }
}

TEST(Store, ClearEmptiesEverything) {
    WarningInput in = warning_input(3);
    ASSERT_EQ(parse(in.text + "#EXTINF:20240101,tt0000001\n/a\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 1);
    ASSERT_EQ(vokra_warning_count(), 3);
    ASSERT_EQ(vokra_m3u_is_imdb_date_playlist(), 1);
    parse(kTwoItems, 9);  // leaves a last error and detected format 9
    ASSERT_STRNE(vokra_last_error(), "");
    const char *error_buffer = vokra_last_error();

    for (int round = 0; round < 2; ++round) {  // clearing twice is harmless
        SCOPED_TRACE(round);
        vokra_clear();
        EXPECT_EQ(vokra_item_count(), 0);
        EXPECT_EQ(vokra_warning_count(), 0);
        EXPECT_EQ(vokra_warning(0), nullptr);
        EXPECT_STREQ(vokra_last_error(), "");
        EXPECT_EQ(vokra_detected_format(), 0);
        EXPECT_STREQ(vokra_format_name(vokra_detected_format()), "m3u");
        EXPECT_EQ(vokra_m3u_is_imdb_date_playlist(), 0);
        EXPECT_EQ(vokra_item_location(0), nullptr);
        EXPECT_EQ(vokra_cue_track_count(), 0);
    }
    // The last-error buffer never moves.
    EXPECT_EQ(vokra_last_error(), error_buffer);
    parse(kTwoItems, -7);
    EXPECT_EQ(vokra_last_error(), error_buffer);
}

// After a parse with items and warnings, a second parse that fails at any
// step from the driver on starts from an empty record.
TEST(Store, FailingSecondParseLeavesNoItems) {
    struct Case {
        const char *what;
        std::string text;
        bool null_text;
        int32_t format;
        const char *encoding;
        int32_t status;
    };
    const Case cases[] = {
        {"null text with a length", "", true, VOKRA_FORMAT_M3U, nullptr, VOKRA_ERR_ARG},
        {"undecodable: unknown encoding name", "#EXTM3U\n/a\n", false, VOKRA_FORMAT_M3U, "no-such-charset",
         VOKRA_ERR_DECODE},
        {"format 1", kTwoItems, false, VOKRA_FORMAT_M3U8_HLS, nullptr, VOKRA_ERR_FORMAT},
        {"HLS markers under format 0", "#EXTM3U\n#EXT-X-ENDLIST\n/a\n", false, VOKRA_FORMAT_M3U, nullptr,
         VOKRA_ERR_FORMAT},
        {"unknown format code", kTwoItems, false, 9, nullptr, VOKRA_ERR_FORMAT},
        {"detection finds nothing", "/a.mp3\n/b.mp3\n", false, VOKRA_FORMAT_AUTO, nullptr, VOKRA_ERR_FORMAT},
        {"M3U without header", "/a.mp3\n#EXTM3U\n", false, VOKRA_FORMAT_M3U, nullptr, VOKRA_ERR_FORMAT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(parse(warning_input(2).text + kTwoItems.substr(8), VOKRA_FORMAT_M3U), VOKRA_OK);
        ASSERT_EQ(vokra_item_count(), 2);
        ASSERT_EQ(vokra_warning_count(), 2);
        int32_t status = c.null_text ? vokra_parse_enc(nullptr, 10, c.format, c.encoding)
                                     : parse(c.text, c.format, c.encoding);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(vokra_item_count(), 0);
        EXPECT_EQ(vokra_item_location(0), nullptr);
        EXPECT_EQ(vokra_warning_count(), 0);
        EXPECT_STRNE(vokra_last_error(), "");
    }
}

// About 10 MB of titles and locations: more than the record's text storage
// holds before its growth stops doubling. Every text must still read back
// whole, in its own item, also after a second parse reuses the storage.
TEST(Store, TextsBeyondTheLargestGrowthStep) {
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

// --- the 511-byte cut ---------------------------------------------------------

// The longest prefix of a well-formed UTF-8 text that has at most 511 bytes
// and ends between characters.
std::string cut_between_characters(const std::string &text) {
    size_t cut = text.size() < 511 ? text.size() : 511;
    while (cut > 0 && cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::string repeat(const std::string &s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Characters of 1 to 4 bytes, and ASCII padding that moves the cut through
// every byte position inside them.
struct CutCase {
    std::string pad;
    std::string ch;
};

std::vector<CutCase> cut_cases() {
    std::vector<CutCase> cases;
    for (const char *ch : {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x8E\xB5"})
        for (size_t pad = 0; pad < 4; ++pad) cases.push_back({std::string(pad, 'p'), ch});
    return cases;
}

// set_error: "iconv %s fail" carries the caller's encoding name. The name
// starts with ASCII letters: the platform converter drops the other bytes of a
// name, and a name left empty would name the locale's own character set.
TEST(Store, ErrorMessageCutAtCharacterBoundary) {
    const std::string text = "#EXTM3U\n/a\n";
    for (const CutCase &c : cut_cases()) {
        SCOPED_TRACE(c.pad.size());
        SCOPED_TRACE(c.ch);
        std::string name = "no-such-" + c.pad + repeat(c.ch, 600 / c.ch.size());
        ASSERT_EQ(parse(text, VOKRA_FORMAT_M3U, name.c_str()), VOKRA_ERR_DECODE);
        std::string expected = cut_between_characters("iconv " + name + " fail");
        EXPECT_EQ(std::string(vokra_last_error()), expected);
        EXPECT_GE(expected.size(), 508u);
    }
    // A message that fits is kept whole, up to exactly 511 bytes.
    for (size_t length : {100u, 511u}) {
        std::string name(length - 11, 'n');  // "iconv " + name + " fail"
        ASSERT_EQ(parse(text, VOKRA_FORMAT_M3U, name.c_str()), VOKRA_ERR_DECODE);
        EXPECT_EQ(std::string(vokra_last_error()), "iconv " + name + " fail");
    }
}

// Bytes that do not form a character at the cut are cut as bytes: stray
// continuation bytes, an overlong form, an encoded surrogate.
TEST(Store, ErrorMessageCutThroughIllFormedBytes) {
    const std::string text = "#EXTM3U\n/a\n";
    for (const char *unit : {"\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xC0\xAF"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(unit)));
        std::string name = "no-such-" + repeat(unit, 600);
        ASSERT_EQ(parse(text, VOKRA_FORMAT_M3U, name.c_str()), VOKRA_ERR_DECODE);
        EXPECT_EQ(std::string(vokra_last_error()), ("iconv " + name).substr(0, 511));
        EXPECT_EQ(std::string(vokra_last_error()).size(), 511u);
    }
}

// The 511-byte cut moves back to the start of a character that it would
// split, U+10FFFF included; a 4-byte form above U+10FFFF (F4 90.., or led by
// F5) is no character and is cut as bytes.
TEST(Store, MessageCutAtTheTopOfTheCodeRange) {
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

// warnf: the CUE parser's "cue: REM %s" and "cue: garbage: %s" carry input text.
TEST(Store, WarningCutAtCharacterBoundary) {
    for (const CutCase &c : cut_cases()) {
        SCOPED_TRACE(c.pad.size());
        SCOPED_TRACE(c.ch);
        std::string comment = c.pad + repeat(c.ch, 600 / c.ch.size());
        std::string garbage = "X" + comment;
        ASSERT_EQ(parse("REM " + comment + "\n" + garbage + "\n", VOKRA_FORMAT_CUE), VOKRA_OK);
        ASSERT_EQ(vokra_warning_count(), 2);
        EXPECT_EQ(str_or_null(vokra_warning(0)), cut_between_characters("cue: REM " + comment));
        EXPECT_EQ(str_or_null(vokra_warning(1)), cut_between_characters("cue: garbage: " + garbage));
    }
}

}  // namespace
