// Decoding beside a platform converter that knows only the names Android's
// does (ASCII, UTF-8, UTF-16 and UTF-32 with a byte order): the fallback
// chain, the byte-order marks and the names of the built-in decoders never
// ask it, and read every text as on glibc; every other name goes to it. The
// calls into the converter are logged, so the names asked for, the single
// conversion call and the release of every descriptor can be checked.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "android_names.h"
#include "test_util.h"
#include "text_codec.h"

namespace {

bool g_android = true;              // refuse the names Android's converter lacks
std::vector<std::string> g_opened;  // from-codes asked for, in order
std::set<iconv_t> g_live;           // descriptors not yet closed
int g_calls = 0;                    // iconv calls
int g_flushes = 0;                  // iconv calls without input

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
    if (g_android && !android_names::known(from)) {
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
constexpr bool kPlatform = VOKRA_TEST_ICONV;  // whether the library has a converter at all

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

class PlatformConverter : public ::testing::Test {
protected:
    void SetUp() override {
        g_android = true;
        reset_log();
    }
    void TearDown() override {
        EXPECT_TRUE(g_live.empty()) << "a descriptor was not closed";
        EXPECT_EQ(g_flushes, 0);
        g_android = true;
    }
};

// The interposition is in force (in a build with a converter), or nothing
// below means anything.
TEST_F(PlatformConverter, ConverterCallsReachThisProcess) {
    EXPECT_EQ(vokra_test::parse(kPrefix + "/\xA4\xA4", VOKRA_FORMAT_M3U, "euc-tw"), VOKRA_ERR_DECODE);
    EXPECT_STREQ(vokra_last_error(), "iconv euc-tw fail");
    EXPECT_EQ(g_opened, kPlatform ? std::vector<std::string>{"euc-tw"} : std::vector<std::string>{});
}

// Not valid UTF-8, no name: the chain takes each text at the same step as
// on glibc, with the same result, and never asks the converter.
TEST_F(PlatformConverter, ChainNeverAsksTheConverter) {
    struct Row {
        const char *label;
        std::string text;
        const char *encoding;
        std::string decoded;
        const char *warning;
    };
    const Row rows[] = {
        {"GBK", kPrefix + "/\xC4\xE3\xBA\xC3", nullptr, "/\xE4\xBD\xA0\xE5\xA5\xBD", "encoding: GBK fallback"},
        {"GBK, 0x80 alone", kPrefix + "/\x80", "utf-8", "/\xE2\x82\xAC", "encoding: GBK fallback"},
        {"CP1252", kPrefix + "/caf\xE9", nullptr, "/caf\xC3\xA9", "encoding: CP1252 fallback"},
        {"latin1", kPrefix + "/a\x81", "UTF8", "/a\xC2\x81", "encoding: latin1 fallback"},
        {"after a UTF-8 mark", "\xEF\xBB\xBF" + kPrefix + "/\xFF\x81", nullptr, "/\xC3\xBF\xC2\x81",
         "encoding: latin1 fallback"},
        {"NUL inside", kPrefix + "/a"_b + '\0' + "\xE9", nullptr, "/a", "encoding: CP1252 fallback"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset_log();
        EXPECT_EQ(vokra_test::parse(row.text, VOKRA_FORMAT_M3U, row.encoding), VOKRA_OK) << vokra_last_error();
        EXPECT_EQ(locations(), std::vector<std::string>{row.decoded});
        EXPECT_EQ(vokra_test::warnings(), std::vector<std::string>{row.warning});
        EXPECT_TRUE(g_opened.empty());
    }
    // Detection too.
    EXPECT_EQ(vokra_test::parse("caf\xE9,http://example.com/\xE9"), VOKRA_OK);
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_STREAMING_LIST);
    EXPECT_EQ(locations(), std::vector<std::string>{"http://example.com/\xC3\xA9"});
    EXPECT_TRUE(g_opened.empty());
}

// The names of the built-in decoders, in any letter case, and the marks.
TEST_F(PlatformConverter, BuiltInNamesAndMarksNeverAskTheConverter) {
    const std::string item = kPrefix + "/caf\xC3\xA9";
    struct Row {
        const char *encoding;
        std::string bytes;
    };
    const Row rows[] = {
        {"GBK", kPrefix + "/\xC4\xE3"},           {"cp936", kPrefix + "/\xC4\xE3"},
        {"Gb2312", kPrefix + "/\xC4\xE3"},        {"gb18030", kPrefix + "/\xC4\xE3"},
        {"cp1252", kPrefix + "/\x80"},            {"Windows-1252", kPrefix + "/\x80"},
        {"latin1", kPrefix + "/\x80"},            {"ISO-8859-1", kPrefix + "/\x80"},
        {"utf-16le", vokra_test::to_utf16(item, false, false)},
        {"UTF16BE", vokra_test::to_utf16(item, true, false)},
        // Not in the name table, but the built-in decoder's own name.
        {"utf-32le", vokra_test::to_utf32(item, false, false)},
        {"UTF-32BE", vokra_test::to_utf32(item, true, false)},
        // A mark wins over any name.
        {nullptr, vokra_test::to_utf16(item, false)},
        {"big5", vokra_test::to_utf16(item, true)},
        {nullptr, vokra_test::to_utf32(item, false)},
        {"gbk", vokra_test::to_utf32(item, true)},
    };
    const std::string expected[] = {"/\xE4\xBD\xA0", "/\xE2\x82\xAC", "/\xC2\x80", "/caf\xC3\xA9"};
    for (const Row &row : rows) {
        SCOPED_TRACE(vokra_test::str_or_null(row.encoding) + " " + testing::PrintToString(row.bytes.substr(0, 8)));
        reset_log();
        ASSERT_EQ(vokra_test::parse(row.bytes, VOKRA_FORMAT_M3U, row.encoding), VOKRA_OK) << vokra_last_error();
        ASSERT_EQ(vokra_item_count(), 1);
        EXPECT_NE(std::find(std::begin(expected), std::end(expected), vokra_item_location(0)), std::end(expected))
            << vokra_item_location(0);
        EXPECT_EQ(vokra_warning_count(), 0);
        EXPECT_TRUE(g_opened.empty());
    }
    // The detector's answers and their usual names read as with glibc.
    struct Other {
        const char *encoding;
        std::string bytes;
        std::string decoded;  // what glibc makes of them
    };
    const Other others[] = {
        {"big5", "\xC4\xE3", "\xE6\x96\x95"},
        {"Windows-1251", "\xCA\xE8\xED\xEE", "\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE"},
        {"KOI8-R", "\xEB\xC9", "\xD0\x9A\xD0\xB8"},
        {"cp932", "\x82\xA0", "\xE3\x81\x82"},
        {"Windows-31J", "\x82\xA0", "\xE3\x81\x82"},
        {"euc-jp", "\xA4\xA2", "\xE3\x81\x82"},
        {"euc-kr", "\xB0\xA1", "\xEA\xB0\x80"},
        {"CP949", "\xB0\xA1", "\xEA\xB0\x80"},
    };
    for (const Other &row : others) {
        SCOPED_TRACE(row.encoding);
        reset_log();
        ASSERT_EQ(vokra_test::parse(kPrefix + "/" + row.bytes, VOKRA_FORMAT_M3U, row.encoding), VOKRA_OK)
            << vokra_last_error();
        EXPECT_EQ(locations(), std::vector<std::string>{"/" + row.decoded});
        EXPECT_TRUE(g_opened.empty());
    }
    // Failures of the built-in names keep their messages.
    EXPECT_EQ(vokra_test::parse(kPrefix + "/\xFF", VOKRA_FORMAT_M3U, "gbk"), VOKRA_ERR_DECODE);
    EXPECT_STREQ(vokra_last_error(), "iconv GBK fail");
    EXPECT_EQ(vokra_test::parse(kPrefix + "/\x81", VOKRA_FORMAT_M3U, "cp1252"), VOKRA_ERR_DECODE);
    EXPECT_STREQ(vokra_last_error(), "iconv CP1252 fail");
    EXPECT_EQ(vokra_test::parse(kPrefix + "/\x98", VOKRA_FORMAT_M3U, "windows-1251"), VOKRA_ERR_DECODE);
    EXPECT_STREQ(vokra_last_error(), "iconv windows-1251 fail");
    EXPECT_EQ(vokra_test::parse(kPrefix + "/\xA1\x30", VOKRA_FORMAT_M3U, "big5"), VOKRA_ERR_DECODE);
    EXPECT_STREQ(vokra_last_error(), "iconv BIG5 fail");
    EXPECT_EQ(vokra_test::parse("\xFF\xFE" "A", VOKRA_FORMAT_AUTO), VOKRA_ERR_DECODE);
    EXPECT_STREQ(vokra_last_error(), "utf16le fail");
    EXPECT_TRUE(g_opened.empty());
}

// Every other name goes to the converter: one descriptor per parse, one
// call; the object keeps it open after success and failure alike, until its
// next conversion with that name or its clear, so that the module stays
// loaded. A name it refuses opens nothing.
TEST_F(PlatformConverter, OtherNamesGoToTheConverter) {
    VOKRA_SKIP_WITHOUT_ICONV();
    struct Row {
        const char *encoding;
        std::string bytes;
        int32_t status;
        const char *error;
        int calls;
        size_t kept;
    };
    const Row rows[] = {
        {"us-ascii", kPrefix + "/abc", VOKRA_OK, "", 1, 1},
        {"ASCII", kPrefix + "/\xE9", VOKRA_ERR_DECODE, "iconv ASCII fail", 1, 1},
        {"utf-32", vokra_test::to_utf32(kPrefix, false, false), VOKRA_ERR_DECODE, "iconv utf-32 fail", 0, 0},
        {"no-such-encoding", kPrefix, VOKRA_ERR_DECODE, "iconv no-such-encoding fail", 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.encoding);
        reset_log();
        EXPECT_EQ(vokra_test::parse(row.bytes, VOKRA_FORMAT_M3U, row.encoding), row.status);
        EXPECT_STREQ(vokra_last_error(), row.error);
        EXPECT_EQ(g_opened, std::vector<std::string>{row.encoding});
        EXPECT_EQ(g_calls, row.calls);
        EXPECT_EQ(g_live.size(), row.kept);
        vokra_clear();
        EXPECT_TRUE(g_live.empty()) << "a clear closes every descriptor";
    }
    // With glibc's whole converter, EUC-TW converts. Parsing again opens a
    // fresh descriptor before the kept one is closed: one stays open.
    g_android = false;
    reset_log();
    EXPECT_EQ(vokra_test::parse(kPrefix + "/\xA4\xA4", VOKRA_FORMAT_M3U, "EUC-TW"), VOKRA_OK);
    EXPECT_EQ(locations(), std::vector<std::string>{"/\xEF\xBC\x93"});
    EXPECT_EQ(g_opened, std::vector<std::string>{"EUC-TW"});
    ASSERT_EQ(g_live.size(), 1u);
    const iconv_t first = *g_live.begin();
    EXPECT_EQ(vokra_test::parse(kPrefix + "/\x81\x40", VOKRA_FORMAT_M3U, "EUC-TW"), VOKRA_ERR_DECODE);
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(g_opened, (std::vector<std::string>{"EUC-TW", "EUC-TW"}));
    ASSERT_EQ(g_live.size(), 1u);
    EXPECT_NE(*g_live.begin(), first) << "the first descriptor was used again";
    vokra_clear();
    EXPECT_TRUE(g_live.empty());
}

// An object keeps one descriptor per name, up to its slots; freeing it
// closes them all.
TEST_F(PlatformConverter, ObjectsKeepADescriptorPerNameUntilFreed) {
    VOKRA_SKIP_WITHOUT_ICONV();
    g_android = false;
    vokra_parser *p = vokra_parser_new();
    ASSERT_NE(p, nullptr);
    const std::string text = kPrefix + "/abc";
    const char *names[] = {"us-ascii", "EUC-TW", "CP437", "us-ascii", "EUC-TW", "CP437"};
    for (const char *name : names) {
        EXPECT_EQ(vokra_parser_parse_enc(p, text.data(), text.size(), VOKRA_FORMAT_M3U, name), VOKRA_OK) << name;
        ASSERT_EQ(vokra_parser_item_count(p), 1);
        EXPECT_STREQ(vokra_parser_item_location(p, 0), "/abc");
    }
    EXPECT_EQ(g_opened.size(), 6u);
    EXPECT_EQ(g_live.size(), 3u);
    // More names than slots: the least lately used is closed for the newest.
    const char *more[] = {"CP850", "CP857", "CP860", "CP861", "CP862", "CP863", "CP737", "CP775", "CP437"};
    for (int i = 0; i < 12; ++i) {
        const std::string name = more[i % 9];
        EXPECT_EQ(vokra_parser_parse_enc(p, text.data(), text.size(), VOKRA_FORMAT_M3U, name.c_str()), VOKRA_OK);
    }
    EXPECT_EQ(g_live.size(), 8u);
    vokra_parser_free(p);
    EXPECT_TRUE(g_live.empty());
}

// "auto" beside Android's converter: the detector's answers read with the
// built-in decoders, as with glibc's converter, never asking it.
TEST_F(PlatformConverter, AutoReadsLegacyTextWithoutTheConverter) {
    if (VOKRA_TEST_DETECT_ENCODING == 0) GTEST_SKIP() << "built without the detector";
    struct Row {
        const char *label;
        std::string title;    // in the legacy encoding
        std::string decoded;  // in UTF-8
        const char *detected;
    };
    const Row rows[] = {
        {"CP1251", "\xD2\xF0\xE5\xEA 01 \xCF\xE5\xF1\xED\xFF \xEE \xEB\xFE\xE1\xE2\xE8 \xC7\xE2\xB8\xE7\xE4\xED\xEE\xE5",
         "\xD0\xA2\xD1\x80\xD0\xB5\xD0\xBA 01 \xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F \xD0\xBE \xD0\xBB\xD1\x8E"
         "\xD0\xB1\xD0\xB2\xD0\xB8 \xD0\x97\xD0\xB2\xD1\x91\xD0\xB7\xD0\xB4\xD0\xBD\xD0\xBE\xD0\xB5",
         "CP1251"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        reset_log();
        std::string text = "#EXTM3U\n#EXTINF:-1," + row.title + "\n/a\n";
        ASSERT_EQ(vokra_test::parse(text, VOKRA_FORMAT_M3U, "auto"), VOKRA_OK) << vokra_last_error();
        ASSERT_EQ(vokra_item_count(), 1);
        EXPECT_STREQ(vokra_item_title(0), row.decoded.c_str());
        EXPECT_EQ(vokra_test::warnings(), std::vector<std::string>{std::string("encoding: detected ") + row.detected});
        EXPECT_TRUE(g_opened.empty());
    }
}

}  // namespace
