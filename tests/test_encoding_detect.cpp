// The encoding name "auto": detection on request, through every parse entry
// point. Fixtures of each encoding family (tests/data/encodings, made by
// make.sh there), the routes that must not change (byte-order marks, valid
// UTF-8), the fallbacks to the fixed chain, the legacy-encoded corpus files,
// and a generated check: real titles of the corpus's UTF-8 files converted to
// legacy encodings and read back.
//
// Built without the detector (VOKRA_DETECT_ENCODING=OFF), the same cases
// expect the chain with the "not built in" warning first.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.h"
#include "text_codec.h"

namespace {

using vokra_test::letter_cases;
using vokra_test::snapshot;

constexpr bool kBuiltIn = VOKRA_TEST_DETECT_ENCODING != 0;
const std::string kNotBuiltIn = "encoding: detection not built in";
const std::string kCp1252Fallback = "encoding: CP1252 fallback";
const std::string kGbkFallback = "encoding: GBK fallback";

// What a parse made of the text: every item's location and title and the
// sheet's title and performer, one per line; and the warnings of the decoder.
struct Read {
    int32_t status = 0;
    std::string texts;
    std::vector<std::string> encoding_warnings;
};

Read read_result() {
    Read r;
    for (int32_t i = 0; i < vokra_item_count(); ++i)
        r.texts += vokra_test::str_or_null(vokra_item_location(i)) + "|" +
                   vokra_test::str_or_null(vokra_item_title(i)) + "\n";
    for (const char *key : {"TITLE", "PERFORMER"}) {
        const char *v = vokra_cue_meta(key);
        if (v != nullptr) r.texts += std::string(key) + "=" + v + "\n";
    }
    for (const std::string &w : vokra_test::warnings())
        if (w.rfind("encoding: ", 0) == 0) r.encoding_warnings.push_back(w);
    return r;
}

Read read_bytes(const std::string &bytes, const char *encoding, int32_t format = VOKRA_FORMAT_AUTO) {
    Read r;
    int32_t status = vokra_parse_enc(bytes.data(), bytes.size(), format, encoding);
    r = read_result();
    r.status = status;
    return r;
}

// `bytes` converted between two encodings with the platform converter;
// false when it cannot.
bool convert(const char *from, const char *to, const std::string &bytes, std::string *out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string buffer(bytes.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(bytes.data());
    size_t in_left = bytes.size();
    char *o = buffer.data();
    size_t out_left = buffer.size();
    size_t rc = iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return false;
    buffer.resize(buffer.size() - out_left);
    *out = buffer;
    return true;
}

// The encoding warnings "auto" gives where the detector answers `detected`
// (empty: it has no answer, and the chain's `chain` warning follows).
std::vector<std::string> auto_warnings(const std::string &detected, const std::string &chain) {
    if (!kBuiltIn) return {kNotBuiltIn, chain};
    if (detected.empty()) return {chain};
    return {"encoding: detected " + detected};
}

// ---------------------------------------------------------------------------
// Fixtures: one per encoding family, through every entry point
// ---------------------------------------------------------------------------

struct FixtureRow {
    const char *file;
    const char *made_in;   // the encoding make.sh wrote it in
    // The name "auto" reads it with; "A|B" where either reads it the same
    // and the detector's choice between them rests on nearly equal scores
    // (it differs between 32- and 64-bit x86).
    const char *detected;
};

// The "detected" warning of `got` when its name is one of `names` ("A|B"),
// else the first of them: what to compare with.
std::string detected_of(const Read &got, const std::string &names) {
    std::string first = names.substr(0, names.find('|'));
    if (got.encoding_warnings.size() != 1) return first;
    const std::string prefix = "encoding: detected ";
    std::string name = got.encoding_warnings[0].substr(std::min(prefix.size(), got.encoding_warnings[0].size()));
    return ("|" + names + "|").find("|" + name + "|") != std::string::npos ? name : first;
}

constexpr FixtureRow kFixtures[] = {
    {"gbk.m3u", "GBK", "GBK"},
    {"big5.m3u", "BIG5", "BIG5"},
    {"cp932.cue", "CP932", "CP932"},
    {"euckr.m3u", "EUC-KR", "CP949"},
    {"cp1251.cue", "CP1251", "CP1251"},
    {"koi8r.cue", "KOI8-R", "KOI8-R"},
    {"cp1252.m3u", "CP1252", "CP1252"},
    {"latin1.m3u", "ISO-8859-1", "CP1252"},
    {"cp1253.m3u", "CP1253", "ISO-8859-7|CP1253"},
};

// The four entry points that take a name, each given "auto" in another case.
enum class Entry { kBytes, kFile, kParserBytes, kParserFile };

Read read_through(Entry entry, const std::string &path, const std::string &bytes, const char *name) {
    if (entry == Entry::kBytes || entry == Entry::kFile) {
        int32_t status = entry == Entry::kBytes
                             ? vokra_parse_enc(bytes.data(), bytes.size(), VOKRA_FORMAT_AUTO, name)
                             : vokra_parse_file_enc(path.c_str(), name);
        Read r = read_result();
        r.status = status;
        return r;
    }
    vokra_parser *p = vokra_parser_new();
    Read r;
    r.status = entry == Entry::kParserBytes
                   ? vokra_parser_parse_enc(p, bytes.data(), bytes.size(), VOKRA_FORMAT_AUTO, name)
                   : vokra_parser_parse_file_enc(p, path.c_str(), name);
    for (int32_t i = 0; i < vokra_parser_item_count(p); ++i)
        r.texts += vokra_test::str_or_null(vokra_parser_item_location(p, i)) + "|" +
                   vokra_test::str_or_null(vokra_parser_item_title(p, i)) + "\n";
    for (const char *key : {"TITLE", "PERFORMER"}) {
        const char *v = vokra_parser_cue_meta(p, key);
        if (v != nullptr) r.texts += std::string(key) + "=" + v + "\n";
    }
    for (int32_t i = 0; i < vokra_parser_warning_count(p); ++i) {
        std::string w = vokra_test::str_or_null(vokra_parser_warning(p, i));
        if (w.rfind("encoding: ", 0) == 0) r.encoding_warnings.push_back(w);
    }
    vokra_parser_free(p);
    return r;
}

TEST(EncodingAuto, EachFamilyThroughEveryEntryPoint) {
    VOKRA_SKIP_WITHOUT_ICONV();  // most families are read by the platform converter
    std::vector<std::string> names = letter_cases("auto");
    const Entry entries[] = {Entry::kBytes, Entry::kFile, Entry::kParserBytes, Entry::kParserFile};
    for (const FixtureRow &row : kFixtures) {
        std::string path = vokra_test::data_path(std::string("encodings/") + row.file);
        std::string bytes = vokra_test::read_file(path);
        ASSERT_FALSE(bytes.empty()) << path;
        std::string utf8;
        ASSERT_TRUE(convert(row.made_in, "UTF-8", bytes, &utf8)) << row.file;
        Read truth = read_bytes(utf8, nullptr);
        Read chain = read_bytes(bytes, nullptr);
        ASSERT_EQ(chain.encoding_warnings.size(), 1u);
        for (size_t e = 0; e < std::size(entries); ++e) {
            const char *name = names[e % names.size()].c_str();
            SCOPED_TRACE(std::string(row.file) + " / " + name + " / entry " + std::to_string(e));
            Read got = read_through(entries[e], path, bytes, name);
            EXPECT_EQ(got.status, VOKRA_OK);
            EXPECT_EQ(got.encoding_warnings, auto_warnings(detected_of(got, row.detected), chain.encoding_warnings[0]));
            if (kBuiltIn) {
                EXPECT_EQ(got.texts, truth.texts);
            }
        }
    }
}

// Byte-order marks and valid UTF-8 take the routes they take without a
// name: the whole result is the same, warnings included.
TEST(EncodingAuto, MarksAndUtf8AreUnchanged) {
    const std::string body = "#EXTM3U\n#EXTINF:-1,Caf\xC3\xA9 \xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE\n/a\n";
    const std::string texts[] = {
        "",
        "#EXTM3U\n#EXTINF:-1,plain\n/a\n",
        body,
        "\xEF\xBB\xBF" + body,
        vokra_test::to_utf16(body, false),
        vokra_test::to_utf16(body, true),
        "\xFF\xFE" + std::string("\x80", 1),  // a mark with an odd tail: the UTF-16 failure
    };
    for (const std::string &text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        std::string plain = snapshot(vokra_parse_enc(text.data(), text.size(), VOKRA_FORMAT_AUTO, nullptr));
        EXPECT_EQ(snapshot(vokra_parse_enc(text.data(), text.size(), VOKRA_FORMAT_AUTO, "auto")), plain);
    }
}

// Where detection gives no usable answer, the chain runs as for unnamed
// text, with its own warning.
TEST(EncodingAuto, FallsBackToTheChain) {
    // 64 KiB of GBK lines, then a byte no GBK or GB18030 text holds: the
    // detector, reading the start, answers GBK, which does not convert.
    std::string gbk_line = "#EXTINF:-1,\xD6\xD0\xD1\xEB\xB5\xE7\xCA\xD3\xCC\xA8\n/a\n";
    std::string long_gbk = "#EXTM3U\n";
    while (long_gbk.size() < 70000) long_gbk += gbk_line;
    long_gbk += "#EXTINF:-1,\xFF\n/b\n";
    struct Row {
        const char *what;
        std::string bytes;
        std::string chain_warning;
    };
    const Row rows[] = {
        // Three Latin-1 letters: no group of the detector is confident.
        {"no answer", "#EXTM3U\n#EXTINF:-1,\xE6\xF8\xE5\n/x\n", kCp1252Fallback},
        // A single-byte Cyrillic reading on four letters is too little to go on.
        {"too little evidence", "#EXTM3U\n#EXTINF:-1,\xCA\xE8\xED\xEE\n/x\n", kGbkFallback},
        {"answer does not convert", long_gbk, kCp1252Fallback},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Read plain = read_bytes(row.bytes, nullptr);
        Read got = read_bytes(row.bytes, "auto");
        EXPECT_EQ(got.status, VOKRA_OK);
        EXPECT_EQ(got.texts, plain.texts);
        EXPECT_EQ(plain.encoding_warnings, std::vector<std::string>{row.chain_warning});
        EXPECT_EQ(got.encoding_warnings, auto_warnings("", row.chain_warning));
    }
}

// ---------------------------------------------------------------------------
// The corpus: every legacy-encoded file (tests/data/encodings/corpus.tsv)
// ---------------------------------------------------------------------------

struct CorpusFile {
    std::string path;       // inside the corpus
    std::string converter;  // its known encoding
};

std::vector<CorpusFile> corpus_table() {
    std::vector<CorpusFile> rows;
    std::ifstream in(vokra_test::data_path("encodings/corpus.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        rows.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return rows;
}

// "auto" reads every file right, so never worse than the chain; and the
// chain is still what an unnamed parse does.
TEST(EncodingAuto, CorpusLegacyFilesReadRight) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    VOKRA_SKIP_WITHOUT_ICONV();  // most families are read by the platform converter
    if (!kBuiltIn) GTEST_SKIP() << "built without the detector";
    std::vector<CorpusFile> table = corpus_table();
    ASSERT_EQ(table.size(), 15u);
    int chain_right = 0;
    for (const CorpusFile &f : table) {
        SCOPED_TRACE(f.path);
        std::string bytes = vokra_test::read_file(vokra_test::corpus_dir() + "/" + f.path);
        ASSERT_FALSE(bytes.empty());
        // Each as the format its folder names; an M3U file without the
        // header gets one (ASCII before the first byte above 0x7F changes
        // neither the detection nor the chain).
        std::string folder = f.path.substr(0, f.path.find('/'));
        int32_t format = folder == "cue" ? VOKRA_FORMAT_CUE
                         : folder == "m3u" ? VOKRA_FORMAT_M3U
                                           : VOKRA_FORMAT_STREAMING_LIST;
        if (format == VOKRA_FORMAT_M3U && bytes.rfind("#EXTM3U", 0) != 0) bytes = "#EXTM3U\n" + bytes;
        std::string utf8;
        ASSERT_TRUE(convert(f.converter.c_str(), "UTF-8", bytes, &utf8));
        Read truth = read_bytes(utf8, nullptr, format);
        Read chain = read_bytes(bytes, nullptr, format);
        Read got = read_bytes(bytes, "auto", format);
        EXPECT_EQ(got.status, VOKRA_OK);
        EXPECT_FALSE(truth.texts.empty());
        EXPECT_EQ(got.texts, truth.texts);
        ASSERT_EQ(got.encoding_warnings.size(), 1u);
        if (got.encoding_warnings[0].rfind("encoding: detected ", 0) != 0) {
            EXPECT_EQ(got.encoding_warnings, chain.encoding_warnings);  // no answer: the chain
        }
        chain_right += chain.texts == truth.texts ? 1 : 0;
    }
    // The chain misreads the CP1252, CP932 and both CP1251 sheets.
    EXPECT_EQ(chain_right, 11);
}

// ---------------------------------------------------------------------------
// Generated: the corpus's own UTF-8 titles in legacy encodings
// ---------------------------------------------------------------------------

enum class Script { kCyrillic, kJapanese, kChinese, kWestern, kNone };

// The script of a title, by its code points: kana makes it Japanese, Han
// alone Chinese, Cyrillic letters Cyrillic, and Latin-1 letters with nothing
// beyond U+00FF Western.
Script script_of(const std::string &utf8) {
    bool kana = false, han = false, cyrillic = false, latin = false, other = false;
    for (uint32_t cp : vokra_test::code_points(utf8)) {
        if (cp < 0x80) continue;
        if (cp >= 0x3040 && cp <= 0x30FF) kana = true;
        else if (cp >= 0x4E00 && cp <= 0x9FFF) han = true;
        else if (cp >= 0x0400 && cp <= 0x04FF) cyrillic = true;
        else if (cp >= 0xC0 && cp <= 0xFF) latin = true;
        else other = true;
    }
    if (kana) return Script::kJapanese;
    if (han) return Script::kChinese;
    if (other) return Script::kNone;
    if (cyrillic) return Script::kCyrillic;
    if (latin) return Script::kWestern;
    return Script::kNone;
}

// The distinct titles of the corpus's valid UTF-8 files, per script.
std::map<Script, std::vector<std::string>> corpus_titles() {
    std::map<Script, std::vector<std::string>> by_script;
    std::map<std::string, bool> seen;
    for (const char *folder : {"m3u", "streaming", "cue"}) {
        for (const std::string &path : vokra_test::corpus_files(folder)) {
            std::string bytes = vokra_test::read_file(path);
            if (vokra_parse_enc(bytes.data(), bytes.size(), VOKRA_FORMAT_AUTO, "utf-8") != VOKRA_OK) continue;
            for (int32_t i = 0; i < vokra_item_count(); ++i) {
                const char *t = vokra_item_title(i);
                if (t == nullptr || seen[t]) continue;
                seen[t] = true;
                Script s = script_of(t);
                if (s != Script::kNone) by_script[s].push_back(t);
            }
        }
    }
    return by_script;
}

struct GeneratedRow {
    Script script;
    const char *converter;
    double floor;  // the share read right, measured (docs/encoding-detection.md)
};

constexpr GeneratedRow kGenerated[] = {
    {Script::kCyrillic, "CP1251", 0.90},  {Script::kCyrillic, "KOI8-R", 0.90},
    {Script::kJapanese, "CP932", 0.90},   {Script::kJapanese, "EUC-JP", 0.95},
    {Script::kChinese, "GBK", 0.95},      {Script::kChinese, "BIG5", 0.55},
    {Script::kWestern, "CP1252", 0.95},   {Script::kWestern, "ISO-8859-1", 0.95},
};

constexpr size_t kTitlesPerList = 8;

// Lists of kTitlesPerList titles of one script (consecutive corpus titles,
// as in a real list) in the encoding, read back with "auto": the share of
// lists whose every title comes back as it was. Lists with a title the
// encoding cannot hold are left out. The shares go to stdout.
TEST(EncodingAuto, GeneratedListsReadBack) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    VOKRA_SKIP_WITHOUT_ICONV();  // most families are read by the platform converter
    if (!kBuiltIn) GTEST_SKIP() << "built without the detector";
    std::map<Script, std::vector<std::string>> titles = corpus_titles();
    for (const GeneratedRow &row : kGenerated) {
        const std::vector<std::string> &pool = titles[row.script];
        int lists = 0, right = 0;
        for (size_t first = 0; first + kTitlesPerList <= pool.size(); first += kTitlesPerList) {
            std::string utf8 = "#EXTM3U\n";
            for (size_t k = first; k < first + kTitlesPerList; ++k)
                utf8 += "#EXTINF:-1," + pool[k] + "\nhttp://example.com/" + std::to_string(k) + "\n";
            std::string legacy;
            if (!convert("UTF-8", row.converter, utf8, &legacy)) continue;
            ++lists;
            right += read_bytes(legacy, "auto").texts == read_bytes(utf8, nullptr).texts ? 1 : 0;
        }
        double share = lists == 0 ? 0.0 : static_cast<double>(right) / lists;
        std::printf("generated %-10s %3d/%3d lists right (%.2f)\n", row.converter, right, lists, share);
        EXPECT_GT(lists, 0) << row.converter;
        EXPECT_GE(share, row.floor) << row.converter;
    }
}

}  // namespace
