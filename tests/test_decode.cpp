// Decoding to UTF-8, observed through the public interface: encoding names,
// byte-order marks (and bytes that only begin like one), the UTF-8 validity
// test, the fallback chain and the converter routes.
//
// Most cases wrap the bytes under test as the location line of a one-entry
// M3U text parsed as format 0, so the item's location shows the decoded bytes
// exactly and the only warnings are the decoder's.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "text_codec.h"

namespace {

using vokra_test::operator""_b;
using vokra_test::from_utf16;
using vokra_test::letter_cases;
using vokra_test::snapshot;
using vokra_test::to_utf16;
using vokra_test::to_utf32;

const std::string kPrefix = "#EXTM3U\n#EXTINF:-1,t\n";

struct Seen {
    int32_t status;
    std::string error;
    std::vector<std::string> locations;
    std::vector<std::string> warnings;
};

Seen run(const std::string &bytes, const char *encoding, int32_t format = VOKRA_FORMAT_M3U) {
    Seen s;
    s.status = vokra_parse_enc(bytes.data(), bytes.size(), format, encoding);
    s.error = vokra_last_error();
    for (int32_t i = 0; i < vokra_item_count(); ++i)
        s.locations.push_back(vokra_test::str_or_null(vokra_item_location(i)));
    s.warnings = vokra_test::warnings();
    return s;
}

// The decoded location of kPrefix + body, or the failure.
struct Expect {
    int32_t status;
    std::string location_or_error;  // location when status is 0, else last_error
    std::vector<std::string> warnings;
};

void check(const Seen &s, const Expect &e) {
    EXPECT_EQ(s.status, e.status);
    if (e.status == VOKRA_OK) {
        ASSERT_EQ(s.locations.size(), 1u);
        EXPECT_EQ(s.locations[0], e.location_or_error);
    } else {
        EXPECT_EQ(s.error, e.location_or_error);
        EXPECT_TRUE(s.locations.empty());
    }
    EXPECT_EQ(s.warnings, e.warnings);
}

std::string hex(const std::string &s) {
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

const std::string kLatin1Fallback = "encoding: latin1 fallback";
const std::string kCp1252Fallback = "encoding: CP1252 fallback";
const std::string kGbkFallback = "encoding: GBK fallback";

// ---------------------------------------------------------------------------
// Encoding names
// ---------------------------------------------------------------------------

// Each alias, in every letter case, must reach its converter: one probe whose
// result only that converter gives, one whose failure message names it.
TEST(DecodeNames, EveryAliasInAnyCaseReachesItsConverter) {
    struct Probe {
        std::string body;  // appended to kPrefix
        bool cut_last_byte;  // drop the last byte of the encoded text
        Expect expect;
    };
    struct Row {
        std::vector<std::string> aliases;
        int utf16;  // 0: the text as written; 1: UTF-16LE, 2: UTF-16BE, no mark
        std::vector<Probe> probes;
    };
    const Row rows[] = {
        // UTF-8 names behave as no name: tested, and invalid text falls back.
        {{"utf-8", "utf8"}, 0,
         {{"/caf\xC3\xA9", false, {0, "/caf\xC3\xA9", {}}},
          {"/a\x81", false, {0, "/a\xC2\x81", {kLatin1Fallback}}}}},
        {{"utf-16le", "utf16le"}, 1,
         {{"/\xC3\xA9", false, {0, "/\xC3\xA9", {}}}, {"/x", true, {1, "iconv UTF-16LE fail", {}}}}},
        {{"utf-16be", "utf16be"}, 2,
         {{"/\xC3\xA9", false, {0, "/\xC3\xA9", {}}}, {"/x", true, {1, "iconv UTF-16BE fail", {}}}}},
        // 81 30 81 30 is a four-byte GB18030 character and no GBK one, so the
        // failure also shows that gb18030 is converted as GBK.
        {{"gbk", "cp936", "gb2312", "gb18030"}, 0,
         {{"/\xC4\xE3\xBA\xC3", false, {0, "/\xE4\xBD\xA0\xE5\xA5\xBD", {}}},
          {"/\x81\x30\x81\x30", false, {1, "iconv GBK fail", {}}}}},
        {{"big5"}, 0,
         {{"/\xA4\xA4", false, {0, "/\xE4\xB8\xAD", {}}}, {"/\x81\x40", false, {1, "iconv BIG5 fail", {}}}}},
        {{"cp1252", "windows-1252"}, 0,
         {{"/\x80", false, {0, "/\xE2\x82\xAC", {}}}, {"/\x81", false, {1, "iconv CP1252 fail", {}}}}},
        // Named latin1 skips the validity test: valid UTF-8 is converted byte by byte.
        {{"latin1", "iso-8859-1"}, 0,
         {{"/caf\xC3\xA9", false, {0, "/caf\xC3\x83\xC2\xA9", {}}}, {"/\x80", false, {0, "/\xC2\x80", {}}}}},
    };
    for (const Row &row : rows) {
        // BIG5 is the one name here that only the platform converter serves.
        if (!VOKRA_TEST_ICONV && row.aliases[0] == "big5") continue;
        for (const std::string &alias : row.aliases) {
            for (const std::string &name : letter_cases(alias)) {
                for (const Probe &probe : row.probes) {
                    SCOPED_TRACE(name + " / " + hex(probe.body));
                    std::string text = kPrefix + probe.body;
                    if (row.utf16 != 0) text = to_utf16(text, row.utf16 == 2, false);
                    if (probe.cut_last_byte) text.pop_back();
                    check(run(text, name.c_str()), probe.expect);
                }
            }
        }
    }
}

// What the platform converter makes of `bytes` from `name`, by one call with
// ample room: the outcome the named route must report. A library built
// without a converter has none, so every such name fails there.
struct Platform {
    bool ok;
    std::string text;
};

Platform platform_convert(const char *name, const std::string &bytes) {
    if (!VOKRA_TEST_ICONV) return {false, {}};
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {false, {}};
    std::string out(64 * bytes.size() + 64, '\0');
    std::string in = bytes;
    char *ip = in.data();
    size_t il = in.size();
    char *op = out.data();
    size_t ol = out.size() - 1;
    size_t rc = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return {false, {}};
    out.resize(static_cast<size_t>(op - out.data()));
    return {true, out};
}

// Names outside the table go to the converter exactly as written: no
// trimming, no "_" for "-", and never the UTF-8 treatment or the fallback.
TEST(DecodeNames, OtherNamesArePassedOnUnchanged) {
    const char *names[] = {"utf_8", "UTF-8 ", " utf-8", "utf-8\t", "utf-16", "utf16",
                           "UTF-16", "windows_1252", "latin-1", "iso8859-1", "ascii", "x"};
    const std::string bodies[] = {"/a\x81", "/abc", "/caf\xC3\xA9"};
    for (const char *name : names) {
        for (const std::string &body : bodies) {
            SCOPED_TRACE(std::string("'") + name + "' / " + hex(body));
            std::string text = kPrefix + body;
            Platform p = platform_convert(name, text);
            Seen s = run(text, name);
            for (const std::string &w : s.warnings) EXPECT_NE(w.rfind("encoding: ", 0), 0u) << w;
            if (p.ok) {
                // Whatever the platform made of it is parsed; compare with the
                // same text given as UTF-8.
                Seen twin = run(p.text, nullptr);
                EXPECT_EQ(s.status, twin.status);
                EXPECT_EQ(s.locations, twin.locations);
                EXPECT_EQ(s.warnings, twin.warnings);
            } else {
                EXPECT_EQ(s.status, VOKRA_ERR_DECODE);
                EXPECT_EQ(s.error, std::string("iconv ") + name + " fail");
                EXPECT_TRUE(s.locations.empty());
            }
        }
    }
}

// The cases that do not depend on which names the platform knows.
TEST(DecodeNames, FixedOutcomesOfUntabledNames) {
    struct Row {
        const char *name;
        std::string text;
        const char *error;
    };
    const Row rows[] = {
        // Invalid in UTF-8 whatever the converter calls it, and no fallback.
        {"utf_8", kPrefix + "/a\x81", "iconv utf_8 fail"},
        {"UTF-8 ", kPrefix + "/a\x81", "iconv UTF-8  fail"},
        {"x", "", nullptr},  // empty input never reaches a converter
        {"x", "\xEF\xBB\xBF", "iconv x fail"},  // the rest is empty, the name still fails
        // Odd length: no UTF-16 reading of three bytes can succeed.
        {"utf-16", kPrefix.substr(0, 3), "iconv utf-16 fail"},
        {"utf16", kPrefix.substr(0, 3), "iconv utf16 fail"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string("'") + row.name + "' / " + hex(row.text));
        Seen s = run(row.text, row.name, VOKRA_FORMAT_STREAMING_LIST);
        if (row.error == nullptr) {
            EXPECT_EQ(s.status, VOKRA_OK);
        } else {
            EXPECT_EQ(s.status, VOKRA_ERR_DECODE);
            EXPECT_EQ(s.error, row.error);
            EXPECT_EQ(vokra_detected_format(), 0);
        }
        EXPECT_TRUE(s.warnings.empty());
    }
}

// An absent or empty name is no name: the text is tested and falls back.
TEST(DecodeNames, AbsentAndEmptyNamesAreNoName) {
    for (const char *name : {static_cast<const char *>(nullptr), ""}) {
        SCOPED_TRACE(name == nullptr ? "null" : "empty");
        check(run(kPrefix + "/caf\xC3\xA9", name), {0, "/caf\xC3\xA9", {}});
        check(run(kPrefix + "/a\x81", name), {0, "/a\xC2\x81", {kLatin1Fallback}});
    }
}

// The error message of a very long caller-given name is cut like any other.
TEST(DecodeNames, LongUnknownNameIsCutInTheMessage) {
    std::string name(600, 'q');
    Seen s = run(kPrefix + "/a", name.c_str());
    EXPECT_EQ(s.status, VOKRA_ERR_DECODE);
    EXPECT_EQ(s.error, ("iconv " + name + " fail").substr(0, 511));
}

// A failed named conversion leaves no result behind, also after a good parse.
TEST(DecodeNames, FailedConversionClearsThePreviousResult) {
    ASSERT_EQ(run(kPrefix + "/a", nullptr).status, VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 1);
    Seen s = run(kPrefix + "/\xFF", "gb2312");
    EXPECT_EQ(s.status, VOKRA_ERR_DECODE);
    EXPECT_EQ(s.error, "iconv GBK fail");
    EXPECT_EQ(vokra_item_count(), 0);
    EXPECT_EQ(vokra_warning_count(), 0);
    EXPECT_EQ(vokra_detected_format(), 0);
}

// Converted text gets at most 4 * n + 15 bytes of room. An encoding that
// writes more (TSCII turns single bytes into several Tamil letters) fails
// instead of being cut.
TEST(DecodeNames, ConversionRoomIsFourBytesPerInputByte) {
    VOKRA_SKIP_WITHOUT_ICONV();
    iconv_t cd = iconv_open("UTF-8", "TSCII");
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "platform converter has no TSCII";
    iconv_close(cd);
    const std::string inputs[] = {"\x82", "\x82\x82", "\x82\x82\x82", "\x82" "aaaa", "\x8C", "\x8C\x8C",
                                  "\x82\x82" "aaaaaa"};
    for (const std::string &in : inputs) {
        SCOPED_TRACE(hex(in));
        Platform p = platform_convert("TSCII", in);
        ASSERT_TRUE(p.ok);
        bool fits = p.text.size() <= 4 * in.size() + 15;
        Seen s = run(in, "tscii", VOKRA_FORMAT_STREAMING_LIST);
        if (fits) {
            EXPECT_EQ(s.status, VOKRA_OK);
            EXPECT_EQ(s.warnings, std::vector<std::string>{"streaming: dropped non-http URL"});
        } else {
            EXPECT_EQ(s.status, VOKRA_ERR_DECODE);
            EXPECT_EQ(s.error, "iconv tscii fail");
        }
    }
    // The boundary itself must be among the inputs: one fits, two do not.
    EXPECT_LE(platform_convert("TSCII", "\x82").text.size(), 19u);
    EXPECT_GT(platform_convert("TSCII", "\x82\x82").text.size(), 23u);
}

// ---------------------------------------------------------------------------
// Byte-order marks
// ---------------------------------------------------------------------------

TEST(DecodeMarks, MarksDecideTheRoute) {
    const std::string le = to_utf16(kPrefix + "/\xC3\xA9", false);
    const std::string be = to_utf16(kPrefix + "/\xC3\xA9", true);
    const std::string le32 = to_utf32(kPrefix + "/\xC3\xA9", false);
    const std::string be32 = to_utf32(kPrefix + "/\xC3\xA9", true);
    struct Row {
        const char *label;
        std::string text;
        const char *encoding;
        Expect expect;
    };
    const Row rows[] = {
        {"LE mark", le, nullptr, {0, "/\xC3\xA9", {}}},
        {"LE mark ignores gbk", le, "gbk", {0, "/\xC3\xA9", {}}},
        {"LE mark ignores utf-16be", le, "UTF-16BE", {0, "/\xC3\xA9", {}}},
        {"LE mark ignores unknown", le, "auto", {0, "/\xC3\xA9", {}}},
        {"BE mark", be, nullptr, {0, "/\xC3\xA9", {}}},
        {"BE mark ignores gbk", be, "gbk", {0, "/\xC3\xA9", {}}},
        {"BE mark ignores latin1", be, "latin1", {0, "/\xC3\xA9", {}}},
        // Odd length: the last unit is cut off; no other route is tried.
        {"LE odd", le + "x", nullptr, {1, "utf16le fail", {}}},
        {"LE odd with gbk", le + "x", "gbk", {1, "utf16le fail", {}}},
        {"BE odd", be.substr(0, be.size() - 1), nullptr, {1, "utf16be fail", {}}},
        {"BE odd with utf-8", be + "x", "utf-8", {1, "utf16be fail", {}}},
        {"LE mark and one byte", "\xFF\xFE" "A", nullptr, {1, "utf16le fail", {}}},
        // A lone high surrogate cannot be converted.
        {"LE lone surrogate", le + "\x00\xD8"_b, nullptr, {1, "utf16le fail", {}}},
        // FF FE 00 00 is the UTF-32LE mark, never UTF-16LE and a NUL.
        {"UTF-32LE mark", le32, nullptr, {0, "/\xC3\xA9", {}}},
        {"UTF-32LE mark ignores utf-16le", le32, "utf-16le", {0, "/\xC3\xA9", {}}},
        {"UTF-32BE mark", be32, nullptr, {0, "/\xC3\xA9", {}}},
        {"UTF-32BE mark ignores gbk", be32, "gbk", {0, "/\xC3\xA9", {}}},
        {"UTF-32LE cut off", le32 + "x", nullptr, {1, "utf32le fail", {}}},
        {"UTF-32BE cut off", be32.substr(0, be32.size() - 3), "utf-8", {1, "utf32be fail", {}}},
        {"UTF-32BE past U+10FFFF", be32 + "\x00\x11\x00\x00"_b, nullptr, {1, "utf32be fail", {}}},
        {"UTF-32LE surrogate", le32 + "\x00\xD8\x00\x00"_b, nullptr, {1, "utf32le fail", {}}},
        {"UTF-32LE mark twice", "\xFF\xFE\x00\x00"_b + le32, nullptr, {3, "Not a valid M3U file. Missing header.", {}}},
        // Three bytes of it are the UTF-16LE mark and half a unit.
        {"FF FE 00", "\xFF\xFE\x00"_b, nullptr, {1, "utf16le fail", {}}},
        // The UTF-8 mark is dropped before any other route.
        {"UTF-8 mark", "\xEF\xBB\xBF" + kPrefix + "/\xC3\xA9", nullptr, {0, "/\xC3\xA9", {}}},
        {"UTF-8 mark, utf8 named", "\xEF\xBB\xBF" + kPrefix + "/\xC3\xA9", "UTF8", {0, "/\xC3\xA9", {}}},
        {"UTF-8 mark, gbk named", "\xEF\xBB\xBF" + kPrefix + "/\xC4\xE3", "gbk", {0, "/\xE4\xBD\xA0", {}}},
        {"UTF-8 mark, latin1 named", "\xEF\xBB\xBF" + kPrefix + "/\xE9", "latin1", {0, "/\xC3\xA9", {}}},
        {"UTF-8 mark, utf-16le named", "\xEF\xBB\xBF" + to_utf16(kPrefix + "/\xC3\xA9", false, false), "utf-16le",
         {0, "/\xC3\xA9", {}}},
        {"UTF-8 mark, then invalid", "\xEF\xBB\xBF" + kPrefix + "/\xC4\xE3\xBA\xC3", nullptr,
         {0, "/\xE4\xBD\xA0\xE5\xA5\xBD", {kGbkFallback}}},
        // Only one UTF-8 mark is dropped: the second one spoils the header.
        {"two UTF-8 marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + kPrefix + "/a", nullptr,
         {3, "Not a valid M3U file. Missing header.", {}}},
        // Likewise one U+FEFF from the UTF-16 route, as for the UTF-8 twin.
        {"two LE marks", "\xFF\xFE" + le, nullptr, {3, "Not a valid M3U file. Missing header.", {}}},
        // Without its first byte a mark is no mark.
        {"FE alone before LE", le.substr(1), nullptr, {3, "Not a valid M3U file. Missing header.", {kCp1252Fallback}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        check(run(row.text, row.encoding), row.expect);
    }
}

// Short inputs around the marks, parsed as streaming lists: an empty decoded
// text gives no item and no warning at all.
TEST(DecodeMarks, ShortInputs) {
    const std::vector<std::string> dropped = {"streaming: dropped non-http URL"};
    struct Row {
        std::string text;
        int32_t status;
        std::vector<std::string> warnings;
    };
    const Row rows[] = {
        {"", 0, {}},
        {"\xEF\xBB\xBF", 0, {}},
        {"\xFF\xFE", 0, {}},  // the mark alone converts to U+FEFF, which is dropped
        {"\xFE\xFF", 0, {}},
        {"\xFF\xFE\xFF\xFE", 0, {dropped[0]}},  // only the first U+FEFF goes
        {"\xEF\xBB", 0, {kGbkFallback, dropped[0]}},  // no mark: a cut-off sequence
        {"\xEF", 0, {kCp1252Fallback, dropped[0]}},
        {"\xFF", 0, {kCp1252Fallback, dropped[0]}},  // single FF: no mark test
        {"\xFE", 0, {kCp1252Fallback, dropped[0]}},
        {"\xFF\xFE" "A", 1, {}},
        {"\xFE\xFF" "A", 1, {}},
        {"\xFF\xFE\x00\x00"_b, 0, {}},  // UTF-32 marks alone
        {"\x00\x00\xFE\xFF"_b, 0, {}},
        {"\xFF\xFE\x00\x00" "A"_b, 1, {}},
        {"\x00\x00\xFE\xFF\x00\x00\xFE"_b, 1, {}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", 0, {dropped[0]}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(hex(row.text));
        Seen s = run(row.text, nullptr, VOKRA_FORMAT_STREAMING_LIST);
        EXPECT_EQ(s.status, row.status);
        EXPECT_EQ(s.warnings, row.warnings);
        EXPECT_TRUE(s.locations.empty());
        EXPECT_EQ(vokra_detected_format(), row.status == 0 ? VOKRA_FORMAT_STREAMING_LIST : 0);
    }
    // Absent text with length 0 is the empty text.
    EXPECT_EQ(vokra_parse(nullptr, 0, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
    EXPECT_EQ(vokra_warning_count(), 0);
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
}

// Bytes that begin like the UTF-8 mark but are not all of it stay text: named
// latin1, each of them becomes a character of its own.
TEST(DecodeMarks, Utf8MarkOnlyAsAllThreeBytes) {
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
        ASSERT_EQ(vokra_test::parse(c.head + "name,http://h/x\n", VOKRA_FORMAT_STREAMING_LIST, "latin1"), VOKRA_OK);
        ASSERT_EQ(vokra_item_count(), 1);
        EXPECT_EQ(vokra_test::str_or_null(vokra_item_title(0)), c.title);
        EXPECT_EQ(vokra_warning_count(), 0);
    }
}

// A playlist with a UTF-16 or UTF-32 mark parses exactly like its UTF-8
// twin: items, attributes, warnings, detected format, error text.
TEST(DecodeMarks, MarkedPlaylistsParseLikeTheirUtf8Twins) {
    const std::string m3u =
        "#EXTM3U x-tvg-url=\"http://example.com/g.xml\"\r\n"
        "#EXTGRP:\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x81\xD1\x82\xD0\xB8\r\n"
        "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"\xCE\xA9\",\xD0\x9A\xD0\xB0\xD0\xBD\xD0\xB0\xD0\xBB 1\r\n"
        "http://example.com/1\r\n"
        "#EXTVLCOPT:http-user-agent=x\r\n"
        "#EXTINF:180,\xE6\x97\xA5\xE6\x9C\xAC \xE2\x99\xAB \xF0\x9D\x84\x9E\r\n"
        "/music/\xE6\x97\xA5\xE6\x9C\xAC.mp3\r\n"
        " /bare path \r\n"
        "# comment\r\n";
    const std::string hls = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg.ts\n";
    const std::string streaming = "\xE9\xA2\x91\xE9\x81\x93\xEF\xBC\x8Chttp://example.com/s\nudp://x\n";
    const std::string cue =
        "TITLE \"\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC\"\n"
        "PERFORMER \"P\"\n"
        "FILE \"a.wav\" WAVE\n"
        "  TRACK 01 AUDIO\n"
        "    TITLE \"One\"\n"
        "    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n"
        "    INDEX 01 03:00:10\n";
    const std::string no_header = "/a.mp3\n/b.mp3\n";
    struct Row {
        const char *label;
        std::string text;
        int32_t format;
    };
    const Row rows[] = {
        {"m3u detected", m3u, VOKRA_FORMAT_AUTO},  {"m3u as 0", m3u, VOKRA_FORMAT_M3U},
        {"hls detected", hls, VOKRA_FORMAT_AUTO},  {"streaming detected", streaming, VOKRA_FORMAT_AUTO},
        {"cue detected", cue, VOKRA_FORMAT_AUTO},  {"cue as 3", cue, VOKRA_FORMAT_CUE},
        {"no header as 0", no_header, VOKRA_FORMAT_M3U}, {"no header detected", no_header, VOKRA_FORMAT_AUTO},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        std::string want = snapshot(vokra_test::parse(row.text, row.format));
        std::string with_mark = snapshot(vokra_test::parse("\xEF\xBB\xBF" + row.text, row.format));
        std::string le = snapshot(vokra_test::parse(to_utf16(row.text, false), row.format));
        std::string be = snapshot(vokra_test::parse(to_utf16(row.text, true), row.format));
        std::string le32 = snapshot(vokra_test::parse(to_utf32(row.text, false), row.format));
        std::string be32 = snapshot(vokra_test::parse(to_utf32(row.text, true), row.format));
        EXPECT_EQ(with_mark, want);
        EXPECT_EQ(le, want);
        EXPECT_EQ(be, want);
        EXPECT_EQ(le32, want);
        EXPECT_EQ(be32, want);
        for (bool big : {false, true})
            for (const std::string &encoded : {to_utf16(row.text, big), to_utf32(row.text, big)})
                EXPECT_EQ(vokra_detect(encoded.data(), encoded.size()), vokra_detect(row.text.data(), row.text.size()));
    }
    // The CUE sheet keeps its first line, the sheet title.
    std::string le = to_utf16(cue, false);
    ASSERT_EQ(vokra_parse(le.data(), le.size(), VOKRA_FORMAT_AUTO), VOKRA_OK);
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_CUE);
    EXPECT_EQ(vokra_test::str_or_null(vokra_cue_meta("title")), "\xD0\x90\xD0\xBB\xD1\x8C\xD0\xB1\xD0\xBE\xD0\xBC");
    EXPECT_EQ(vokra_cue_track_count(), 2);
    EXPECT_EQ(vokra_warning_count(), 0);
    // And the M3U header is found on the first line.
    std::string be = to_utf16(m3u, true);
    EXPECT_EQ(vokra_detect(be.data(), be.size()), VOKRA_FORMAT_M3U);
}

// ---------------------------------------------------------------------------
// The UTF-8 validity test
// ---------------------------------------------------------------------------

// Structure only: overlong forms, surrogates and values past U+10FFFF pass
// unchanged; bad lead bytes, bad or missing continuation bytes fail.
struct ValidityRow {
    std::string body;
    bool valid;
};

const std::vector<ValidityRow> &validity_rows() {
    static const std::vector<ValidityRow> rows = {
        {"", true},
        {"\x7F", true},
        {"\xC0\x80", true},           // overlong NUL
        {"\xC1\xBF", true},           // overlong
        {"\xE0\x80\x80", true},       // overlong
        {"\xF0\x80\x80\x80", true},   // overlong
        {"\xED\xA0\x80", true},       // high surrogate
        {"\xED\xBF\xBF", true},       // low surrogate
        {"\xF4\x90\x80\x80", true},   // above U+10FFFF
        {"\xF5\x80\x80\x80", true},   // lead F5
        {"\xF6\xBF\xBF\xBF", true},
        {"\xF7\xBF\xBF\xBF", true},   // the last four-byte lead
        {"\xDF\xBF", true},
        {"\xE4\xB8\xAD", true},       // complete, ending exactly at the end
        {"\xEF\xBF\xBF", true},
        {"\xF0\x9D\x84\x9E", true},
        {"\xC3\xA9\xE4\xB8\xAD\xF0\x9D\x84\x9E" "a", true},
        {"\xF8\x80\x80\x80\x80", false},  // five-byte lead
        {"\xFB\xBF\xBF\xBF\xBF", false},
        {"\xFC\x80\x80\x80\x80\x80", false},
        {"\xFE", false},
        {"\xFF", false},
        {"\x80", false},  // stray continuation bytes
        {"\xBF", false},
        {"a\x80" "bcdefghijk", false},
        {"\xC3\xA9\xA9", false},  // one continuation too many
        {"\xC3", false},          // cut off at the end
        {"\xE4\xB8", false},
        {"\xE4\xB8\xAD\xE4\xB8", false},  // valid up to the cut-off sequence
        {"\xF0\x9D\x84", false},
        {"\xF7\xBF\xBF", false},
        {"\xC3" "a", false},  // continuation byte out of range
        {"\xC3\xC3\xA9", false},
        {"\xE4" "a\xAD", false},
        {"\xE4\xB8" "a", false},
        {"\xF0\x9D\x84" "a", false},
        {"\xF0\x9D" "\x0A\x9E", false},
        {"\xC3\x00"_b, false},  // NUL is no continuation byte
    };
    return rows;
}

// Every body ends the input, so "cut off" means cut off at the very end.
TEST(DecodeValidity, StructuralTestAsWritten) {
    for (const ValidityRow &row : validity_rows()) {
        SCOPED_TRACE(hex(row.body));
        Seen s = run(kPrefix + "/" + row.body, nullptr);
        EXPECT_EQ(s.status, VOKRA_OK);
        if (row.valid) {
            EXPECT_EQ(s.warnings, std::vector<std::string>{});
            ASSERT_EQ(s.locations.size(), 1u);
            EXPECT_EQ(s.locations[0], "/" + row.body);  // byte for byte
        } else {
            ASSERT_FALSE(s.warnings.empty());
            EXPECT_TRUE(s.warnings[0] == kGbkFallback || s.warnings[0] == kCp1252Fallback ||
                        s.warnings[0] == kLatin1Fallback)
                << s.warnings[0];
        }
    }
}

// Only `length` bytes are input: what lies after them in memory (here bytes
// that would complete a sequence or make a mark) is never read.
TEST(DecodeValidity, BytesPastTheLengthAreNotInput) {
    struct Row {
        const char *label;
        std::string text;  // the input
        std::string tail;  // the bytes after it in the same buffer
        const char *encoding;
        int32_t status;
        std::vector<std::string> warnings;
    };
    const Row rows[] = {
        // E4 B8 is one GBK character; C3 alone is none but is CP1252;
        // 9D is undefined in CP1252.
        {"cut-off sequence", kPrefix + "/\xE4\xB8", "\xAD", nullptr, 0, {kGbkFallback}},
        {"cut-off lead", kPrefix + "/a\xC3", "\xA9", nullptr, 0, {kCp1252Fallback}},
        {"cut-off four-byte", kPrefix + "/\xF0\x9D\x84", "\x9E", nullptr, 0, {kLatin1Fallback}},
        {"one byte, no mark", "\xFF", "\xFE", nullptr, 0, {kCp1252Fallback, "streaming: dropped non-http URL"}},
        {"two bytes, no UTF-8 mark", "\xEF\xBB", "\xBF", nullptr, 0, {kGbkFallback, "streaming: dropped non-http URL"}},
        {"UTF-16 odd", "\xFF\xFE" "A", "\x00"_b, nullptr, 1, {}},
        {"named", "\xC4", "\xE3", "gbk", 1, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        std::string buffer = row.text + row.tail;
        int32_t format = row.text.rfind(kPrefix, 0) == 0 ? VOKRA_FORMAT_M3U : VOKRA_FORMAT_STREAMING_LIST;
        EXPECT_EQ(vokra_parse_enc(buffer.data(), row.text.size(), format, row.encoding), row.status);
        EXPECT_EQ(vokra_test::warnings(), row.warnings);
    }
}

// The same decisions wherever the sequence lies relative to the start (the
// test may go faster over plain ASCII; it must not skip or misjudge bytes).
TEST(DecodeValidity, PositionDoesNotMatter) {
    for (size_t pad = 0; pad < 40; ++pad) {
        SCOPED_TRACE(pad);
        std::string head = kPrefix + "/" + std::string(pad, 'a');
        Seen good = run(head + "\xE4\xB8\xAD" "bcdefghij" "\xC3\xA9", nullptr);
        EXPECT_TRUE(good.warnings.empty());
        ASSERT_EQ(good.locations.size(), 1u);
        EXPECT_EQ(good.locations[0], "/" + std::string(pad, 'a') + "\xE4\xB8\xAD" "bcdefghij" "\xC3\xA9");
        for (const std::string &bad : {"\xE4\xB8"_b, "\x80" "bcdefghijklmnop"_b, "\xC3" "bcdefghijklmnop"_b,
                                       "bcdefghijklmnop\xF8"_b, "\xE4\xB8\xAD" "bcdefghijklmnop\xC3"_b}) {
            Seen s = run(head + bad, nullptr);
            ASSERT_FALSE(s.warnings.empty()) << hex(bad);
            EXPECT_EQ(s.warnings[0].rfind("encoding: ", 0), 0u) << hex(bad);
        }
    }
}

// The test reads long texts in blocks: each body gives the same answer at
// every place across the first blocks, and with plain text after it (a body
// cut off at its end is then cut off by that text).
TEST(DecodeValidity, EveryBodyAtEveryPlaceInTheBlocks) {
    const std::string tail(70, 'z');
    for (const ValidityRow &row : validity_rows())
        for (size_t pad = 0; pad <= 140; ++pad)
            for (bool more : {false, true}) {
                std::string path = "/" + std::string(pad, 'a') + row.body + (more ? tail : "");
                Seen s = run(kPrefix + path, nullptr);
                SCOPED_TRACE(hex(row.body) + " after " + std::to_string(pad) + (more ? " with text after" : ""));
                if (row.valid) {
                    ASSERT_EQ(s.locations, std::vector<std::string>{path});
                    ASSERT_EQ(s.warnings, std::vector<std::string>{});
                } else {
                    ASSERT_FALSE(s.warnings.empty());
                    ASSERT_EQ(s.warnings[0].rfind("encoding: ", 0), 0u) << s.warnings[0];
                }
            }
}

// NUL bytes are ordinary bytes: kept in the decoded text and counted in its
// length on every route. A NUL ends the line it is in, so the entry after it
// shows that the text went on.
TEST(DecodeValidity, NulBytesAreKept) {
    const std::string body = "/a"_b + '\0' + "b\n#EXTINF:-1,u\n/c";
    const std::vector<std::string> both = {"/a", "/c"};
    struct Row {
        const char *label;
        std::string text;
        const char *encoding;
        std::vector<std::string> locations;
        std::vector<std::string> warnings;
    };
    const Row rows[] = {
        {"valid UTF-8", kPrefix + body, nullptr, both, {}},
        {"NUL first", "\0"_b + "\n" + kPrefix + body, nullptr, both, {}},
        {"after a UTF-8 mark", "\xEF\xBB\xBF" + kPrefix + body, nullptr, both, {}},
        {"GBK fallback", kPrefix + "/\xC4\xE3"_b + '\0' + "\n#EXTINF:-1,u\n/c", nullptr,
         {"/\xE4\xBD\xA0", "/c"}, {kGbkFallback}},
        {"latin1 fallback", kPrefix + body + "\x81", nullptr, {"/a", "/c\xC2\x81"}, {kLatin1Fallback}},
        {"named gbk", kPrefix + body, "gbk", both, {}},
        {"named latin1", kPrefix + body, "latin1", both, {}},
        {"UTF-16LE mark", to_utf16(kPrefix + body, false), nullptr, both, {}},
        {"UTF-16BE mark", to_utf16(kPrefix + body, true), nullptr, both, {}},
        {"UTF-16LE named", to_utf16(kPrefix + body, false, false), "utf-16le", both, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Seen s = run(row.text, row.encoding);
        EXPECT_EQ(s.status, VOKRA_OK);
        EXPECT_EQ(s.locations, row.locations);
        EXPECT_EQ(s.warnings, row.warnings);
    }
}

// ---------------------------------------------------------------------------
// The fallback chain
// ---------------------------------------------------------------------------

// GBK first, then CP1252, then ISO-8859-1; exactly one warning per route, and
// it comes before every warning of the parser.
TEST(DecodeFallback, ChainOrderAndWarnings) {
    struct Row {
        const char *label;
        std::string text;
        std::vector<std::string> locations;
        std::vector<std::string> warnings;
    };
    const Row rows[] = {
        {"GBK", kPrefix + "/\xC4\xE3\xBA\xC3", {"/\xE4\xBD\xA0\xE5\xA5\xBD"}, {kGbkFallback}},
        // E9 at the end is a cut-off GBK lead byte; CP1252 takes it.
        {"CP1252", kPrefix + "/caf\xE9", {"/caf\xC3\xA9"}, {kCp1252Fallback}},
        {"CP1252 euro", kPrefix + "/\x80\xE9", {"/\xE2\x82\xAC\xC3\xA9"}, {kCp1252Fallback}},
        // 81 at the end: cut off in GBK, undefined in CP1252.
        {"latin1", kPrefix + "/a\x81", {"/a\xC2\x81"}, {kLatin1Fallback}},
        {"latin1 high bytes", kPrefix + "/\xE6\xF8\x81", {"/\xC3\xA6\xC3\xB8\xC2\x81"}, {kLatin1Fallback}},
        // Text that reads as GBK is taken as GBK, even when meant as CP1252.
        {"CP1252 text read as GBK", kPrefix + "/caf\xE9s", {}, {kGbkFallback}},
        // Warnings of the parser come after the decoder's.
        {"GBK then parser warnings", "#EXTM3U\n#EXTVLCOPT:x\n/\xC4\xE3\xBA\xC3\n#?\n",
         {"/\xE4\xBD\xA0\xE5\xA5\xBD"},
         {kGbkFallback, "m3u: ignored tag", "m3u: bare path accepted", "m3u: unknown tag"}},
        // 81 before a blank: no GBK pair, undefined in CP1252.
        {"latin1 then parser warnings", "#EXTM3U\n /\xE9\x81 \x81 \n", {"/\xC3\xA9\xC2\x81 \xC2\x81"},
         {kLatin1Fallback, "m3u: location trimmed", "m3u: bare path accepted"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // A warning of an earlier parse must not survive.
        ASSERT_EQ(run("#EXTM3U\n#x\n", nullptr).warnings.size(), 1u);
        for (const char *name : {static_cast<const char *>(nullptr), "utf-8", "UTF8"}) {
            Seen s = run(row.text, name);
            EXPECT_EQ(s.status, VOKRA_OK);
            if (!row.locations.empty()) {
                EXPECT_EQ(s.locations, row.locations);
            }
            EXPECT_EQ(s.warnings, row.warnings);
        }
    }
}

// Fallback output with a refused format keeps its warning, first.
TEST(DecodeFallback, WarningSurvivesARefusal) {
    Seen s = run("/caf\xE9\n", nullptr, VOKRA_FORMAT_AUTO);
    EXPECT_EQ(s.status, VOKRA_ERR_FORMAT);
    EXPECT_EQ(s.error, "unknown playlist format");
    EXPECT_EQ(s.warnings, std::vector<std::string>{kCp1252Fallback});
    s = run("#EXTM3U\n#EXT-X-ENDLIST\n/caf\xE9", nullptr, VOKRA_FORMAT_AUTO);
    EXPECT_EQ(s.status, VOKRA_ERR_FORMAT);
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U8_HLS);
    EXPECT_EQ(s.warnings, std::vector<std::string>{kCp1252Fallback});
}

// A warning of the decoder belongs to no line of the text: its line is 0.
TEST(DecodeFallback, EncodingWarningsHaveNoLine) {
    ASSERT_EQ(vokra_test::parse("A,http://a/\xE9\n"), VOKRA_OK);
    ASSERT_GE(vokra_warning_count(), 1);
    EXPECT_EQ(std::string(vokra_warning(0)).rfind("encoding: ", 0), 0u);
    EXPECT_EQ(vokra_warning_line(0), 0);
}

// vokra_detect decodes on top of the last result: a fallback warning is
// appended, nothing is cleared, the detected format stays.
TEST(DecodeFallback, DetectAppendsToTheLastParse) {
    ASSERT_EQ(vokra_test::parse("#EXTM3U\n#EXTINF:5,One\n/1\n/2\n", VOKRA_FORMAT_AUTO), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 2);
    const std::vector<std::string> before = vokra_test::warnings();
    ASSERT_EQ(before, std::vector<std::string>{"m3u: bare path accepted"});

    const std::string cp1252 = "caf\xE9";
    EXPECT_EQ(vokra_detect(cp1252.data(), cp1252.size()), VOKRA_FORMAT_UNKNOWN);
    std::vector<std::string> after = before;
    after.push_back(kCp1252Fallback);
    EXPECT_EQ(vokra_test::warnings(), after);

    const std::string gbk_url = "http://\xC4\xE3";
    EXPECT_EQ(vokra_detect(gbk_url.data(), gbk_url.size()), VOKRA_FORMAT_STREAMING_LIST);
    after.push_back(kGbkFallback);
    EXPECT_EQ(vokra_test::warnings(), after);

    // A failed UTF-16 conversion sets the error text, nothing else.
    const std::string odd = "\xFF\xFE" "A";
    EXPECT_EQ(vokra_detect(odd.data(), odd.size()), VOKRA_FORMAT_UNKNOWN);
    EXPECT_STREQ(vokra_last_error(), "utf16le fail");
    EXPECT_EQ(vokra_test::warnings(), after);

    EXPECT_EQ(vokra_item_count(), 2);
    EXPECT_STREQ(vokra_item_location(0), "/1");
    EXPECT_STREQ(vokra_item_title(0), "One");
    EXPECT_STREQ(vokra_item_location(1), "/2");
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U);
}

// ---------------------------------------------------------------------------
// Corpus: files in known encodings
// ---------------------------------------------------------------------------

// Every file of the corpus: which encoding warning it must get, if any, from
// what the file list says about its encoding. UTF-8 (with or without mark),
// ASCII and UTF-16 with a mark get none.
TEST(DecodeCorpus, FilesGetTheirEncodingWarnings) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"m3u/Tvlist-awesome__\xE5\xB1\xB1\xE4\xB8\x9C\xE8\x81\x94\xE9\x80\x9A" "iptv.gbk.m3u", kGbkFallback},
        {"m3u/Tvlist-awesome__\xE8\xB4\xB5\xE5\xB7\x9E\xE8\x81\x94\xE9\x80\x9A.gbk.m3u", kGbkFallback},
        {"m3u/Tvlist-awesome__\xE8\xB4\xB5\xE5\xB7\x9E\xE8\x81\x94\xE9\x80\x9A\xE7\xBB\x84\xE6\x92\xAD.gbk.m3u",
         kGbkFallback},
        {"m3u/Tvlist-awesome__\xE9\x99\x95\xE8\xA5\xBF\xE7\x94\xB5\xE4\xBF\xA1.gbk.m3u", kGbkFallback},
        // ISO-8859-1 "\xC3\xA6\xC3\xB8\xC3\xA5": e6 f8 pair in GBK, but e5 before '.' or a line end does not.
        {"m3u/mopidy__encoding-ext.m3u", kCp1252Fallback},
        {"m3u/mopidy__encoding.m3u", kCp1252Fallback},
        {"streaming/guangdongitv__\xE5\xB9\xBF\xE4\xB8\x9C" "iptv.gbk.txt", kGbkFallback},
        {"streaming/guangdongitv__\xE7\x94\xB5\xE4\xBF\xA1\xE8\xB6\x85\xE7\xBA\xA7\xE7\x9B\xB4\xE6\x92\xAD.gbk.txt",
         kGbkFallback},
        {"cue/GatesMusicPet__CUETestFile1.gbk.cue", kGbkFallback},
        {"cue/atldotnet__CDImage.gbk.cue", kGbkFallback},
        {"cue/atldotnet__\xE6\xAD\x8C\xE5\xA3\xB0\xE4\xBC\xB4\xE9\x9A\x8F\xE4\xBD\xA0_-_\xE7\xAC\xAC"
         "24\xE9\x9B\x86.cue",
         kGbkFallback},
        // Shift_JIS and CP1252 texts that also read as GBK are taken as GBK.
        {"cue/anni__GNCA-0337.sjis.cue", kGbkFallback},
        {"cue/CueSheetNet__1252.cue", kGbkFallback},
        // CP1251 texts fail as GBK and pass as CP1252.
        {"cue/flacon__ru_cp1251.cue", kCp1252Fallback},
        {"cue/deflacue__vys2.cue", kCp1252Fallback},
    };
    size_t matched = 0, files_seen = 0;
    for (const char *folder : {"m3u", "streaming", "cue", "hls"}) {
        std::vector<std::string> files = vokra_test::corpus_files(folder);
        ASSERT_FALSE(files.empty()) << folder;
        for (const std::string &path : files) {
            ++files_seen;
            std::string name = std::string(folder) + "/" + path.substr(path.rfind('/') + 1);
            SCOPED_TRACE(name);
            std::string want;
            for (const auto &e : expected) {
                if (e.first == name) {
                    want = e.second;
                    ++matched;
                }
            }
            int32_t status = vokra_parse_file(path.c_str());
            EXPECT_NE(status, VOKRA_ERR_DECODE);
            std::vector<std::string> w = vokra_test::warnings();
            std::vector<std::string> encoding_warnings;
            for (const std::string &x : w)
                if (x.rfind("encoding: ", 0) == 0) encoding_warnings.push_back(x);
            if (want.empty()) {
                EXPECT_TRUE(encoding_warnings.empty());
            } else {
                ASSERT_FALSE(w.empty());
                EXPECT_EQ(w[0], want);
                EXPECT_EQ(encoding_warnings.size(), 1u);
            }
        }
    }
    EXPECT_EQ(matched, expected.size());
    EXPECT_GT(files_seen, expected.size());
}

// The UTF-32LE sheet, and its UTF-32BE form, parse like their UTF-8 form.
TEST(DecodeCorpus, Utf32FileParsesLikeItsUtf8Form) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    std::string path = vokra_test::corpus_dir() + "/cue/CueSheetNet__UTF-32_LE_BOM.cue";
    int32_t status = vokra_parse_file(path.c_str());
    EXPECT_EQ(status, VOKRA_OK) << vokra_last_error();
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_CUE);
    EXPECT_GT(vokra_cue_track_count(), 0);
    std::string got = snapshot(status);
    std::string le = vokra_test::read_file(path);
    ASSERT_EQ(le.substr(0, 4), "\xFF\xFE\x00\x00"_b);
    ASSERT_EQ(le.size() % 4, 0u);
    std::string utf8, be;
    for (size_t i = 4; i < le.size(); i += 4) {
        uint32_t c = 0;
        for (size_t k = 4; k-- > 0;) c = c << 8 | static_cast<unsigned char>(le[i + k]);
        vokra_test::append_utf8(utf8, c);
    }
    for (size_t i = 0; i < le.size(); i += 4) be += std::string{le[i + 3], le[i + 2], le[i + 1], le[i]};
    EXPECT_EQ(snapshot(vokra_test::parse(utf8)), got);
    EXPECT_EQ(snapshot(vokra_test::parse(be)), got);
}

// The GBK playlists give the same result by fallback as when named GBK,
// apart from the one warning in front; the ISO-8859-1 one as named CP1252.
TEST(DecodeCorpus, FallbackEqualsNamedConversion) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    const std::string dir = vokra_test::corpus_dir() + "/m3u/";
    struct Row {
        std::string file;
        const char *name;
        std::string warning;
    };
    const Row rows[] = {
        {"Tvlist-awesome__\xE9\x99\x95\xE8\xA5\xBF\xE7\x94\xB5\xE4\xBF\xA1.gbk.m3u", "GBK", kGbkFallback},
        {"Tvlist-awesome__\xE5\xB1\xB1\xE4\xB8\x9C\xE8\x81\x94\xE9\x80\x9A" "iptv.gbk.m3u", "cp936", kGbkFallback},
        {"mopidy__encoding-ext.m3u", "windows-1252", kCp1252Fallback},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        ASSERT_EQ(vokra_parse_file_enc((dir + row.file).c_str(), row.name), VOKRA_OK);
        ASSERT_GT(vokra_item_count(), 0);
        std::vector<std::string> named_warnings = vokra_test::warnings();
        std::string named_items;
        for (int32_t i = 0; i < vokra_item_count(); ++i)
            named_items += vokra_test::str_or_null(vokra_item_title(i)) + "|" +
                           vokra_test::str_or_null(vokra_item_location(i)) + "\n";

        ASSERT_EQ(vokra_parse_file((dir + row.file).c_str()), VOKRA_OK);
        std::vector<std::string> w = vokra_test::warnings();
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w[0], row.warning);
        EXPECT_EQ(std::vector<std::string>(w.begin() + 1, w.end()), named_warnings);
        std::string items;
        for (int32_t i = 0; i < vokra_item_count(); ++i)
            items += vokra_test::str_or_null(vokra_item_title(i)) + "|" +
                     vokra_test::str_or_null(vokra_item_location(i)) + "\n";
        EXPECT_EQ(items, named_items);
    }
    // A known title of the ISO-8859-1 file: "æøå".
    ASSERT_EQ(vokra_parse_file((dir + "mopidy__encoding-ext.m3u").c_str()), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 1);
    EXPECT_STREQ(vokra_item_title(0), "\xC3\xA6\xC3\xB8\xC3\xA5");
    EXPECT_STREQ(vokra_item_location(0), "\xC3\xA6\xC3\xB8\xC3\xA5.mp3");
}

// UTF-16 files with a mark parse exactly like their UTF-8 form.
TEST(DecodeCorpus, Utf16FilesParseLikeTheirUtf8Form) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    const std::string dir = vokra_test::corpus_dir();
    struct Row {
        std::string path;
        bool big_endian;
        int32_t format;
    };
    const Row rows[] = {
        {"/m3u/navidrome__bom-test-utf16.m3u", false, VOKRA_FORMAT_M3U},
        {"/m3u/Tvlist-awesome__\xE6\xB1\x9F\xE8\xA5\xBF\xE7\x94\xB5\xE4\xBF\xA1\xE7\xBB\x84\xE6\x92\xAD\xE6\xBA\x90"
         ".utf16le.m3u",
         false, VOKRA_FORMAT_M3U},
        {"/cue/CueSheetNet__UTF-16_LE_BOM.cue", false, VOKRA_FORMAT_CUE},
        {"/cue/CueSheetNet__UTF-16_BE_BOM.cue", true, VOKRA_FORMAT_CUE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        std::string bytes = vokra_test::read_file(dir + row.path);
        ASSERT_GE(bytes.size(), 2u);
        ASSERT_EQ(static_cast<unsigned char>(bytes[0]), row.big_endian ? 0xFE : 0xFF);
        int32_t status = vokra_parse_file((dir + row.path).c_str());
        EXPECT_EQ(status, VOKRA_OK);
        EXPECT_EQ(vokra_detected_format(), row.format);
        EXPECT_GT(vokra_item_count(), 0);
        std::string got = snapshot(status);
        std::string utf8 = from_utf16(bytes, row.big_endian);  // starts with EF BB BF
        EXPECT_EQ(snapshot(vokra_test::parse(utf8)), got);
        EXPECT_EQ(snapshot(vokra_test::parse(utf8.substr(3))), got);
    }
}

}  // namespace
