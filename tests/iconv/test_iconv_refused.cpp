// The fallback chain on a converter that refuses GBK, CP1252 and ISO-8859-1:
// text that is not valid UTF-8 is then copied as it is. The calls into the
// converter are logged, so the order of the attempts, the single conversion
// call and the release of every descriptor can be checked too.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "test_util.h"
#include "text_codec.h"

namespace {

bool g_refuse = true;               // refuse the three fallback encodings
std::vector<std::string> g_opened;  // from-codes asked for, in order
std::set<iconv_t> g_live;           // descriptors not yet closed
int g_calls = 0;                    // iconv calls
int g_flushes = 0;                  // iconv calls without input

bool refused(const char *from) {
    return g_refuse && (std::strcmp(from, "GBK") == 0 || std::strcmp(from, "CP1252") == 0 ||
                        std::strcmp(from, "ISO-8859-1") == 0);
}

template <typename Fn>
Fn next_definition(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

iconv_t iconv_open(const char *to, const char *from) {
    using Fn = iconv_t (*)(const char *, const char *);
    static Fn real = next_definition<Fn>("iconv_open");
    g_opened.emplace_back(from);
    if (refused(from)) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    iconv_t cd = real(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) g_live.insert(cd);
    return cd;
}

size_t iconv(iconv_t cd, char **in, size_t *in_left, char **out, size_t *out_left) {
    using Fn = size_t (*)(iconv_t, char **, size_t *, char **, size_t *);
    static Fn real = next_definition<Fn>("iconv");
    ++g_calls;
    if (in == nullptr || *in == nullptr) ++g_flushes;
    return real(cd, in, in_left, out, out_left);
}

int iconv_close(iconv_t cd) {
    using Fn = int (*)(iconv_t);
    static Fn real = next_definition<Fn>("iconv_close");
    g_live.erase(cd);
    return real(cd);
}

}  // extern "C"

namespace {

using vokra_test::operator""_b;

const std::string kPrefix = "#EXTM3U\n#EXTINF:-1,t\n";
const std::string kCopied = "encoding: copied bytes as-is";
const std::vector<std::string> kChain = {"GBK", "CP1252", "ISO-8859-1"};

void reset_log() {
    g_opened.clear();
    g_calls = 0;
    g_flushes = 0;
}

std::vector<std::string> locations() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < vokra_item_count(); ++i) out.push_back(vokra_test::str_or_null(vokra_item_location(i)));
    return out;
}

class IconvRefused : public ::testing::Test {
protected:
    void SetUp() override {
        g_refuse = true;
        reset_log();
    }
    void TearDown() override {
        EXPECT_TRUE(g_live.empty()) << "a descriptor was not closed";
        EXPECT_EQ(g_flushes, 0);
        g_refuse = true;
    }
};

// The interposition is in force, or nothing below means anything.
TEST_F(IconvRefused, ConverterCallsReachThisProcess) {
    std::string text = kPrefix + "/a\x81";
    vokra_test::parse(text, VOKRA_FORMAT_M3U);
    EXPECT_EQ(g_opened, kChain);
}

// Not valid UTF-8, no name (or a UTF-8 name): each encoding of the chain is
// asked for once, in order, then the bytes are copied as they are.
TEST_F(IconvRefused, InvalidTextIsCopiedAsIs) {
    struct Row {
        const char *label;
        std::string text;
        const char *encoding;
        std::vector<std::string> locations;
    };
    const Row rows[] = {
        {"CP1252 byte at the end", kPrefix + "/caf\xE9", nullptr, {"/caf\xE9"}},
        {"GBK text", kPrefix + "/\xC4\xE3\xBA\xC3", nullptr, {"/\xC4\xE3\xBA\xC3"}},
        {"undefined byte", kPrefix + "/a\x81", "utf-8", {"/a\x81"}},
        {"cut-off sequence", kPrefix + "/\xE4\xB8\xAD\xE4\xB8", "UTF8", {"/\xE4\xB8\xAD\xE4\xB8"}},
        {"stray continuation", kPrefix + "/\x80\xBF", "", {"/\x80\xBF"}},
        // The mark is dropped first, so the header is found in the copy.
        {"after a UTF-8 mark", "\xEF\xBB\xBF" + kPrefix + "/\xFF", nullptr, {"/\xFF"}},
        // NUL bytes are copied and counted: the entry after one is read.
        {"NUL inside", kPrefix + "/a"_b + '\0' + "\x81\n#EXTINF:-1,u\n/c\xFE", nullptr, {"/a", "/c\xFE"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset_log();
        EXPECT_EQ(vokra_test::parse(row.text, VOKRA_FORMAT_M3U, row.encoding), VOKRA_OK) << vokra_last_error();
        EXPECT_EQ(locations(), row.locations);
        EXPECT_EQ(vokra_test::warnings(), std::vector<std::string>{kCopied});
        EXPECT_EQ(g_opened, kChain);
        EXPECT_EQ(g_calls, 0);
    }
    // With detection too; the copy is sniffed and parsed.
    const std::string url = "caf\x81,http://example.com/\xE9";
    EXPECT_EQ(vokra_test::parse(url), VOKRA_OK);
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
    EXPECT_EQ(locations(), std::vector<std::string>{"http://example.com/\xE9"});
    EXPECT_EQ(vokra_test::warnings(), std::vector<std::string>{kCopied});
}

// The copy warning is the first of the parse, before the parser's own.
TEST_F(IconvRefused, CopyWarningComesFirst) {
    EXPECT_EQ(vokra_test::parse("#EXTM3U\n#EXTVLCOPT:x\n/\xE9\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    EXPECT_EQ(vokra_test::warnings(),
              (std::vector<std::string>{kCopied, "m3u: ignored tag", "m3u: bare path accepted"}));
    EXPECT_EQ(vokra_test::parse("x\xE9", VOKRA_FORMAT_AUTO), VOKRA_ERR_FORMAT);
    EXPECT_EQ(vokra_test::warnings(), std::vector<std::string>{kCopied});
}

// vokra_detect copies too, and appends its warning to the current result.
TEST_F(IconvRefused, DetectAppendsTheCopyWarning) {
    ASSERT_EQ(vokra_test::parse("#EXTM3U\n/a\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    const std::string url = "\xE9,http://x";
    EXPECT_EQ(vokra_detect(url.data(), url.size()), VOKRA_FORMAT_STREAMING_LIST);
    EXPECT_EQ(vokra_test::warnings(), (std::vector<std::string>{"m3u: bare path accepted", kCopied}));
    EXPECT_EQ(locations(), std::vector<std::string>{"/a"});
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U);
}

// A named encoding that the platform refuses fails; no fallback follows.
TEST_F(IconvRefused, RefusedNamesFail) {
    struct Row {
        const char *name;
        const char *error;
        const char *opened;
    };
    const Row rows[] = {
        {"gbk", "iconv GBK fail", "GBK"},
        {"GB18030", "iconv GBK fail", "GBK"},
        {"windows-1252", "iconv CP1252 fail", "CP1252"},
        {"Latin1", "iconv ISO-8859-1 fail", "ISO-8859-1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        reset_log();
        EXPECT_EQ(vokra_test::parse(kPrefix + "/abc", VOKRA_FORMAT_M3U, row.name), VOKRA_ERR_DECODE);
        EXPECT_STREQ(vokra_last_error(), row.error);
        EXPECT_EQ(vokra_warning_count(), 0);
        EXPECT_EQ(g_opened, std::vector<std::string>{row.opened});
    }
}

// Valid UTF-8 never reaches the converter; UTF-16 by mark still converts,
// in one call.
TEST_F(IconvRefused, OtherRoutesAreUnaffected) {
    EXPECT_EQ(vokra_test::parse(kPrefix + "/caf\xC3\xA9", VOKRA_FORMAT_M3U), VOKRA_OK);
    EXPECT_TRUE(g_opened.empty());
    EXPECT_EQ(locations(), std::vector<std::string>{"/caf\xC3\xA9"});

    reset_log();
    EXPECT_EQ(vokra_test::parse(vokra_test::to_utf16(kPrefix + "/caf\xC3\xA9", true), VOKRA_FORMAT_AUTO), VOKRA_OK);
    EXPECT_EQ(g_opened, std::vector<std::string>{"UTF-16BE"});
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(locations(), std::vector<std::string>{"/caf\xC3\xA9"});
    EXPECT_EQ(vokra_warning_count(), 0);

    reset_log();
    EXPECT_EQ(vokra_test::parse("\xFF\xFE" "A", VOKRA_FORMAT_AUTO), VOKRA_ERR_DECODE);
    EXPECT_STREQ(vokra_last_error(), "utf16le fail");
    EXPECT_EQ(g_opened, std::vector<std::string>{"UTF-16LE"});
}

// With the converter back to normal: the chain stops at the first encoding
// that converts, makes one call per attempt and closes every descriptor,
// failed conversions included.
TEST_F(IconvRefused, ChainAttemptsWithAWorkingConverter) {
    g_refuse = false;
    struct Row {
        std::string text;
        std::vector<std::string> opened;
        std::string warning;
    };
    const Row rows[] = {
        {kPrefix + "/\xC4\xE3", {"GBK"}, "encoding: GBK fallback"},
        {kPrefix + "/caf\xE9", {"GBK", "CP1252"}, "encoding: CP1252 fallback"},
        {kPrefix + "/a\x81", {"GBK", "CP1252", "ISO-8859-1"}, "encoding: latin1 fallback"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.warning);
        reset_log();
        EXPECT_EQ(vokra_test::parse(row.text, VOKRA_FORMAT_M3U), VOKRA_OK);
        EXPECT_EQ(g_opened, row.opened);
        EXPECT_EQ(g_calls, static_cast<int>(row.opened.size()));
        EXPECT_EQ(vokra_test::warnings(), std::vector<std::string>{row.warning});
        EXPECT_TRUE(g_live.empty());
    }
    // A failed named conversion and a failed UTF-16 one close theirs too.
    reset_log();
    EXPECT_EQ(vokra_test::parse(kPrefix + "/\xFF", VOKRA_FORMAT_M3U, "gbk"), VOKRA_ERR_DECODE);
    EXPECT_EQ(g_calls, 1);
    EXPECT_TRUE(g_live.empty());
    EXPECT_EQ(vokra_test::parse("\xFE\xFF\x00"_b, VOKRA_FORMAT_M3U), VOKRA_ERR_DECODE);
    EXPECT_TRUE(g_live.empty());
    // A name the platform does not know opens nothing and needs no close.
    reset_log();
    EXPECT_EQ(vokra_test::parse(kPrefix, VOKRA_FORMAT_M3U, "no-such-encoding"), VOKRA_ERR_DECODE);
    EXPECT_EQ(g_opened, std::vector<std::string>{"no-such-encoding"});
    EXPECT_EQ(g_calls, 0);
}

}  // namespace
