// The separator scan over bytes copied as they are: cut-off sequences at the
// end of a line, stray continuation bytes, and lead bytes whose character
// takes in a comma.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

// The fallback chain ends in the plain copy only when none of its decoders
// gets its output buffer. For a text of n bytes that is not valid UTF-8 the
// decode allocates n + 1 bytes for the UTF-8 test, then each step of the
// chain more than n + 1 and at most about 3 * n, then n + 1 for the copy.
// While armed, this process refuses the requests in between; everything
// else passes on to glibc's allocator.
extern "C" void *__libc_malloc(size_t size);

namespace {
size_t g_text_length = 0;  // the text being parsed
bool g_armed = false;
int g_copies = 0;  // requests of n + 1 bytes seen while armed
}  // namespace

extern "C" void *malloc(size_t size) {
    if (g_armed) {
        size_t n = g_text_length;
        if (size == n + 1) {
            g_armed = ++g_copies < 2;
        } else if (size > n + 1 && size <= 3 * n + 16) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    return __libc_malloc(size);
}

namespace {

// Parses a streaming list; when its text is not valid UTF-8 (it gets an
// encoding warning), parses it again with the decoders' buffers refused.
int32_t parse_copied(const std::string &text) {
    int32_t status = vokra_test::parse(text, VOKRA_FORMAT_STREAMING_LIST);
    if (vokra_warning_count() == 0 || std::string(vokra_warning(0)).rfind("encoding: ", 0) != 0) return status;
    vokra_clear();  // no kept buffer: every one the decode needs is asked for
    g_text_length = text.size();
    g_copies = 0;
    g_armed = true;
    status = vokra_test::parse(text, VOKRA_FORMAT_STREAMING_LIST);
    g_armed = false;
    return status;
}

constexpr const char *kCopied = "encoding: copied bytes as-is";
constexpr const char *kDropped = "streaming: dropped non-http URL";

using Item = std::pair<std::string, std::string>;  // (title, location)

std::vector<Item> items() {
    std::vector<Item> out;
    for (int32_t i = 0; i < vokra_item_count(); ++i)
        out.emplace_back(vokra_test::str_or_null(vokra_item_title(i)),
                         vokra_test::str_or_null(vokra_item_location(i)));
    return out;
}

struct Case {
    const char *what;
    std::string text;  // not valid UTF-8, so it is copied as it is
    std::vector<Item> items;
    int dropped;
};

void run_cases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse_copied(c.text), VOKRA_OK);
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
        EXPECT_EQ(items(), c.items);
        std::vector<std::string> expected = {kCopied};
        expected.insert(expected.end(), static_cast<size_t>(c.dropped), kDropped);
        EXPECT_EQ(vokra_test::warnings(), expected);
    }
}

// A lead byte whose character would run past the end of the line ends the
// scan there: the bytes left in the line belong to that character, so a comma
// among them is no separator.
TEST(StreamingRawBytes, CutOffSequenceAtTheLineEnd) {
    run_cases({
        {"lone E4 at the end of the text", "http://a/\xE4", {{"http://a/\xE4", "http://a/\xE4"}}, 0},
        {"lone E4 before LF", "http://a/\xE4\nB,http://b/",
         {{"http://a/\xE4", "http://a/\xE4"}, {"B", "http://b/"}}, 0},
        {"lone E4 before trailing blanks", "http://a/\xE4 \t\r\n", {{"http://a/\xE4", "http://a/\xE4"}}, 0},
        {"lone EF at the end of the text", "http://a/\xEF", {{"http://a/\xEF", "http://a/\xEF"}}, 0},
        {"cut-off full-width comma at the end of the text", "http://a/\xEF\xBC",
         {{"http://a/\xEF\xBC", "http://a/\xEF\xBC"}}, 0},
        {"cut-off full-width comma after a name", "News\xEF\xBC\nB,http://b/", {{"B", "http://b/"}}, 1},
        {"cut-off full-width comma before CR LF", "News\xEF\xBC\r\n", {}, 1},
        {"cut-off two-byte sequence", "http://a/\xC3", {{"http://a/\xC3", "http://a/\xC3"}}, 0},
        {"comma after a cut-off three-byte lead", "http://a/\xE4,", {{"http://a/\xE4,", "http://a/\xE4,"}}, 0},
        {"comma after a cut-off four-byte lead", "http://a/\xF0\x9F,\n", {{"http://a/\xF0\x9F,", "http://a/\xF0\x9F,"}}, 0},
        {"comma right after a four-byte lead", "http://a/\xF0,", {{"http://a/\xF0,", "http://a/\xF0,"}}, 0},
        {"a separator before the cut-off tail still splits", "A,http://a/\xE4", {{"A", "http://a/\xE4"}}, 0},
    });
}

// Inside the line the step table holds whatever follows a lead byte.
TEST(StreamingRawBytes, StepsOverInvalidBytes) {
    run_cases({
        {"a three-byte lead takes in the comma after it", "A\xE4,B,http://x/", {{"A\xE4,B", "http://x/"}}, 0},
        {"a three-byte lead takes in a blank and the comma", "X\xE4 ,http://a/",
         {{"X\xE4 ,http://a/", "X\xE4 ,http://a/"}}, 0},
        {"a two-byte lead takes in the comma", "A\xC3,http://x/", {{"A\xC3,http://x/", "A\xC3,http://x/"}}, 0},
        {"a four-byte lead takes in three bytes", "A\xF0,,,B,http://x/", {{"A\xF0,,,B", "http://x/"}}, 0},
        {"a lead takes in the first byte of a full-width comma", "A\xC3\xEF\xBC\x8Chttp://x/",
         {{"A\xC3\xEF\xBC\x8Chttp://x/", "A\xC3\xEF\xBC\x8Chttp://x/"}}, 0},
        {"stray continuation bytes step one", "\x80\xBF,http://x/", {{"\x80\xBF", "http://x/"}}, 0},
        {"F8 to FF step one", "\xF8\xFF,http://x/", {{"\xF8\xFF", "http://x/"}}, 0},
        {"a stray byte before a full-width comma", "A\x80\xEF\xBC\x8Chttp://x/", {{"A\x80", "http://x/"}}, 0},
    });
}

// A plain model of one line, written from the rules: trim; step through the
// line by the UTF-8 lead byte (1, 2, 3 or 4 bytes; 1 for 80..BF and F8..FF),
// a step reaching past the end ending the scan; stop at ',' or EF BC 8C;
// trim both sides; keep the line when the folded URL holds a marker.
bool model_blank(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

std::string model_trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && model_blank(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && model_blank(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

size_t model_step(unsigned char c) {
    if (c >= 0xC0 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF7) return 4;
    return 1;
}

// Appends the line's item to `out`, or counts it as dropped.
void model_line(const std::string &raw, std::vector<Item> &out, int &dropped) {
    std::string line = model_trim(raw);
    if (line.empty()) return;
    std::string name = line, url = line;
    for (size_t p = 0; p < line.size();) {
        size_t step = model_step(static_cast<unsigned char>(line[p]));
        if (line[p] == ',') {
            name = model_trim(line.substr(0, p));
            url = model_trim(line.substr(p + 1));
            break;
        }
        if (p + step > line.size()) break;
        if (line.compare(p, 3, "\xEF\xBC\x8C") == 0) {
            name = model_trim(line.substr(0, p));
            url = model_trim(line.substr(p + 3));
            break;
        }
        p += step;
    }
    std::string lower = url;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (lower.find("http://") == std::string::npos && lower.find("https://") == std::string::npos &&
        lower.find("rtsp://") == std::string::npos) {
        ++dropped;
        return;
    }
    out.emplace_back(name.empty() ? url : name, url);
}

// Random lines of bytes that stress the scan: whole and cut-off sequences,
// stray continuation bytes, both commas and their look-alikes, at every
// offset within the eight-byte words the scan reads.
std::string random_line(std::mt19937 &rng) {
    static const char *const pieces[] = {
        ",", "\xEF\xBC\x8C", "\xEF\xBC\x8D", "\xEF\xBD\x8C", "\xEF\xBC", "\xEF", "\xE4\xB8\xAD", "\xE4",
        "\xE4\xB8", "\xC3\xA9", "\xC3", "\xF0\x9F\x98\x80", "\xF0\x9F", "\xF0", "\x80", "\xBF", "\xF8", "\xFF",
        "a", "Z", " ", "\t", "-", "\xEE", "http://h/", "HTTPS://h/", "rtsp://h", "udp://h"};
    constexpr size_t kPieces = sizeof pieces / sizeof pieces[0];
    std::uniform_int_distribution<size_t> count(0, 24), pick(0, kPieces - 1);
    std::string line;
    for (size_t i = count(rng); i > 0; --i) line += pieces[pick(rng)];
    return line;
}

TEST(StreamingRawBytes, RandomLinesMatchThePlainModel) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> lines_per_text(1, 12), end_kind(0, 2);
    int copied = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::vector<Item> expected;
        int dropped = 0;
        for (int i = lines_per_text(rng); i > 0; --i) {
            std::string line = random_line(rng);
            model_line(line, expected, dropped);
            const char *const ends[] = {"\n", "\r\n", ""};
            text += line;
            text += i > 1 ? "\n" : ends[end_kind(rng)];  // the last line may end the text
        }
        SCOPED_TRACE(testing::PrintToString(text));
        ASSERT_EQ(parse_copied(text), VOKRA_OK);
        ASSERT_EQ(items(), expected);
        std::vector<std::string> w = vokra_test::warnings();
        int got_dropped = 0;
        for (const std::string &m : w) got_dropped += m == kDropped;
        ASSERT_EQ(got_dropped, dropped);
        // Valid UTF-8 texts are read without a copy warning.
        if (!w.empty() && w[0] == kCopied) ++copied;
    }
    EXPECT_GT(copied, 1000);  // most texts are not valid UTF-8
}

}  // namespace
