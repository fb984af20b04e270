// Both JSON documents, byte for byte against yyjson's mutable document and
// writer built from the public queries (support/json_reference.h): every
// byte value, the UTF-8 forms the writer refuses and the edges it accepts,
// specials at every offset of short texts, long texts, every fixture and
// every corpus file, in every place of every format a text can take.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"
#include "support/json_reference.h"

namespace {

namespace ref = vokra_test::json_reference;

// Parses `input` as `format` and compares both documents with the reference.
void expect_same_json(const std::string &input, int32_t format, const std::string &what) {
    int32_t status = vokra_parse(input.data(), input.size(), format);
    EXPECT_EQ(vokra_result_json(), ref::plain()) << what;
    EXPECT_EQ(vokra_result_json_ext(), ref::extended(status)) << what;
}

// `s` in every text place of an M3U entry, of a streaming list and of a
// CUE sheet.
std::string m3u_with(const std::string &s) {
    return "#EXTM3U x-h=\"" + s + "\"\n#EXTGRP:" + s + "\n#EXTINF:-1 k" + s + "=\"v" + s + "\" group-title=\"" + s +
           "\"," + s + "\n#EXTVLCOPT:" + s + "\nhttp://h/" + s + "\n#EXTINF:" + s + "\n" + s + "\n";
}

std::string streaming_with(const std::string &s) {
    return s + ",#genre#\nn" + s + ",http://h/" + s + "\n" + s + ", rtsp://c/" + s + "\n";
}

std::string cue_with(const std::string &s) {
    return "REM K" + s + " V" + s + "\nTITLE \"" + s + "\"\nPERFORMER " + s + "\nCATALOG " + s + "\nFILE \"" + s +
           ".wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"" + s + "\"\n    ISRC " + s + "\n    REM R" + s + " " + s +
           "\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 01:00:00\n" + s + "\n";
}

void expect_same_everywhere(const std::string &s, const std::string &what) {
    expect_same_json(m3u_with(s), VOKRA_FORMAT_M3U, "m3u " + what);
    expect_same_json(streaming_with(s), VOKRA_FORMAT_STREAMING_LIST, "streaming " + what);
    expect_same_json(cue_with(s), VOKRA_FORMAT_CUE, "cue " + what);
}

std::string hex(const std::string &s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) (out += digits[c >> 4]) += digits[c & 15];
    return out;
}

TEST(JsonWriter, EveryByteValueInEveryPlace) {
    for (int b = 0; b < 256; ++b) {
        std::string s = "a";
        s += static_cast<char>(b);
        expect_same_everywhere(s + "z", "byte " + std::to_string(b));
        expect_same_everywhere(std::string(20, static_cast<char>(b)), "run of byte " + std::to_string(b));
    }
}

// Forms the input's own check lets through (they look like UTF-8) but the
// writer refuses, and the edges it accepts: `refused` says which.
TEST(JsonWriter, StrictUtf8FormsAndEdges) {
    const struct {
        const char *bytes;
        bool refused;
    } kForms[] = {
        {"\xC0\x80", true},          {"\xC1\xBF", true},          {"\xE0\x80\x80", true},
        {"\xE0\x9F\xBF", true},      {"\xED\xA0\x80", true},      {"\xED\xBF\xBF", true},
        {"\xF0\x80\x80\x80", true},  {"\xF0\x8F\xBF\xBF", true},  {"\xF4\x90\x80\x80", true},
        {"\xF5\x80\x80\x80", true},  {"\xF7\xBF\xBF\xBF", true},  {"\xC2\x80", false},
        {"\xDF\xBF", false},         {"\xE0\xA0\x80", false},     {"\xED\x9F\xBF", false},
        {"\xEE\x80\x80", false},     {"\xEF\xBF\xBF", false},     {"\xE2\x80\xA8", false},
        {"\xE2\x80\xA9", false},     {"\xF0\x90\x80\x80", false}, {"\xF4\x8F\xBF\xBF", false},
        {"\xF0\x9F\x98\x80", false}, {"\x7F/\"\\", false},
    };
    for (const auto &form : kForms) {
        for (const std::string &s : {std::string(form.bytes), "ab" + std::string(form.bytes) + "cd",
                                     std::string(17, 'x') + form.bytes, std::string(form.bytes) + form.bytes}) {
            expect_same_everywhere(s, hex(s));
            vokra_test::parse("#EXTM3U\n#EXTINF:1," + s + "\nu\n", VOKRA_FORMAT_M3U);
            EXPECT_EQ(std::string(vokra_result_json()) == "{}", form.refused) << hex(s);
            EXPECT_EQ(std::string(vokra_result_json_ext()) == "{}", form.refused) << hex(s);
        }
    }
}

// A special at every offset of texts up to 40 bytes, across the block
// edges of any wide scan.
TEST(JsonWriter, SpecialsAtEveryOffset) {
    const char *const kSpecials[] = {"\"", "\\", "\x01", "\x1F", "\t", "\xC3\xA9", "\xE2\x82\xAC",
                                     "\xF0\x9F\x98\x80", "\xED\xA0\x80"};
    for (const char *special : kSpecials)
        for (size_t length = 0; length <= 40; ++length)
            for (size_t at = 0; at <= length; ++at) {
                std::string s(length, 'm');
                s.insert(at, special);
                expect_same_json(m3u_with(s), VOKRA_FORMAT_M3U, hex(s));
            }
}

// A text whose last character is the input's last byte: the scan meets
// the end of the working copy there.
TEST(JsonWriter, TextsEndingTheInput) {
    for (const char *last : {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\"", "\x01", "\xED\xA0\x80"}) {
        for (const std::string &s : {std::string(last), std::string(15, 'x') + last, std::string(16, 'x') + last}) {
            expect_same_json("#EXTM3U\n#EXTINF:1,t\nhttp://h/" + s, VOKRA_FORMAT_M3U, "m3u " + hex(s));
            expect_same_json("#EXTM3U\n#EXTINF:1," + s, VOKRA_FORMAT_M3U, "m3u title " + hex(s));
            expect_same_json("n,http://h/" + s, VOKRA_FORMAT_STREAMING_LIST, "streaming " + hex(s));
            expect_same_json("FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\nREM K " + s,
                             VOKRA_FORMAT_CUE, "cue " + hex(s));
        }
    }
}

TEST(JsonWriter, LongTexts) {
    std::string mixed;
    for (int i = 0; mixed.size() < 300000; ++i)
        mixed += std::string(static_cast<size_t>(i % 37), 'a') + "\xC3\xA9\"\\\x02/\xE2\x80\xA8\xF0\x9F\x8E\xB5";
    expect_same_everywhere(mixed, "long mixed");
    expect_same_everywhere(std::string(500000, 'q'), "long ASCII");
    expect_same_everywhere(std::string(100000, '\x05'), "long control run");
    expect_same_everywhere(mixed + "\xED\xA0\x80", "long with a refused form at the end");
}

// Results without a parse of the text places above: empty, refused, failed.
TEST(JsonWriter, EmptyRefusedAndFailedResults) {
    vokra_clear();
    EXPECT_EQ(vokra_result_json(), ref::plain());
    EXPECT_EQ(vokra_result_json_ext(), ref::extended(0));
    for (int32_t format : {VOKRA_FORMAT_AUTO, VOKRA_FORMAT_M3U, VOKRA_FORMAT_M3U8_HLS, VOKRA_FORMAT_CUE})
        expect_same_json("#EXTM3U\n#EXT-X-TARGETDURATION:10\nseg.ts\n", format, "hls as " + std::to_string(format));
    expect_same_json("", VOKRA_FORMAT_AUTO, "empty input");
    for (const char *path : {"/nonexistent/a/b.m3u", "/nonexistent/\xC0\x80.m3u", "/nonexistent/\xC3\xA9\x01.m3u"}) {
        int32_t status = vokra_parse_file(path);
        EXPECT_EQ(vokra_result_json(), ref::plain()) << path;
        EXPECT_EQ(vokra_result_json_ext(), ref::extended(status)) << path;
    }
}

// A second document call, and a call after a later parse, write afresh.
TEST(JsonWriter, CallsAfterCallsAndParses) {
    expect_same_json(m3u_with("first"), VOKRA_FORMAT_M3U, "first");
    EXPECT_EQ(vokra_result_json(), ref::plain());
    expect_same_json(cue_with("second"), VOKRA_FORMAT_CUE, "second");
    expect_same_json(m3u_with("\xC0\x80"), VOKRA_FORMAT_M3U, "refused");
    expect_same_json(m3u_with("fourth"), VOKRA_FORMAT_M3U, "after a refusal");
}

// The memory of one build serves the next: results and documents of very
// different sizes in turn, each document built once and again, the larger
// after the smaller and the smaller after the larger, a refused text among
// them. Every text is the reference's.
TEST(JsonWriter, BuildsAfterBuildsOfOtherSizes) {
    std::string big_m3u = "#EXTM3U\n", big_cue;
    for (int i = 0; i < 20000; ++i) {
        big_m3u += "#EXTINF:" + std::to_string(i) + " tvg-id=\"c" + std::to_string(i) + "\" group-title=\"G\",Ch\xC3\xA9 " +
                   std::to_string(i) + "\nhttp://h/" + std::to_string(i) + "\n";
        big_cue += "TRACK " + std::to_string(i % 99 + 1) + " AUDIO\n TITLE \"T" + std::to_string(i) +
                   "\"\n INDEX 01 00:0" + std::to_string(i % 10) + ":00\n";
    }
    const struct {
        const char *what;
        std::string input;
        int32_t format;
    } kSteps[] = {
        {"small", m3u_with("s"), VOKRA_FORMAT_M3U},
        {"big m3u", big_m3u, VOKRA_FORMAT_M3U},
        {"small again", m3u_with("t"), VOKRA_FORMAT_M3U},
        {"big cue", "FILE \"a.wav\" WAVE\n" + big_cue, VOKRA_FORMAT_CUE},
        {"refused", m3u_with("\xED\xA0\x80"), VOKRA_FORMAT_M3U},
        {"big m3u again", big_m3u, VOKRA_FORMAT_M3U},
        {"empty", "", VOKRA_FORMAT_AUTO},
        {"streaming", streaming_with("x"), VOKRA_FORMAT_STREAMING_LIST},
    };
    for (const auto &step : kSteps) {
        int32_t status = vokra_parse(step.input.data(), step.input.size(), step.format);
        const std::string plain = ref::plain(), extended = ref::extended(status);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(vokra_result_json_ext(), extended) << step.what << " round " << round;
            EXPECT_EQ(vokra_result_json(), plain) << step.what << " round " << round;
        }
    }
}

TEST(JsonWriter, FixturesAndCorpus) {
    std::vector<std::string> files;
    for (const auto &e : std::filesystem::recursive_directory_iterator(VOKRA_TEST_DATA))
        if (e.is_regular_file()) files.push_back(e.path().string());
    for (const char *folder : {"m3u", "streaming", "cue", "hls"})
        for (const std::string &f : vokra_test::corpus_files(folder)) files.push_back(f);
    for (const std::string &f : files) {
        std::string bytes = vokra_test::read_file(f);
        expect_same_json(bytes, VOKRA_FORMAT_AUTO, f);
        int32_t status = vokra_parse_enc(bytes.data(), bytes.size(), VOKRA_FORMAT_AUTO, "auto");
        EXPECT_EQ(vokra_result_json(), ref::plain()) << f << " auto";
        EXPECT_EQ(vokra_result_json_ext(), ref::extended(status)) << f << " auto";
    }
    EXPECT_GT(files.size(), 5u);
}

}  // namespace
