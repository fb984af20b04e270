// The separator scan over bytes copied as they are: cut-off sequences at the
// end of a line, stray continuation bytes, and lead bytes whose character
// takes in a comma.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

// Every converter is refused in this process, so the fallback chain ends in
// the plain copy. The library resolves the name to this definition.
extern "C" void *iconv_open(const char *, const char *) {
    errno = EINVAL;
    return reinterpret_cast<void *>(-1);
}

namespace {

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
        EXPECT_EQ(vokra_test::parse(c.text, VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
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

}  // namespace
