// The UTF-8 to UTF-16 converter of the Java binding, case by case. Built in
// every build, so the sanitizer stage runs it under ASan and UBSan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "utf16.h"

namespace {

// Checks the converter and its two ASCII helpers against expected results. The conversion tests go
// through convert, which hands utf8_to_utf16 a buffer of one code unit per input byte and returns
// just the units written. One test walks the table of named cases, one compares ascii_prefix with
// copy_ascii on the same inputs, and one tries all 65,536 byte pairs.
std::u16string convert(const std::string &bytes) {
    // Exactly the room the converter is promised, so an overrun shows.
    std::vector<char16_t> out(bytes.size());
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t n = vokra::java::utf8_to_utf16(in, bytes.size(), out.data());
    EXPECT_LE(n, bytes.size());
    return std::u16string(out.data(), n);
}

struct Case {
    const char *name;
    std::string bytes;
    std::u16string expected;
};

// Some literals are split, as in "a\x80" "b", because a hex escape swallows every hex digit after
// it. For the emoji, F0 9F 8E B5 decodes to 0x1F3B5; less 0x10000 that is 0xF3B5, which gives the
// units D83C and DFB5. In E0 80 AF the 80 lies below the A0 that E0 requires, so each byte is
// replaced on its own.
const Case kCases[] = {
    {"empty", "", u""},
    {"ascii", "abc 123", u"abc 123"},
    {"latin", "Caf\xC3\xA9", u"Caf\u00E9"},
    {"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
    {"cjk", "\xE4\xB8\xAD\xE6\x96\x87", u"\u4E2D\u6587"},
    {"emoji as a surrogate pair", "\xF0\x9F\x8E\xB5!", u"\U0001F3B5!"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"edges of each length", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80",
     u"\u007F\u0080\u07FF\u0800\uFFFF\U00010000"},
    {"lone continuation", "a\x80" "b", u"a\uFFFDb"},
    {"two continuations, two replacements", "\x80\xBF", u"\uFFFD\uFFFD"},
    {"C0 and C1 leads are overlong", "\xC0\xAF\xC1\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"F5 to FF are never leads", "\xF5\xF8\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"truncated three-byte sequence is one subpart", "\xE4\xB8" "x", u"\uFFFDx"},
    {"truncated four-byte sequence is one subpart", "\xF0\x9F\x8E" "x", u"\uFFFDx"},
    {"truncated at the end", "ok\xF0\x9F", u"ok\uFFFD"},
    {"lead cut by another lead", "\xE4\xE4\xB8\xAD", u"\uFFFD\u4E2D"},
    {"raw CP1252 bytes", "caf\xE9 \x93quoted\x94", u"caf\uFFFD \uFFFDquoted\uFFFD"},
    {"long ASCII runs around other characters", "0123456789abcdef\xC3\xA9" "0123456789\xF0\x9F\x8E\xB5z",
     u"0123456789abcdef\u00E90123456789\U0001F3B5z"},
    {"invalid byte after a long ASCII run", "0123456789\xFF", u"0123456789\uFFFD"},
    {"NUL is data", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
};

TEST(JavaUtf16, Cases) {
    for (const Case &c : kCases) EXPECT_EQ(convert(c.bytes), c.expected) << c.name;
}

TEST(JavaUtf16, AsciiRuns) {
    // The lengths straddle the eight-byte step: "0123456789ab\xFF" takes one whole word and then
    // four single bytes, giving 12.
    const struct {
        std::string bytes;
        size_t prefix;
    } cases[] = {
        {"", 0}, {"abc", 3}, {"exactly8", 8}, {"sixteen bytes...", 16},
        {"0123456\x80", 7}, {"01234567\xC3\xA9", 8}, {"0123456789ab\xFF", 12}, {"\xE4\xB8\xAD", 0},
    };
    for (const auto &c : cases) {
        const auto *in = reinterpret_cast<const unsigned char *>(c.bytes.data());
        EXPECT_EQ(vokra::java::ascii_prefix(in, c.bytes.size()), c.prefix) << c.bytes;
        std::vector<unsigned char> copy(c.bytes.size());
        // An empty text counts as ASCII, since 0 equals 0.
        EXPECT_EQ(vokra::java::copy_ascii(in, c.bytes.size(), copy.data()), c.prefix == c.bytes.size()) << c.bytes;
        // The copy must be complete even when the answer is false.
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), in)) << c.bytes;
    }
}

// Every two-byte input: the converter never writes past its promised room
// and every output unit is either well formed or a replacement.
TEST(JavaUtf16, EveryBytePairStaysInBounds) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // Braces make a string of these two bytes; parentheses would mean a count and a fill
            // character.
            std::string bytes{static_cast<char>(a), static_cast<char>(b)};
            std::u16string out = convert(bytes);
            ASSERT_FALSE(out.empty());
            // Two bytes encode at most U+07FF, so no surrogate pair can be due here.
            for (char16_t u : out) ASSERT_FALSE(u >= 0xD800 && u <= 0xDFFF) << a << ' ' << b;
        }
}

}  // namespace
