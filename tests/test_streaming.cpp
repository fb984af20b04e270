// Streaming lists: "name,URL" lines split at the first ASCII or full-width
// comma, kept when the URL holds an http, https or rtsp address; the groups
// that heading lines give.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace {

using vokra_test::parse;
using vokra_test::str_or_null;
using vokra_test::warnings;

constexpr const char *kDropped = "streaming: dropped non-http URL";
constexpr const char *kGbkFallback = "encoding: GBK fallback";
constexpr const char kFullWidthComma[] = "\xEF\xBC\x8C";  // U+FF0C

// One item as (title, location).
using Item = std::pair<std::string, std::string>;

std::vector<Item> items() {
    std::vector<Item> out;
    for (int32_t i = 0; i < vokra_item_count(); ++i)
        out.emplace_back(str_or_null(vokra_item_title(i)), str_or_null(vokra_item_location(i)));
    return out;
}

// Every item of a streaming list has no duration, no date and no attributes.
void expect_plain_fields() {
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        EXPECT_EQ(vokra_item_duration_ms(i), -1) << "item " << i;
        EXPECT_EQ(vokra_item_release_date(i), 0) << "item " << i;
        EXPECT_EQ(vokra_item_attr_count(i), 0) << "item " << i;
    }
}

// A literal's bytes, NUL bytes inside included.
template <size_t N>
std::string with_nuls(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

struct Case {
    const char *what;
    std::string text;
    std::vector<Item> items;
    int dropped;  // lines dropped with the warning
};

// Parses every case as a streaming list and checks items and warnings.
void run_cases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.text, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
        EXPECT_EQ(items(), c.items);
        EXPECT_EQ(warnings(), std::vector<std::string>(static_cast<size_t>(c.dropped), kDropped));
        expect_plain_fields();
    }
}

TEST(StreamingList, Separators) {
    const std::string fw = kFullWidthComma;
    run_cases({
        {"ASCII comma", "News,http://a.example/live\n", {{"News", "http://a.example/live"}}, 0},
        {"full-width comma", "新闻" + fw + "http://a/n\n", {{"新闻", "http://a/n"}}, 0},
        {"ASCII before full-width: the full-width stays in the URL", "A,B" + fw + "http://x/",
         {{"A", "B" + fw + "http://x/"}}, 0},
        {"full-width before ASCII: the ASCII stays in the URL", "A" + fw + "B,http://x/",
         {{"A", "B,http://x/"}}, 0},
        {"comma inside the name splits there", "News, late,http://a/", {{"News", "late,http://a/"}}, 0},
        {"full-width comma inside the name", "星卫" + fw + "电影,http://a/", {{"星卫", "电影,http://a/"}}, 0},
        {"URL alone is title and location", "http://a/b\n", {{"http://a/b", "http://a/b"}}, 0},
        {"empty name: title is the URL", ",http://a/", {{"http://a/", "http://a/"}}, 0},
        {"empty name before a full-width comma", fw + "http://a/", {{"http://a/", "http://a/"}}, 0},
        {"two-byte characters in the name", "Café,http://a/", {{"Café", "http://a/"}}, 0},
        {"four-byte characters in the name", "🆘通知,http://a/", {{"🆘通知", "http://a/"}}, 0},
        // U+FF0D and U+FF4C share one or two bytes with U+FF0C.
        {"EF BC 8D is no separator", "A\xEF\xBC\x8D" "B,http://a/", {{"A\xEF\xBC\x8D" "B", "http://a/"}}, 0},
        {"EF BD 8C is no separator", "A\xEF\xBD\x8C" "B,http://a/", {{"A\xEF\xBD\x8C" "B", "http://a/"}}, 0},
        {"a third field stays in the URL", "珠江,rtsp://h/a.smil,tvming-GD",
         {{"珠江", "rtsp://h/a.smil,tvming-GD"}}, 0},
        {"group heading", "央视频道,#genre#\nCCTV1,http://h/1\n", {{"CCTV1", "http://h/1"}}, 1},
        {"comma only", ",", {}, 1},
        {"full-width comma only", fw, {}, 1},
        {"name without URL", "CCTV-1\n,http://h/1", {{"http://h/1", "http://h/1"}}, 1},
    });
}

TEST(StreamingList, Trimming) {
    run_cases({
        {"spaces", "  News  ,  http://a/  \n", {{"News", "http://a/"}}, 0},
        {"tabs", "\tNews\t,\thttp://a/\t\n", {{"News", "http://a/"}}, 0},
        {"VT and FF are white space", "\vNews\f,\fhttp://a/\v", {{"News", "http://a/"}}, 0},
        {"blank name: title is the URL", "   ,   http://a/", {{"http://a/", "http://a/"}}, 0},
        {"inner blanks stay", "Fox News,http://a/b c", {{"Fox News", "http://a/b c"}}, 0},
        {"no-break space is not white space", "News\xC2\xA0,http://a/", {{"News\xC2\xA0", "http://a/"}}, 0},
        {"blank URL", "News,   \t", {}, 1},
    });
}

TEST(StreamingList, Schemes) {
    run_cases({
        {"http", "A,http://h/", {{"A", "http://h/"}}, 0},
        {"https", "A,https://h/", {{"A", "https://h/"}}, 0},
        {"rtsp", "A,rtsp://h:554/x", {{"A", "rtsp://h:554/x"}}, 0},
        {"capitals keep their case", "A,HTTP://H/X", {{"A", "HTTP://H/X"}}, 0},
        {"mixed case https and rtsp", "A,HtTpS://h/\nB,RtSp://h/", {{"A", "HtTpS://h/"}, {"B", "RtSp://h/"}}, 0},
        {"text before http://", "CCTV10 ,webview://https://y.cn/tv?p=1", {{"CCTV10", "webview://https://y.cn/tv?p=1"}}, 0},
        {"words before http://", "A,see http://h/", {{"A", "see http://h/"}}, 0},
        {"marker after other colons", "A,x:y:/z:http://h/", {{"A", "x:y:/z:http://h/"}}, 0},
        {"udp", "A,udp://239.0.0.1:1234", {}, 1},
        {"rtp", "A,rtp://239.3.1.1:8000", {}, 1},
        {"rtmp", "A,rtmp://h/live", {}, 1},
        {"mms", "A,mms://h/s", {}, 1},
        {"mitv", "A,mitv://h:19806/x", {}, 1},
        {"file URL", "A,file:///tmp/a.ts", {}, 1},
        {"plain path", "A,/media/a.ts", {}, 1},
        {"Windows path", "A,C:\\tv\\a.ts", {}, 1},
        {"one slash", "A,http:/h", {}, 1},
        {"no colon", "A,http//h", {}, 1},
        {"ends at the colon", "A,http:", {}, 1},
        {"ends after one slash", "A,http:/", {}, 1},
        {"scheme word too short", "A,tp://h", {}, 1},
        {"bare ://", "A,://h", {}, 1},
        {"other word before ://", "A,httpx://h", {}, 1},
        {"address only in the name", "http://h/,udp://g", {}, 1},
        {"empty URL", "A,", {}, 1},
    });
}

TEST(StreamingList, LineEnds) {
    const std::vector<Item> two = {{"A", "http://a/"}, {"B", "http://b/"}};
    run_cases({
        {"LF", "A,http://a/\nB,http://b/\n", two, 0},
        {"CR", "A,http://a/\rB,http://b/\r", two, 0},
        {"CRLF", "A,http://a/\r\nB,http://b/\r\n", two, 0},
        {"no final line end", "A,http://a/\nB,http://b/", two, 0},
        {"LF CR: the empty line between is skipped", "A,http://a/\n\rB,http://b/\n\r", two, 0},
        {"blank lines", "\n\n  \t\nA,http://a/\r\n \r\n\nB,http://b/\n\n", two, 0},
        {"NUL ends a line's text", with_nuls("A,http://a/\0junk\nB,http://b/"), two, 0},
        {"NUL before the separator", with_nuls("A\0,http://a/\nB,http://b/"), {{"B", "http://b/"}}, 1},
    });
}

// A line is read sixteen bytes at a time: what ends or splits it at each
// offset around the edge of a block (15, 16, 17, 31, 32, 63, 64), lines of
// several blocks, and a last line without a terminator that ends near one.
TEST(StreamingList, BlockEdges) {
    const std::string fw = kFullWidthComma;
    const std::vector<Item> b = {{"B", "http://b/"}};
    // An http URL of exactly n bytes.
    auto url = [](size_t n) { return "http://h/" + std::string(n - 9, 'u'); };
    // n bytes of name: ASCII first, then three-byte characters that cross
    // the edge of a block.
    auto cjk_name = [](size_t n) {
        std::string s(n % 3, 'n');
        while (s.size() < n) s += "新";
        return s;
    };
    auto with_b = [&b](std::vector<Item> first) {
        first.insert(first.end(), b.begin(), b.end());
        return first;
    };
    std::vector<Case> cases;
    std::deque<std::string> whats;  // the cases' names, kept in place
    auto add = [&](std::string what, std::string text, std::vector<Item> want, int dropped) {
        cases.push_back({whats.emplace_back(std::move(what)).c_str(), std::move(text), std::move(want), dropped});
    };
    for (size_t at : {15, 16, 17, 31, 32, 63, 64}) {
        std::string k = " at " + std::to_string(at);
        std::string name(at, 'n');
        std::string u = url(at - 2);  // "A," + u ends at byte `at`
        add("comma" + k, name + ",http://h/\nB,http://b/", with_b({{name, "http://h/"}}), 0);
        add("full-width comma" + k, name + fw + "http://h/\r\nB,http://b/", with_b({{name, "http://h/"}}), 0);
        add("full-width comma across the edge" + k, name.substr(1) + fw + "http://h/",
                         {{name.substr(1), "http://h/"}}, 0);
        add("comma after characters" + k, cjk_name(at) + ",http://h/", {{cjk_name(at), "http://h/"}}, 0);
        add("blanks before the name" + k, std::string(at, ' ') + "A,http://h/", {{"A", "http://h/"}}, 0);
        add("LF" + k, "A," + u + "\nB,http://b/", with_b({{"A", u}}), 0);
        add("CR" + k, "A," + u + "\rB,http://b/\r", with_b({{"A", u}}), 0);
        add("CR LF" + k, "A," + u + "\r\nB,http://b/\r\n", with_b({{"A", u}}), 0);
        add("NUL" + k, "A," + u + std::string(1, '\0') + "x,http://x/\nB,http://b/", with_b({{"A", u}}), 0);
        add("tab inside the URL" + k, "A," + u + "\tx\n", {{"A", u + "\tx"}}, 0);
        add("trailing blanks" + k, "A," + u + " \t\v\f\nB,http://b/", with_b({{"A", u}}), 0);
        add("scheme after other text" + k, "A," + std::string(at - 2, 'x') + " HTTPS://h/",
                         {{"A", std::string(at - 2, 'x') + " HTTPS://h/"}}, 0);
        add("no separator" + k, "B,http://b/\n" + url(at) + "\n", {{"B", "http://b/"}, {url(at), url(at)}}, 0);
        add("last line without a terminator" + k, "B,http://b/\nA," + u, {{"B", "http://b/"}, {"A", u}}, 0);
        add("last line dropped" + k, "B,http://b/\nA," + std::string(at - 2, 'x'), b, 1);
    }
    const std::string long_url = url(200) + ",a" + fw + "b:c";
    add("long lines", "A," + long_url + "\n" + url(100), {{"A", long_url}, {url(100), url(100)}}, 0);
    add("CR-only line ends with blank lines", "\r\rA,http://a/\r \r\rB,http://b/",
                     {{"A", "http://a/"}, {"B", "http://b/"}}, 0);
    run_cases(cases);
}

// The warnings' lines count every line as the line rules cut them, blank
// ones and those that end in a NUL included.
TEST(StreamingList, WarningLines) {
    ASSERT_EQ(parse(with_nuls("x\r\n\rA,http://a/\n\r\n y \rB\0,http://b/\n\n\nz"), VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
    EXPECT_EQ(items(), (std::vector<Item>{{"A", "http://a/"}}));
    ASSERT_EQ(vokra_warning_count(), 4);
    const int32_t lines[] = {1, 5, 6, 9};
    for (int32_t w = 0; w < 4; ++w) EXPECT_EQ(vokra_warning_line(w), lines[w]) << w;
}

TEST(StreamingList, StreamingGroupsFromHeadings) {
    ASSERT_EQ(parse("A,http://a\r\nNews,#genre#\r\nB,http://b\r\n\r\nC,http://c\r\n Sport ,#GROUP#\r\nD,http://d\r\n"),
              VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 4);
    const char *groups[] = {nullptr, "News", "News", "Sport"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(str_or_null(vokra_item_group(i)), str_or_null(groups[i])) << i;
        // The record keeps a heading where an M3U entry keeps its exact
        // duration: neither reads as the other.
        EXPECT_EQ(vokra_item_duration_exact_ms(i), -1) << i;
        EXPECT_EQ(vokra_item_duration_ms(i), -1) << i;
    }
    // The headings are dropped with their warning, as before.
    ASSERT_EQ(vokra_warning_count(), 2);
    EXPECT_EQ(vokra_warning_line(0), 2);
    EXPECT_EQ(vokra_warning_line(1), 6);
    EXPECT_EQ(vokra_item_group(4), nullptr);

    // The next parse of the same record is an M3U list: no group, its duration.
    ASSERT_EQ(parse("#EXTM3U\n#EXTINF:2.5,T\nhttp://a\n"), VOKRA_OK);
    EXPECT_EQ(vokra_item_group(0), nullptr);
    EXPECT_EQ(vokra_item_duration_exact_ms(0), 2500);
}

// The kept schemes of the option: names of every kind of scheme byte, of
// eight bytes and longer, more names than fit in one group of four, each in
// the first line of a text and after it.
TEST(StreamingList, SchemeOption) {
    struct Row {
        const char *value;
        const char *url;
        bool kept;
    };
    const Row rows[] = {
        {"a+b.c-9", "A+B.C-9://h", true},   {"a+b.c-9", "a+b.c-8://h", false}, {"abcdefgh", "xABCDEFGH://h", true},
        {"abcdefgh", "bcdefgh://h", false}, {"abcdefghi", "ABCDEFGHI://h", true}, {"abcdefghi", "bcdefghi://h", false},
        {"HTTP", "http://h", true},         {"a,b,c,d,e", "E://h", true},       {"a,b,c,d,e", "f://h", false},
        {"a,b,c,d", "D://h", true},         {"x-1,y.2", "-1://h", false},       {"x-1,y.2", "Y.2://h", true},
    };
    vokra_parser *p = vokra_parser_new();
    ASSERT_NE(p, nullptr);
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.value) + " " + row.url);
        ASSERT_EQ(vokra_parser_set_option(p, "streaming-schemes", row.value), VOKRA_OK);
        std::string text = std::string("A,") + row.url + "\nBBBBBBBB,zzzzzzzz" + row.url + "\n";
        ASSERT_EQ(vokra_parser_parse(p, text.data(), text.size(), VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
        EXPECT_EQ(vokra_parser_item_count(p), row.kept ? 2 : 0);
    }
    vokra_parser_free(p);
}

TEST(StreamingList, EmptyAndBlankTexts) {
    for (const char *text : {"", " ", "\n", "\r\n\r\n", " \t\n\v\f\r "}) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(parse(text, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
        EXPECT_EQ(vokra_item_count(), 0);
        EXPECT_EQ(vokra_warning_count(), 0);
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
    }
    EXPECT_EQ(vokra_parse(nullptr, 0, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
    EXPECT_EQ(vokra_item_count(), 0);
    EXPECT_EQ(vokra_warning_count(), 0);
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
}

TEST(StreamingList, M3uTextAsStreamingList) {
    run_cases({
        {"header and EXTINF lines are dropped, addresses kept",
         "#EXTM3U\n#EXTINF:-1,News\nhttp://a/news\n#EXTINF:-1 tvg-id=\"s\",Sport\nhttp://a/sport\n",
         {{"http://a/news", "http://a/news"}, {"http://a/sport", "http://a/sport"}},
         3},
        {"an EXTINF line with an address after its comma is an item", "#EXTINF:-1,News http://a/",
         {{"#EXTINF:-1", "News http://a/"}}, 0},
        {"a line starting with # is an ordinary line", "#comment,http://a/", {{"#comment", "http://a/"}}, 0},
    });
}

TEST(StreamingList, Detection) {
    EXPECT_EQ(parse("CCTV-1,http://h/1\nCCTV-2,http://h/2\n"), VOKRA_OK);
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
    EXPECT_EQ(items(), (std::vector<Item>{{"CCTV-1", "http://h/1"}, {"CCTV-2", "http://h/2"}}));
}

// Many lines: the item array grows past its first capacities in line order,
// and warnings stop at 512 while the parse goes on.
TEST(StreamingList, ManyLinesAndWarningLimit) {
    std::string text;
    std::vector<Item> expected;
    for (int i = 0; i < 600; ++i) text += "heading " + std::to_string(i) + ",#genre#\n";
    for (int i = 0; i < 1000; ++i) {
        std::string n = std::to_string(i);
        text += "ch" + n + ",http://h/" + n + "\n";
        expected.emplace_back("ch" + n, "http://h/" + n);
    }
    EXPECT_EQ(parse(text, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
    EXPECT_EQ(items(), expected);
    EXPECT_EQ(warnings(), std::vector<std::string>(512, kDropped));
}

// A line that ends in a cut-off sequence never reaches the parser from a
// platform that has the fallback converters: such a line is not valid UTF-8,
// so the fallback chain converts it and the parser sees whole characters.
// (The bytes-as-they-are case is covered in tests/streaming_raw_bytes.)
TEST(StreamingList, CutOffSequenceIsConvertedFirst) {
    // E4 before LF is no GBK pair either; CP1252 reads it as U+00E4.
    EXPECT_EQ(parse("http://a/\xE4\nB\xEF\xBC", VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
    EXPECT_EQ(items(), (std::vector<Item>{{"http://a/\xC3\xA4", "http://a/\xC3\xA4"}}));
    EXPECT_EQ(warnings(), (std::vector<std::string>{"encoding: CP1252 fallback", kDropped}));
}

// ---------------------------------------------------------------------------
// The real lists of the corpus
// ---------------------------------------------------------------------------

// GBK to UTF-8 with the platform converter, for the reference below.
std::string gbk_to_utf8(const std::string &in) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out(in.size() * 4 + 16, '\0');
    char *src = const_cast<char *>(in.data());
    size_t src_left = in.size();
    char *dst = out.data();
    size_t dst_left = out.size();
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return std::string();
    out.resize(out.size() - dst_left);
    return out;
}

bool is_gbk_file(const std::string &path) { return path.find(".gbk.") != std::string::npos; }

// The file's text as UTF-8: GBK converted, a UTF-8 mark dropped.
std::string utf8_text(const std::string &path) {
    std::string bytes = vokra_test::read_file(path);
    if (is_gbk_file(path)) return gbk_to_utf8(bytes);
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    return bytes;
}

// A plain reading of a list, written separately from the library: lines at
// LF, CR or CR LF; each trimmed; split at whichever comma comes first; kept
// when the lower-cased URL holds one of the three markers.
struct Reference {
    std::vector<Item> items;
    int dropped = 0;
};

bool ref_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string ref_trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && ref_blank(s[b])) ++b;
    while (e > b && ref_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> ref_lines(const std::string &text) {
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

Reference reference(const std::string &text) {
    Reference ref;
    for (const std::string &raw : ref_lines(text)) {
        std::string line = ref_trim(raw);
        if (line.empty()) continue;
        size_t ascii = line.find(',');
        size_t wide = line.find(kFullWidthComma);
        std::string name = line, url = line;
        if (ascii != std::string::npos || wide != std::string::npos) {
            bool use_ascii = wide == std::string::npos || (ascii != std::string::npos && ascii < wide);
            size_t at = use_ascii ? ascii : wide;
            name = ref_trim(line.substr(0, at));
            url = ref_trim(line.substr(at + (use_ascii ? 1 : 3)));
        }
        std::string lower = url;
        for (char &c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (lower.find("http://") == std::string::npos && lower.find("https://") == std::string::npos &&
            lower.find("rtsp://") == std::string::npos) {
            ++ref.dropped;
            continue;
        }
        ref.items.emplace_back(name.empty() ? url : name, url);
    }
    return ref;
}

std::vector<std::string> expected_warnings(const std::string &first, int dropped) {
    std::vector<std::string> out;
    if (!first.empty()) out.push_back(first);
    while (dropped-- > 0 && out.size() < 512) out.push_back(kDropped);
    return out;
}

TEST(StreamingCorpus, EveryListMatchesThePlainReading) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    std::vector<std::string> files = vokra_test::corpus_files("streaming");
    ASSERT_FALSE(files.empty());
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        std::string text = utf8_text(path);
        ASSERT_FALSE(text.empty());
        Reference ref = reference(text);
        std::string bytes = vokra_test::read_file(path);
        ASSERT_EQ(parse(bytes, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
        EXPECT_EQ(items(), ref.items);
        EXPECT_EQ(warnings(), expected_warnings(is_gbk_file(path) ? kGbkFallback : "", ref.dropped));
        expect_plain_fields();
        for (const Item &item : items()) {
            EXPECT_FALSE(item.first.empty() || ref_blank(item.first.front()) || ref_blank(item.first.back()));
            EXPECT_FALSE(item.second.empty() || ref_blank(item.second.front()) || ref_blank(item.second.back()));
        }
    }
}

// A GBK list read without an encoding name gives the items of the same list
// read as "gbk" and of the list converted to UTF-8 beforehand.
TEST(StreamingCorpus, GbkFallbackGivesTheConvertedItems) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    int seen = 0;
    for (const std::string &path : vokra_test::corpus_files("streaming")) {
        if (!is_gbk_file(path)) continue;
        SCOPED_TRACE(path);
        ++seen;
        std::string bytes = vokra_test::read_file(path);
        std::string utf8 = gbk_to_utf8(bytes);
        ASSERT_FALSE(utf8.empty());

        ASSERT_EQ(parse(utf8, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
        std::vector<Item> converted = items();
        std::vector<std::string> converted_warnings = warnings();
        ASSERT_FALSE(converted.empty());

        ASSERT_EQ(parse(bytes, VOKRA_FORMAT_STREAMING_LIST, "gbk"), VOKRA_OK);
        EXPECT_EQ(items(), converted);
        EXPECT_EQ(warnings(), converted_warnings);

        ASSERT_EQ(parse(bytes, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
        EXPECT_EQ(items(), converted);
        std::vector<std::string> expected = {kGbkFallback};
        expected.insert(expected.end(), converted_warnings.begin(), converted_warnings.end());
        if (expected.size() > 512) expected.resize(512);
        EXPECT_EQ(warnings(), expected);
    }
    EXPECT_EQ(seen, 2);
}

std::string corpus_path(const std::string &name) { return vokra_test::corpus_dir() + "/streaming/" + name; }

// The locations of the items with this title, in order.
std::vector<std::string> locations_of(const std::string &title) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < vokra_item_count(); ++i)
        if (str_or_null(vokra_item_title(i)) == title) out.push_back(str_or_null(vokra_item_location(i)));
    return out;
}

// Entries a reader of each file would point at, read through the file entry
// with format detection.
TEST(StreamingCorpus, SpotChecks) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    struct Spot {
        const char *file;
        const char *title;
        const char *location;
    };
    const Spot spots[] = {
        // Full-width separator, and full-width commas inside names before
        // the ASCII one (the line splits at the name's comma).
        {"HITVHDU-ZB__zouzhuzb.txt", "星卫电影台",
         "http://pull-l3-cny.douyincdn.com/live/80d54eadb8f343a8b837c22e336155d1.m3u8"},
        {"HITVHDU-ZB__zouzhuzb.txt", "【海绵宝宝】24H在线连播",
         "一起看更精彩,http://zzy789.xyz/bili.php?id=6264785"},
        {"HITVHDU-ZB__zouzhuzb.txt", "FOX NEWS", "http://line.premiumpowers.net:80/Manuel/1234567/941685"},
        // A four-byte emoji in the name.
        {"HITVHDU-ZB__简单直播（新的）.txt", "🆘紧急通知",
         "http://52bsj.vip:81/api/v3/file/get/138466/"
         "%E5%BF%ABTV%E6%9B%B4%E6%96%B0%E5%85%AC%E5%91%8A.mp4?sign=nh5_1LRRBNY91-4Tv_zrmO8dfR2UkCqupvWodHMNp4k%3D%3A0"},
        // Text before the https:// marker stays in the location.
        {"88168-IPTV__webview.txt", "CCTV10", "webview://https://yangshipin.cn/tv/home?pid=600001805"},
        // Alternatives joined with '#' stay one location.
        {"Joyist2021-ChinaTelecomIPTV__tv.txt", "CCTV-2",
         "http://39.134.115.221:8080/PLTV/88888910/224/3221225619/index.m3u8#"
         "http://39.134.115.221:8080/PLTV/88888910/224/3221225643/index.m3u8"},
        // An entry broken over two lines: the ",URL" line is titled by its URL.
        {"kistonw-iptv__直播.txt", "http://111.12.102.68:6610/PLTV/77777777/224/3221225674/index.m3u8",
         "http://111.12.102.68:6610/PLTV/77777777/224/3221225674/index.m3u8"},
        // GBK, with a third field.
        {"guangdongitv__电信超级直播.gbk.txt", "珠江超清",
         "rtsp://183.59.144.18/PLTV/88888905/224/3221229854/10000100000000060000000009467088_0.smil,tvming-GDZhuJiang"},
        // `,#group#` headings.
        {"ssili126-tv__zbchannel.txt", "天津卫视", "http://180.213.170.24:8188/rtp/239.5.1.1:5000"},
    };
    for (const Spot &s : spots) {
        SCOPED_TRACE(std::string(s.file) + ": " + s.title);
        ASSERT_EQ(vokra_parse_file(corpus_path(s.file).c_str()), VOKRA_OK);
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
        std::vector<std::string> found = locations_of(s.title);
        EXPECT_NE(std::find(found.begin(), found.end(), s.location), found.end()) << testing::PrintToString(found);
    }
}

TEST(StreamingCorpus, ListsWithoutAcceptedAddresses) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    struct Row {
        const char *file;
        size_t warnings;
    };
    // rtp:// behind full-width commas (85 lines); mitv:// (783 lines, so the
    // warnings stop at 512); headings only (3 lines).
    const Row rows[] = {
        {"YueChan-Live__CUTV.txt", 85}, {"HITVHDU-ZB__晴天霹雳.txt", 512}, {"ssili126-tv__itvlist.txt", 3}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.file);
        std::string bytes = vokra_test::read_file(corpus_path(r.file));
        ASSERT_EQ(parse(bytes, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
        EXPECT_EQ(vokra_item_count(), 0);
        EXPECT_EQ(warnings(), std::vector<std::string>(r.warnings, kDropped));
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
    }
}

// The full-width separators of CUTV.txt split every line: with its rtp://
// addresses turned into http:// ones, each line becomes an item named by the
// text before the full-width comma, its trailing blanks trimmed away.
TEST(StreamingCorpus, FullWidthSeparatorsOfCutv) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    std::string text = vokra_test::read_file(corpus_path("YueChan-Live__CUTV.txt"));
    size_t replaced = 0;
    for (size_t at = text.find("rtp://"); at != std::string::npos; at = text.find("rtp://", at)) {
        text.replace(at, 6, "http://");
        ++replaced;
    }
    ASSERT_EQ(replaced, 85u);
    ASSERT_EQ(parse(text, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
    EXPECT_EQ(vokra_warning_count(), 0);
    ASSERT_EQ(vokra_item_count(), 85);
    EXPECT_STREQ(vokra_item_title(0), "CCTV-01");
    EXPECT_STREQ(vokra_item_location(0), "http://239.3.1.129:8008");
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        std::string title = vokra_item_title(i);
        std::string location = vokra_item_location(i);
        EXPECT_EQ(title.find(kFullWidthComma), std::string::npos) << title;
        EXPECT_EQ(location.rfind("http://", 0), 0u) << location;
        EXPECT_NE(location.back(), ' ') << location;
    }
}

}  // namespace
