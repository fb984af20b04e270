// Push parsing on parser objects: a stream read in chunks against the
// whole-text parse of the same bytes, the window rules, the warnings of
// lines that contradict the encoding decision, failures, the counters,
// release, and the file entry that streams.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test_util.h"
#include "text_codec.h"

namespace {

using vokra_test::new_parser;
using vokra_test::ParserPtr;
using vokra_test::operator""_b;

constexpr size_t kWindow = 65536;
constexpr const char *kReplacement = "\xEF\xBF\xBD";

// Everything a host reads back of a finished result: the status, the
// warnings with their lines and both JSON texts (which hold every item,
// attribute, option, track and the last error).
std::string outcome(vokra_parser *p, int32_t status) {
    std::string out = "status " + std::to_string(status) + "\n";
    for (int32_t i = 0; i < vokra_parser_warning_count(p); ++i)
        out += std::to_string(vokra_parser_warning_line(p, i)) + ": " +
               vokra_test::str_or_null(vokra_parser_warning(p, i)) + "\n";
    out += vokra_parser_result_json(p);
    out += "\n";
    out += vokra_parser_result_json_ext(p);
    return out;
}

std::string whole(vokra_parser *p, const std::string &text, int32_t format, const char *encoding) {
    return outcome(p, vokra_parser_parse_enc(p, text.data(), text.size(), format, encoding));
}

// Feeds the text in chunks of `chunk` bytes (0: one feed) and finishes.
int32_t stream(vokra_parser *p, const std::string &text, size_t chunk, int32_t format = VOKRA_FORMAT_AUTO,
               const char *encoding = nullptr) {
    EXPECT_EQ(vokra_parser_stream_begin(p, format, encoding), VOKRA_OK);
    size_t step = chunk == 0 ? std::max<size_t>(text.size(), 1) : chunk;
    for (size_t at = 0; at < text.size(); at += step) {
        int32_t status = vokra_parser_stream_feed(p, text.data() + at, std::min(step, text.size() - at));
        if (status != VOKRA_OK) break;
    }
    return vokra_parser_stream_finish(p);
}

// An M3U of at least `size` bytes: titles with a two-byte character, CR LF
// and LF line ends, attributes.
std::string m3u_of(size_t size, const std::string &head = "#EXTM3U\n") {
    std::string t = head;
    for (int i = 0; t.size() < size; ++i)
        t += "#EXTINF:" + std::to_string(i % 300) + " tvg-id=\"c" + std::to_string(i) + "\",Titel \xC3\xA9 " +
             std::to_string(i) + (i % 2 ? "\r\n" : "\n") + "http://example.com/" + std::to_string(i) + ".mp3\n";
    return t;
}

std::string cue_of(size_t size) {
    std::string t = "PERFORMER \"P\"\nTITLE \"Sheet\"\nFILE \"a.wav\" WAVE\n";
    for (int i = 1; t.size() < size; ++i)
        t += "  TRACK " + std::to_string(i % 99 + 1) + " AUDIO\n    TITLE \"t" + std::to_string(i) +
             "\"\n    REM NOTE " + std::string(100, 'n') + "\n    INDEX 01 00:" + std::to_string(10 + i % 50) + ":00\n";
    return t;
}

std::string streaming_of(size_t size) {
    std::string t;
    for (int i = 0; t.size() < size; ++i)
        t += "Radio " + std::to_string(i) + "\nhttp://radio.example/" + std::to_string(i) + "\n";
    return t;
}

// GBK bytes (not UTF-8): each title holds a two-byte character.
std::string gbk_m3u_of(size_t size) {
    std::string t = "#EXTM3U\n";
    for (int i = 0; t.size() < size; ++i)
        t += "#EXTINF:1,\xC4\xE3\xBA\xC3 " + std::to_string(i) + "\n/m/" + std::to_string(i) + ".mp3\n";
    return t;
}

std::string cp1252_m3u_of(size_t size) {
    std::string t = "#EXTM3U\n";
    for (int i = 0; t.size() < size; ++i)
        t += "#EXTINF:1,Caf\xE9 \x93quoted\x94 " + std::to_string(i) + "\n/m/" + std::to_string(i) + ".mp3\n";
    return t;
}

// A line of NUL bytes cut into M3U lines: the line ends at its NUL.
std::string with_nuls(size_t size) {
    std::string t = "#EXTM3U\n";
    for (int i = 0; t.size() < size; ++i)
        t += "#EXTINF:1,nul" + std::to_string(i) + "\0after\n/m/"_b + std::to_string(i) + ".mp3\0x\r\n"_b;
    return t;
}

struct EqualCase {
    const char *name;
    std::string text;
    int32_t format;
    const char *encoding;
};

// Where the window decisions are those of the whole text, a finished
// stream is the whole-text parse, for every chunking: one feed, one byte at
// a time (cuts inside every UTF-8 sequence, UTF-16 unit and CR LF), odd
// sizes, and 64 KiB.
TEST(PushParse, EqualsWholeParseForEveryChunking) {
    const std::vector<EqualCase> cases = {
        {"short_m3u", m3u_of(3000), VOKRA_FORMAT_AUTO, nullptr},
        {"short_unterminated", "#EXTM3U\n#EXTINF:1,a\nhttp://x/a", VOKRA_FORMAT_AUTO, nullptr},
        {"empty", "", VOKRA_FORMAT_AUTO, nullptr},
        {"long_m3u", m3u_of(3 * kWindow), VOKRA_FORMAT_AUTO, nullptr},
        {"long_m3u_named_format", m3u_of(2 * kWindow), VOKRA_FORMAT_M3U, "utf-8"},
        {"long_cue", cue_of(2 * kWindow), VOKRA_FORMAT_AUTO, nullptr},
        {"long_streaming", streaming_of(2 * kWindow), VOKRA_FORMAT_AUTO, nullptr},
        {"utf16le_mark", vokra_test::to_utf16(m3u_of(kWindow), false), VOKRA_FORMAT_AUTO, nullptr},
        {"utf16be_mark", vokra_test::to_utf16(m3u_of(kWindow), true), VOKRA_FORMAT_AUTO, nullptr},
        {"utf32le_mark", vokra_test::to_utf32(m3u_of(kWindow / 2), false), VOKRA_FORMAT_AUTO, nullptr},
        {"utf32be_mark", vokra_test::to_utf32(m3u_of(kWindow / 2), true), VOKRA_FORMAT_AUTO, nullptr},
        {"gbk_fallback", gbk_m3u_of(2 * kWindow), VOKRA_FORMAT_AUTO, nullptr},
        {"named_cp1252", cp1252_m3u_of(2 * kWindow), VOKRA_FORMAT_AUTO, "windows-1252"},
        {"auto", gbk_m3u_of(2 * kWindow), VOKRA_FORMAT_AUTO, "auto"},
        {"nul_bytes", with_nuls(2 * kWindow), VOKRA_FORMAT_AUTO, nullptr},
        {"hls_marker_past_window", m3u_of(kWindow + 100) + "#EXT-X-TARGETDURATION:10\n", VOKRA_FORMAT_AUTO, nullptr},
        {"hls_marker_in_window", m3u_of(1000) + "#EXT-X-TARGETDURATION:10\n" + m3u_of(kWindow, ""),
         VOKRA_FORMAT_AUTO, nullptr},
        {"missing_header", streaming_of(2 * kWindow), VOKRA_FORMAT_M3U, nullptr},
    };
    auto p = new_parser();
    ASSERT_NE(p, nullptr);
    for (const EqualCase &c : cases) {
        std::string want = whole(p.get(), c.text, c.format, c.encoding);
        for (size_t chunk : {size_t{0}, size_t{1}, size_t{3}, size_t{4093}, kWindow}) {
            int32_t status = stream(p.get(), c.text, chunk, c.format, c.encoding);
            EXPECT_EQ(outcome(p.get(), status), want) << c.name << ", chunks of " << chunk;
        }
    }
}

// The window decisions, as a whole text would take them from the first
// 64 KiB: what a stream shows for each.
TEST(PushParse, WindowDecisions) {
    struct Row {
        const char *name;
        std::string text;
        int32_t format;
        int32_t status;
        int32_t detected;
        const char *encoding_warning;  // the first warning on the encoding; null: none
    };
    const std::vector<Row> rows = {
        {"hls_marker_past_window", m3u_of(kWindow + 100) + "#EXT-X-STREAM-INF:BANDWIDTH=1\n", VOKRA_FORMAT_AUTO,
         VOKRA_OK, VOKRA_FORMAT_M3U, nullptr},
        {"hls_marker_in_window", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n" + m3u_of(kWindow, ""),
         VOKRA_FORMAT_AUTO, VOKRA_ERR_FORMAT, VOKRA_FORMAT_M3U8_HLS, nullptr},
        {"cue_detected", cue_of(2 * kWindow), VOKRA_FORMAT_AUTO, VOKRA_OK, VOKRA_FORMAT_CUE, nullptr},
        {"streaming_detected", streaming_of(2 * kWindow), VOKRA_FORMAT_AUTO, VOKRA_OK,
         VOKRA_FORMAT_STREAMING_LIST, nullptr},
        {"streaming_named", streaming_of(2 * kWindow), VOKRA_FORMAT_STREAMING_LIST, VOKRA_OK,
         VOKRA_FORMAT_STREAMING_LIST, nullptr},
        {"gbk_window", gbk_m3u_of(2 * kWindow), VOKRA_FORMAT_AUTO, VOKRA_OK, VOKRA_FORMAT_M3U,
         "encoding: GBK fallback"},
    };
    auto p = new_parser();
    ASSERT_NE(p, nullptr);
    for (const Row &r : rows) {
        int32_t status = stream(p.get(), r.text, 8191, r.format);
        EXPECT_EQ(status, r.status) << r.name;
        EXPECT_EQ(vokra_parser_detected_format(p.get()), r.detected) << r.name;
        std::string encoding_warning = "<null>";
        for (int32_t i = vokra_parser_warning_count(p.get()); i-- > 0;)
            if (std::strncmp(vokra_parser_warning(p.get(), i), "encoding: ", 10) == 0)
                encoding_warning = vokra_parser_warning(p.get(), i);
        EXPECT_EQ(encoding_warning, vokra_test::str_or_null(r.encoding_warning)) << r.name;
        EXPECT_EQ(status == VOKRA_OK, vokra_parser_item_count(p.get()) > 0) << r.name;
    }
}

// A line after the window that the encoding decision does not take: its
// bytes become U+FFFD, one per byte (per code unit in UTF-16), and the line
// warns with its number; the lines around it read as before.
TEST(PushParse, LineContradictingTheEncodingWarns) {
    const std::string head = m3u_of(kWindow + 10);
    const int32_t head_lines = static_cast<int32_t>(std::count(head.begin(), head.end(), '\n'));
    const std::string gbk_head = gbk_m3u_of(kWindow + 10);
    const int32_t gbk_lines = static_cast<int32_t>(std::count(gbk_head.begin(), gbk_head.end(), '\n'));
    struct Row {
        const char *name;
        std::string text;
        const char *encoding;
        const char *lead;      // the encoding decision's warning, or null
        const char *warning;
        int32_t line;          // of the warning
        std::string location;  // of the last item
        std::string first;     // the location of the first item
    };
    const std::vector<Row> rows = {
        {"utf8_then_invalid_byte", head + "/bad/\xFF\xFEz.mp3\n", nullptr, nullptr, "encoding: line is not UTF-8",
         head_lines + 1, std::string("/bad/") + kReplacement + kReplacement + "z.mp3", "http://example.com/0.mp3"},
        {"utf8_then_cut_sequence", head + "/cut/\xC3.mp3\n", nullptr, nullptr, "encoding: line is not UTF-8",
         head_lines + 1, std::string("/cut/") + kReplacement + ".mp3", "http://example.com/0.mp3"},
        {"gbk_then_byte_gbk_refuses", gbk_head + "/g/\xFF.mp3\n", nullptr, "encoding: GBK fallback",
         "encoding: line is not GBK", gbk_lines + 1, std::string("/g/") + kReplacement + ".mp3", "/m/0.mp3"},
        {"utf16le_then_lone_surrogate",
         vokra_test::to_utf16(head, false) + "/\0s\0"_b + "\x00\xD8"_b + ".\0m\0p\0\n\0"_b, nullptr, nullptr,
         "encoding: line is not UTF-16LE", head_lines + 1, std::string("/s") + kReplacement + ".mp",
         "http://example.com/0.mp3"},
    };
    auto p = new_parser();
    ASSERT_NE(p, nullptr);
    for (const Row &r : rows) {
        for (size_t chunk : {size_t{0}, size_t{1}, size_t{777}}) {
            ASSERT_EQ(stream(p.get(), r.text, chunk, VOKRA_FORMAT_AUTO, r.encoding), VOKRA_OK) << r.name;
            std::vector<std::string> warnings;
            int32_t line = -1;
            for (int32_t i = 0; i < vokra_parser_warning_count(p.get()); ++i) {
                warnings.push_back(vokra_parser_warning(p.get(), i));
                if (warnings.back() == r.warning) line = vokra_parser_warning_line(p.get(), i);
            }
            ASSERT_FALSE(warnings.empty()) << r.name;
            if (r.lead != nullptr) {
                EXPECT_EQ(warnings.front(), r.lead) << r.name;
            }
            EXPECT_EQ(std::count(warnings.begin(), warnings.end(), r.warning), 1) << r.name << ", chunks of " << chunk;
            EXPECT_EQ(line, r.line) << r.name << ", chunks of " << chunk;
            int32_t n = vokra_parser_item_count(p.get());
            ASSERT_GT(n, 1) << r.name;
            EXPECT_EQ(vokra_test::str_or_null(vokra_parser_item_location(p.get(), n - 1)), r.location) << r.name;
            EXPECT_EQ(vokra_test::str_or_null(vokra_parser_item_location(p.get(), 0)), r.first) << r.name;
        }
    }
}

// Misuse and failures: each call's status and message; a failed stream
// keeps its status for every later feed and the finish.
TEST(PushParse, FailuresAndMisuse) {
    auto p = new_parser();
    ASSERT_NE(p, nullptr);
    vokra_parser *o = p.get();
    struct Row {
        const char *name;
        int32_t status;
        const char *error;
        std::function<int32_t()> call;
    };
    const std::string headerless = streaming_of(2 * kWindow);
    const std::vector<Row> rows = {
        {"feed_before_begin", VOKRA_ERR_ARG, "no stream", [o] { return vokra_parser_stream_feed(o, "x", 1); }},
        {"finish_before_begin", VOKRA_ERR_ARG, "no stream", [o] { return vokra_parser_stream_finish(o); }},
        {"feed_after_finish", VOKRA_ERR_ARG, "no stream",
         [o] {
             vokra_parser_stream_begin(o, VOKRA_FORMAT_AUTO, nullptr);
             vokra_parser_stream_finish(o);
             return vokra_parser_stream_feed(o, "x", 1);
         }},
        {"null_bytes_with_length", VOKRA_ERR_ARG, "null text",
         [o] {
             vokra_parser_stream_begin(o, VOKRA_FORMAT_AUTO, nullptr);
             return vokra_parser_stream_feed(o, nullptr, 3);
         }},
        {"unknown_format_code", VOKRA_ERR_FORMAT, "unknown playlist format",
         [o] { return vokra_parser_stream_begin(o, 7, nullptr); }},
        {"missing_header", VOKRA_ERR_FORMAT, "Not a valid M3U file. Missing header.",
         [o, &headerless] {
             vokra_parser_stream_begin(o, VOKRA_FORMAT_M3U, nullptr);
             int32_t first = vokra_parser_stream_feed(o, headerless.data(), headerless.size());
             int32_t again = vokra_parser_stream_feed(o, "x\n", 2);
             int32_t finish = vokra_parser_stream_finish(o);
             return first == again && again == finish ? finish : -100;
         }},
    };
    for (const Row &r : rows) {
        vokra_parser_clear(o);
        EXPECT_EQ(r.call(), r.status) << r.name;
        EXPECT_STREQ(vokra_parser_last_error(o), r.error) << r.name;
    }
    // A null object, and an empty chunk given as null bytes.
    EXPECT_EQ(vokra_parser_stream_begin(nullptr, VOKRA_FORMAT_AUTO, nullptr), VOKRA_ERR_ARG);
    EXPECT_EQ(vokra_parser_stream_feed(nullptr, "x", 1), VOKRA_ERR_ARG);
    EXPECT_EQ(vokra_parser_stream_finish(nullptr), VOKRA_ERR_ARG);
    EXPECT_EQ(vokra_parser_stream_release(nullptr), 0);
    EXPECT_EQ(vokra_parser_stream_bytes(nullptr), 0);
    EXPECT_EQ(vokra_parser_stream_items(nullptr), 0);
    EXPECT_EQ(vokra_parser_stream_released(nullptr), 0);
    ASSERT_EQ(vokra_parser_stream_begin(o, VOKRA_FORMAT_AUTO, nullptr), VOKRA_OK);
    EXPECT_EQ(vokra_parser_stream_feed(o, nullptr, 0), VOKRA_OK);
}

// The counters follow the bytes and the items; release hands item 0 to
// the next item not yet released, and the released runs joined are the
// whole parse's items.
TEST(PushParse, ProgressAndReleaseOfAPlaylist) {
    const std::string text = m3u_of(4 * kWindow);
    auto p = new_parser();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(vokra_parser_parse(p.get(), text.data(), text.size(), VOKRA_FORMAT_AUTO), VOKRA_OK);
    std::vector<std::string> want;
    for (int32_t i = 0; i < vokra_parser_item_count(p.get()); ++i) want.push_back(vokra_parser_item_location(p.get(), i));

    ASSERT_EQ(vokra_parser_stream_begin(p.get(), VOKRA_FORMAT_AUTO, nullptr), VOKRA_OK);
    std::vector<std::string> seen;
    int64_t released = 0;
    constexpr size_t kChunk = 10007;
    for (size_t at = 0; at < text.size(); at += kChunk) {
        size_t n = std::min(kChunk, text.size() - at);
        ASSERT_EQ(vokra_parser_stream_feed(p.get(), text.data() + at, n), VOKRA_OK);
        EXPECT_EQ(vokra_parser_stream_bytes(p.get()), static_cast<int64_t>(at + n));
        int32_t ready = vokra_parser_item_count(p.get());
        EXPECT_EQ(vokra_parser_stream_items(p.get()), released + ready);
        EXPECT_EQ(vokra_parser_stream_released(p.get()), released);
        if (at + n < kWindow) {
            EXPECT_EQ(ready, 0) << "an item ready before the window";
        }
        for (int32_t i = 0; i < ready; ++i) seen.push_back(vokra_parser_item_location(p.get(), i));
        if (ready > 0) {
            ASSERT_LT(static_cast<size_t>(released), want.size());
            EXPECT_EQ(vokra_parser_item_location(p.get(), 0), want[static_cast<size_t>(released)]);
        }
        EXPECT_EQ(vokra_parser_stream_release(p.get()), ready);
        EXPECT_EQ(vokra_parser_item_count(p.get()), 0);
        released += ready;
    }
    ASSERT_EQ(vokra_parser_stream_finish(p.get()), VOKRA_OK);
    for (int32_t i = 0; i < vokra_parser_item_count(p.get()); ++i) seen.push_back(vokra_parser_item_location(p.get(), i));
    EXPECT_EQ(seen, want);
    EXPECT_EQ(vokra_parser_stream_items(p.get()), static_cast<int64_t>(want.size()));
}

// A CUE sheet's tracks stay after a release and its items move on; the
// last track is an item only once the finish shows where it ends.
TEST(PushParse, ReleaseOfACueSheet) {
    const std::string text = cue_of(2 * kWindow);
    auto p = new_parser();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(vokra_parser_parse(p.get(), text.data(), text.size(), VOKRA_FORMAT_AUTO), VOKRA_OK);
    const int32_t tracks = vokra_parser_cue_track_count(p.get());
    const std::string last_title = vokra_parser_cue_track_field(p.get(), tracks - 1, "TITLE");
    ASSERT_GT(tracks, 2);

    ASSERT_EQ(vokra_parser_stream_begin(p.get(), VOKRA_FORMAT_AUTO, nullptr), VOKRA_OK);
    ASSERT_EQ(vokra_parser_stream_feed(p.get(), text.data(), text.size()), VOKRA_OK);
    EXPECT_EQ(vokra_parser_stream_items(p.get()), tracks - 1);
    EXPECT_EQ(vokra_parser_stream_release(p.get()), tracks - 1);
    EXPECT_EQ(vokra_parser_item_count(p.get()), 0);
    EXPECT_EQ(vokra_parser_cue_track_count(p.get()), tracks);
    EXPECT_STREQ(vokra_parser_cue_track_field(p.get(), 0, "TITLE"), "t1");
    ASSERT_EQ(vokra_parser_stream_finish(p.get()), VOKRA_OK);
    EXPECT_EQ(vokra_parser_item_count(p.get()), 1);
    EXPECT_EQ(vokra_parser_item_title(p.get(), 0), last_title);
    EXPECT_EQ(vokra_parser_cue_track_count(p.get()), tracks);
    EXPECT_EQ(vokra_parser_stream_items(p.get()), tracks);
    EXPECT_EQ(vokra_parser_stream_released(p.get()), tracks - 1);
}

// Any parse or clear of the object ends a stream under way.
TEST(PushParse, ParseOrClearEndsAStream) {
    const std::string text = m3u_of(2 * kWindow);
    auto p = new_parser();
    ASSERT_NE(p, nullptr);
    vokra_parser *o = p.get();
    struct Ender {
        const char *name;
        std::function<void()> call;
        int32_t items;     // after it
        int32_t next_feed;  // the status of a feed after it
    };
    const std::vector<Ender> enders = {
        {"clear", [o] { vokra_parser_clear(o); }, 0, VOKRA_ERR_ARG},
        {"parse", [o] { vokra_parser_parse(o, "#EXTM3U\n/a.mp3\n", 15, VOKRA_FORMAT_AUTO); }, 1, VOKRA_ERR_ARG},
        {"begin", [o] { vokra_parser_stream_begin(o, VOKRA_FORMAT_AUTO, nullptr); }, 0, VOKRA_OK},
    };
    for (const Ender &e : enders) {
        ASSERT_EQ(vokra_parser_stream_begin(o, VOKRA_FORMAT_AUTO, nullptr), VOKRA_OK);
        ASSERT_EQ(vokra_parser_stream_feed(o, text.data(), text.size()), VOKRA_OK);
        ASSERT_GT(vokra_parser_item_count(o), 0);
        e.call();
        EXPECT_EQ(vokra_parser_stream_bytes(o), 0) << e.name;
        EXPECT_EQ(vokra_parser_stream_released(o), 0) << e.name;
        EXPECT_EQ(vokra_parser_item_count(o), e.items) << e.name;
        EXPECT_EQ(vokra_parser_stream_feed(o, "#EXTM3U\n", 8), e.next_feed) << e.name;
    }
}

// The file entry reads a FIFO as it arrives, as a parse of the same bytes;
// a missing path fails as a file parse does.
TEST(PushParse, StreamFileReadsAFifo) {
    const std::string text = m3u_of(3 * kWindow + 123);
    auto p = new_parser();
    ASSERT_NE(p, nullptr);
    std::string want = whole(p.get(), text, VOKRA_FORMAT_AUTO, nullptr);
    std::string fifo = (std::filesystem::temp_directory_path() / ("vokra-push-fifo-" + std::to_string(getpid())))
                           .string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        for (size_t at = 0; at < text.size(); at += 5000) out << text.substr(at, 5000) << std::flush;
    });
    int32_t status = vokra_parser_stream_file(p.get(), fifo.c_str(), VOKRA_FORMAT_AUTO, nullptr);
    writer.join();
    std::filesystem::remove(fifo);
    EXPECT_EQ(outcome(p.get(), status), want);

    std::string missing = fifo + ".missing/none";
    EXPECT_EQ(vokra_parser_stream_file(p.get(), missing.c_str(), VOKRA_FORMAT_AUTO, nullptr), VOKRA_ERR_IO);
    EXPECT_EQ(std::string(vokra_parser_last_error(p.get())).rfind("io: ", 0), 0u);
    EXPECT_EQ(vokra_parser_last_errno(p.get()), ENOENT);
    EXPECT_EQ(vokra_parser_stream_file(p.get(), nullptr, VOKRA_FORMAT_AUTO, nullptr), VOKRA_ERR_ARG);
    EXPECT_STREQ(vokra_parser_last_error(p.get()), "null path");
}

}  // namespace
