// Format detection: the header test, the HLS markers, the CUE and URL tests
// with their windows, and vokra_detect's effect on the current result; and
// the "detection" option of objects: the strict rules (the default, and
// those of the process-wide face) answer as the fixed markers say, whatever
// the other options; the lenient rules also know headerless lists of
// locations, sheets without FILE lines, blank texts, headers after comment
// lines and the object's kept URL schemes, for vokra_parser_detect and for
// parses with detection alike.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_util.h"
#include "text_codec.h"

namespace {

using vokra_test::new_parser;
using vokra_test::operator""_b;
using vokra_test::parse_with;
using vokra_test::ParserPtr;
using vokra_test::str_or_null;

constexpr int32_t M3U = VOKRA_FORMAT_M3U;
constexpr int32_t HLS = VOKRA_FORMAT_M3U8_HLS;
constexpr int32_t STREAM = VOKRA_FORMAT_STREAMING_LIST;
constexpr int32_t CUE = VOKRA_FORMAT_CUE;
constexpr int32_t NONE = VOKRA_FORMAT_UNKNOWN;

// `marker` placed so that its last byte is byte number `end` (1-based) of
// the text: `head`, then filler lines of 'x', then the marker.
std::string marker_ending_at(const std::string &head, const std::string &marker, size_t end) {
    size_t fill = end - head.size() - marker.size();  // includes the filler's line end
    std::string text = head + std::string(fill - 1, 'x') + "\n" + marker;
    EXPECT_EQ(text.size(), end);
    return text;
}

const std::string kCueBody = "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";

struct Row {
    const char *label;
    std::string text;
    int32_t format;
};

std::vector<Row> sniff_rows() {
    const std::string hls_window_head = "#EXTM3U\n";
    const std::string cue_head = "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\n";
    return {
        // Header test
        {"header", "#EXTM3U\n/a.mp3\n", M3U},
        {"header only", "#EXTM3U", M3U},
        {"header and line end", "#EXTM3U\n", M3U},
        {"header goes on", "#EXTM3U8\n/a\n", M3U},
        {"header with attributes", "#EXTM3U x-tvg-url=\"http://e/g.xml\"\n", M3U},
        {"blanks before header", " \t\r\n \r\n#EXTM3U\n/a\n", M3U},
        {"blank then exact header", " #EXTM3U", M3U},
        {"blanks before HLS", "\n\n\t #EXTM3U\n#EXT-X-ENDLIST\n", HLS},
        {"six characters", "#EXTM3", NONE},
        {"blank and six characters", "  #EXTM3", NONE},
        {"six characters and URL", "#EXTM3\nhttp://a\n", STREAM},
        {"lower-case header", "#extm3u\n/a\n", NONE},
        {"lower-case header with URL", "#extm3u\nhttp://a/b\n", STREAM},
        {"mixed-case header", "#ExtM3U\n#EXT-X-ENDLIST\n", NONE},
        {"vertical tab before header", "\v#EXTM3U\nhttp://a\n", STREAM},
        {"form feed before header", "\f#EXTM3U\n/a\n", NONE},
        {"NUL before header", "\0#EXTM3U\n/a\n"_b, NONE},
        {"NBSP before header", "\xC2\xA0#EXTM3U\nhttp://a\n", STREAM},
        {"header not first", "/a\n#EXTM3U\n", NONE},
        {"header not first, URL", "x\n#EXTM3U\nhttp://a\n", STREAM},
        {"header with CUE markers", "#EXTM3U\n" + kCueBody, M3U},
        {"header with URL", "#EXTM3U\nhttp://example.com/a\n", M3U},
        {"header, NUL, marker", "#EXTM3U\n\0#EXT-X-ENDLIST\n"_b, M3U},
        // The six HLS markers, exact case, anywhere in the window
        {"TARGETDURATION", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n", HLS},
        {"STREAM-INF", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nv.m3u8\n", HLS},
        {"MEDIA-SEQUENCE", "#EXTM3U\n#EXT-X-MEDIA-SEQUENCE:0\n", HLS},
        {"ENDLIST", "#EXTM3U\n#EXT-X-ENDLIST", HLS},
        {"KEY with colon", "#EXTM3U\n#EXT-X-KEY:METHOD=NONE\n", HLS},
        {"MAP with colon", "#EXTM3U\n#EXT-X-MAP:URI=\"i.mp4\"\n", HLS},
        {"KEY without colon", "#EXTM3U\n#EXT-X-KEY\n#EXT-X-KEYS:x\n", M3U},
        {"MAP without colon", "#EXTM3U\n#EXT-X-MAP METHOD\n", M3U},
        {"marker inside a line", "#EXTM3U\n#EXTINF:1,#EXT-X-ENDLIST\n/a\n", HLS},
        {"marker cut short", "#EXTM3U\n#EXT-X-ENDLIS", M3U},
        {"lower-case marker", "#EXTM3U\n#ext-x-endlist\n#Ext-X-Targetduration:1\n", M3U},
        {"other HLS tags only", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-DISCONTINUITY\n", M3U},
        {"marker without header", "#EXT-X-ENDLIST\n/a\n", NONE},
        {"marker without header, URL", "#EXT-X-STREAM-INF:X=1\nhttp://a/v.m3u8\n", STREAM},
        {"marker ends at 65536", marker_ending_at(hls_window_head, "#EXT-X-ENDLIST", 65536), HLS},
        {"marker ends at 65537", marker_ending_at(hls_window_head, "#EXT-X-ENDLIST", 65537), M3U},
        {"KEY: ends at 65536", marker_ending_at(hls_window_head, "#EXT-X-KEY:", 65536), HLS},
        {"KEY: colon at 65537", marker_ending_at(hls_window_head, "#EXT-X-KEY:", 65537), M3U},
        {"marker far beyond", "#EXTM3U\n" + std::string(70000, 'x') + "\n#EXT-X-TARGETDURATION:1\n", M3U},
        // The HLS window counts from the first byte, leading blanks included.
        {"blanks push marker out", std::string(65530, ' ') + "#EXTM3U\n#EXT-X-ENDLIST\n", M3U},
        {"blanks keep marker in", std::string(65500, '\n') + "#EXTM3U\n#EXT-X-ENDLIST\n", HLS},
        // CUE test
        {"CUE sheet", kCueBody, CUE},
        {"CUE, FILE after line end", "REM x\nFILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", CUE},
        {"CUE, unquoted FILE first", "FILE a.wav WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n", NONE},
        {"CUE, unquoted FILE first, URL", "FILE http://a/b.mp3 MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", STREAM},
        {"CUE, CR before unquoted FILE", "REM x\rFILE a.wav WAVE\rTRACK 01 AUDIO\rINDEX 01 00:00:00\r", NONE},
        {"CUE, CRLF before unquoted FILE", "REM x\r\nFILE a.wav WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n", CUE},
        {"CUE, FILE ends a word", "PROFILE \"x\"\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", CUE},
        {"CUE, any order", "INDEX 01 00:00:00\nTRACK 01 AUDIO\nFILE \"a\" WAVE\n", CUE},
        {"CUE, markers inside lines", "REM FILE \"x\" REM TRACK REM INDEX ", CUE},
        {"CUE, lower case", "file \"a.wav\" wave\ntrack 01 audio\nindex 01 00:00:00\n", NONE},
        {"CUE, TRACK then tab", "FILE \"a.wav\" WAVE\nTRACK\t01 AUDIO\nINDEX 01 00:00:00\n", NONE},
        {"CUE, INDEX then tab", "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX\t01 00:00:00\n", NONE},
        {"CUE, FILE then tab", "REM\nFILE\t\"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", NONE},
        {"CUE, no TRACK", "FILE \"a.wav\" WAVE\nINDEX 01 00:00:00\n", NONE},
        {"CUE, no INDEX", "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\n", NONE},
        {"CUE, no FILE", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", NONE},
        {"CUE, FILE lines with URLs", "FILE \"http://a/1.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", CUE},
        {"CUE, INDEX ends at 8192", marker_ending_at(cue_head, "INDEX ", 8192) + "01 00:00:00\n", CUE},
        {"CUE, INDEX ends at 8193", marker_ending_at(cue_head, "INDEX ", 8193) + "01 00:00:00\n", NONE},
        {"CUE beyond window, URL", marker_ending_at("http://a\n" + cue_head, "INDEX ", 8193), STREAM},
        {"CUE, NUL hides INDEX", "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\n\0INDEX 01 00:00:00\n"_b, NONE},
        {"CUE, NUL after markers", kCueBody + '\0' + "x", CUE},
        // URL test
        {"http", "a,http://example.com/a\n", STREAM},
        {"https", "a,https://example.com/a\n", STREAM},
        {"rtsp", "a,rtsp://example.com/a\n", STREAM},
        {"capitals", "A,HTTP://EXAMPLE.COM/A\n", STREAM},
        {"mixed case", "a,hTtPs://x\n", STREAM},
        {"RTSP capitals", "RTSP://x\n", STREAM},
        {"bare URL", "http://x", STREAM},
        {"URL mid-line", "see:http://x", STREAM},
        {"other schemes", "a,mms://x\nb,rtmp://y\nc,udp://z\nd,rtp://w\ne,ftp://v\n", NONE},
        {"near misses", "http:/x\nhttp//x\nhttps:x\nrtsp:/x\nhttp :// x\n", NONE},
        {"non-ASCII fold", "\xEF\xBC\xA8TTP://x\n", NONE},  // full-width H is no ASCII letter
        {"URL ends at 4096", marker_ending_at("a\n", "http://", 4096) + "x\n", STREAM},
        {"URL ends at 4097", marker_ending_at("a\n", "http://", 4097) + "x\n", NONE},
        {"https ends at 4096", marker_ending_at("a\n", "HTTPS://", 4096), STREAM},
        {"rtsp ends at 4097", marker_ending_at("a\n", "rtsp://", 4097), NONE},
        {"NUL hides URL", "a\0,http://x\n"_b, NONE},
        {"NUL first", "\0http://x"_b, NONE},
        {"NUL after URL", "a,http://x\n\0"_b, STREAM},
        // Nothing
        {"empty", "", NONE},
        {"blank only", " \t\r\n\n ", NONE},
        {"long blank only", std::string(100000, ' '), NONE},
        {"local paths", "/music/a.mp3\nC:\\b.mp3\n", NONE},
        {"NUL only", "\0\0\0"_b, NONE},
    };
}

// Every row through vokra_detect, and through a parse with detection, which
// stores the same answer (the parsers confirm their own code).
TEST(Sniff, SummaryAndEdgeCases) {
    for (const Row &row : sniff_rows()) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(vokra_detect(row.text.data(), row.text.size()), row.format);
        int32_t status = vokra_parse(row.text.data(), row.text.size(), VOKRA_FORMAT_AUTO);
        EXPECT_EQ(vokra_detected_format(), row.format);
        if (row.format == NONE) {
            EXPECT_EQ(status, VOKRA_ERR_FORMAT);
            EXPECT_STREQ(vokra_last_error(), "unknown playlist format");
        } else if (row.format == HLS) {
            EXPECT_EQ(status, VOKRA_ERR_FORMAT);
            EXPECT_STREQ(vokra_last_error(), "HLS manifest detected; not parsed as playlist items");
            EXPECT_EQ(vokra_item_count(), 0);
        } else {
            EXPECT_EQ(status, VOKRA_OK) << vokra_last_error();
        }
        // Texts with the header: format 0 runs the same HLS marker test.
        if (row.format == M3U || row.format == HLS) {
            status = vokra_parse(row.text.data(), row.text.size(), VOKRA_FORMAT_M3U);
            EXPECT_EQ(status, row.format == HLS ? VOKRA_ERR_FORMAT : VOKRA_OK);
            EXPECT_EQ(vokra_detected_format(), row.format);
        }
    }
}

// Only `length` bytes count: bytes after them in the caller's buffer would
// change the answer if they were read.
TEST(Sniff, BytesPastTheLengthAreNotInput) {
    struct Tail {
        const char *label;
        std::string text;
        std::string tail;
        int32_t format;
    };
    const Tail rows[] = {
        {"header cut to six", "#EXTM3", "U\n", NONE},
        {"marker cut", "#EXTM3U\n#EXT-X-ENDLIS", "T\n", M3U},
        {"KEY colon cut", "#EXTM3U\n#EXT-X-KEY", ":M\n", M3U},
        {"CUE marker cut", "FILE \"a\" WAVE\nTRACK 01 AUDIO\nINDEX", " 01 00:00:00\n", NONE},
        {"URL cut", "a,http:/", "/x\n", NONE},
        {"blank run to the end", "   ", "#EXTM3U\n", NONE},
    };
    for (const Tail &row : rows) {
        SCOPED_TRACE(row.label);
        std::string buffer = row.text + row.tail;
        EXPECT_EQ(vokra_detect(buffer.data(), row.text.size()), row.format);
        vokra_parse(buffer.data(), row.text.size(), VOKRA_FORMAT_AUTO);
        EXPECT_EQ(vokra_detected_format(), row.format);
    }
}

// Detection runs on the decoded text: marks and converted encodings first.
TEST(Sniff, DetectsAfterDecoding) {
    using vokra_test::to_utf16;
    const Row rows[] = {
        // A UTF-8 mark is dropped by the decoder; a second one stays and is no blank.
        {"UTF-8 mark, header", "\xEF\xBB\xBF#EXTM3U\n/a\n", M3U},
        {"UTF-8 mark, HLS", "\xEF\xBB\xBF#EXTM3U\n#EXT-X-ENDLIST\n", HLS},
        {"two UTF-8 marks", "\xEF\xBB\xBF\xEF\xBB\xBF#EXTM3U\n/a\n", NONE},
        {"two UTF-8 marks, URL", "\xEF\xBB\xBF\xEF\xBB\xBF#EXTM3U\nhttp://a\n", STREAM},
        {"UTF-8 mark after blank", " \xEF\xBB\xBF#EXTM3U\n/a\n", NONE},
        {"UTF-16LE header", to_utf16("#EXTM3U\n/a\n", false), M3U},
        {"UTF-16BE HLS", to_utf16("#EXTM3U\n#EXT-X-MAP:URI=\"i\"\n", true), HLS},
        {"UTF-16LE CUE", to_utf16(kCueBody, false), CUE},
        {"UTF-16BE URL", to_utf16("\xE9\xA2\x91\xE9\x81\x93\xEF\xBC\x8Chttp://x\n", true), STREAM},
        {"UTF-16LE, two marks", to_utf16("\xEF\xBB\xBF#EXTM3U\n/a\n", false), NONE},
        // Without a mark UTF-16 is bytes with NULs: the first NUL ends the windows.
        {"UTF-16LE without mark", to_utf16("a,http://x\n", false, false), NONE},
        // Odd length with a mark: the decoder fails, detection answers 4.
        {"UTF-16LE odd", to_utf16("#EXTM3U\n", false) + "x", NONE},
        // Fallback text is sniffed after conversion.
        {"GBK header", "#EXTM3U\n#EXTINF:-1,\xC4\xE3\n/a\n", M3U},
        {"CP1252 URL", "caf\xE9,http://x/caf\xE9", STREAM},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(vokra_detect(row.text.data(), row.text.size()), row.format);
    }
}

// vokra_detect leaves the current result alone: items, warnings, error text
// and detected format stay; absent bytes or length 0 give 4.
TEST(Sniff, DetectDoesNotTouchTheResult) {
    ASSERT_EQ(vokra_test::parse("#EXTM3U\n#EXTINF:1,One\n/1\n/2\n", VOKRA_FORMAT_AUTO), VOKRA_OK);
    const std::vector<std::string> warnings = vokra_test::warnings();
    ASSERT_EQ(warnings.size(), 1u);
    const std::string json = vokra_result_json();

    struct Probe {
        const char *label;
        const char *bytes;
        size_t length;
        int32_t format;
    };
    const std::string cue = kCueBody, hls = "#EXTM3U\n#EXT-X-ENDLIST\n", url = "http://x\n", m3u = "#EXTM3U\n";
    const Probe probes[] = {
        {"null bytes", nullptr, 0, NONE},
        {"null bytes with length", nullptr, 12, NONE},
        {"length 0", "#EXTM3U", 0, NONE},
        {"CUE", cue.data(), cue.size(), CUE},
        {"HLS", hls.data(), hls.size(), HLS},
        {"URL", url.data(), url.size(), STREAM},
        {"M3U", m3u.data(), m3u.size(), M3U},
        {"prefix of a header", m3u.data(), 6, NONE},  // the length counts, not the NUL
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.label);
        EXPECT_EQ(vokra_detect(p.bytes, p.length), p.format);
        EXPECT_EQ(vokra_detected_format(), M3U);
        EXPECT_EQ(vokra_item_count(), 2);
        EXPECT_STREQ(vokra_item_location(0), "/1");
        EXPECT_STREQ(vokra_item_title(0), "One");
        EXPECT_EQ(vokra_test::warnings(), warnings);
        EXPECT_STREQ(vokra_last_error(), "");
        EXPECT_EQ(std::string(vokra_result_json()), json);
    }

    // A last error of the parse stays too.
    ASSERT_EQ(vokra_test::parse("x", 9), VOKRA_ERR_FORMAT);
    EXPECT_EQ(vokra_detect(cue.data(), cue.size()), CUE);
    EXPECT_EQ(vokra_detect(nullptr, 5), NONE);
    EXPECT_STREQ(vokra_last_error(), "unknown playlist format");
    EXPECT_EQ(vokra_detected_format(), 9);
}

// Every HLS manifest of the corpus is refused when parsed with detection,
// except the files that do not open with the header and the ones that carry
// none of the six markers; those take the route their content decides.
TEST(SniffCorpus, HlsManifestsAreRefused) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    struct Exception {
        const char *file;
        int32_t status;
        int32_t format;
    };
    const Exception exceptions[] = {
        // A comment line comes first; it holds an https address.
        {"grafov-m3u8__master-with-hlsv7.m3u8", VOKRA_OK, STREAM},
        {"grafov-m3u8__media-playlist-with-discontinuity.m3u8", VOKRA_OK, STREAM},
        // A comment line first and no address in the first 4096 bytes.
        {"videojs-m3u8-parser__master.m3u8", VOKRA_ERR_FORMAT, NONE},
        // No header at all, no address.
        {"videojs-m3u8-parser__manifestNoExtM3u.m3u8", VOKRA_ERR_FORMAT, NONE},
        {"videojs-m3u8-parser__start.m3u8", VOKRA_ERR_FORMAT, NONE},
        {"videojs-m3u8-parser__empty.m3u8", VOKRA_ERR_FORMAT, NONE},
        // The header, but only tags outside the six markers.
        {"videojs-m3u8-parser__headerOnly.m3u8", VOKRA_OK, M3U},
        {"m3u8-rs__media-playlist-with-cues.m3u8", VOKRA_OK, M3U},
    };
    std::vector<std::string> files = vokra_test::corpus_files("hls");
    ASSERT_FALSE(files.empty());
    size_t seen_exceptions = 0;
    for (const std::string &path : files) {
        std::string name = path.substr(path.rfind('/') + 1);
        SCOPED_TRACE(name);
        int32_t status = vokra_parse_file(path.c_str());
        const Exception *ex = nullptr;
        for (const Exception &e : exceptions)
            if (name == e.file) ex = &e;
        if (ex == nullptr) {
            EXPECT_EQ(status, VOKRA_ERR_FORMAT);
            EXPECT_EQ(vokra_detected_format(), HLS);
            EXPECT_STREQ(vokra_last_error(), "HLS manifest detected; not parsed as playlist items");
            EXPECT_EQ(vokra_item_count(), 0);
        } else {
            ++seen_exceptions;
            EXPECT_EQ(status, ex->status) << vokra_last_error();
            EXPECT_EQ(vokra_detected_format(), ex->format);
        }
        std::string bytes = vokra_test::read_file(path);
        int32_t detected = vokra_detect(bytes.data(), bytes.size());
        EXPECT_EQ(detected, ex == nullptr ? HLS : ex->format);
    }
    EXPECT_EQ(seen_exceptions, std::size(exceptions));
}

// ---------------------------------------------------------------------------
// The "detection" option
// ---------------------------------------------------------------------------

using Options = std::vector<std::pair<const char *, const char *>>;

struct DetectionRow {
    const char *label;
    Options options;  // set on both objects, beside "detection"
    std::string text;
    int32_t strict;    // the format under the strict rules
    int32_t lenient;   // ... and under the lenient ones
    int32_t status;    // of a lenient parse with detection
    std::vector<std::string> locations;  // its items
};

std::vector<DetectionRow> detection_rows() {
    const std::string rtp = "Camera 1,rtp://239.0.0.1:5004\nCamera 2,rtp://239.0.0.2:5004\n";
    const std::string hls =
        "# from https://example.com/notes\n#\n#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow/index.m3u8\n";
    return {
        {"headerless list of names", {}, "song1.mp3\n", NONE, M3U, VOKRA_OK, {"song1.mp3"}},
        {"headerless paths and URLs", {}, "# mine\n/music/a.flac\nC:\\Music\\b.mp3\nhttp://radio.example/live\n",
         STREAM, M3U, VOKRA_OK, {"/music/a.flac", "C:\\Music\\b.mp3", "http://radio.example/live"}},
        {"headerless list ended by CR", {}, "# mine\rabc.mp3\rdef.mp3", NONE, M3U, VOKRA_OK, {"abc.mp3", "def.mp3"}},
        {"M3U after comment lines ended by CR", {}, "# by hand\r#EXTM3U\r#EXTINF:1,A\ra.mp3\r", NONE, M3U, VOKRA_OK,
         {"a.mp3"}},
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
    for (const DetectionRow &row : detection_rows()) {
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
