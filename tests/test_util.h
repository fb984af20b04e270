// Helpers shared by the test binaries.
#ifndef VOKRA_TEST_UTIL_H
#define VOKRA_TEST_UTIL_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "vokra_engine.h"
#include "support/object_face.h"

namespace vokra_test {

// The corpus of real playlists: $VOKRA_CORPUS, else the configured default.
// Empty when the folder is absent (a user's clone has none).
inline std::string corpus_dir() {
    const char *env = std::getenv("VOKRA_CORPUS");
    std::string dir = env != nullptr && env[0] != '\0' ? env : VOKRA_DEFAULT_CORPUS;
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) ? dir : std::string();
}

// The tests' own fixtures, tests/data/<name>.
inline std::string data_path(const std::string &name) { return std::string(VOKRA_TEST_DATA) + "/" + name; }

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files of one corpus folder (e.g. "m3u"), sorted; empty without a corpus.
inline std::vector<std::string> corpus_files(const std::string &folder) {
    std::vector<std::string> files;
    std::string dir = corpus_dir();
    if (dir.empty()) return files;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir + "/" + folder, ec))
        if (e.is_regular_file()) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

#define VOKRA_SKIP_WITHOUT_CORPUS()                                      \
    do {                                                                 \
        if (vokra_test::corpus_dir().empty()) GTEST_SKIP() << "no corpus"; \
    } while (0)

// For tests of encoding names only the platform converter knows: a library
// built without one (VOKRA_ICONV=OFF) fails them all.
#define VOKRA_SKIP_WITHOUT_ICONV()                                                  \
    do {                                                                            \
        if (!VOKRA_TEST_ICONV) GTEST_SKIP() << "library built without a converter"; \
    } while (0)

// Parses a std::string as the given format.
inline int32_t parse(const std::string &text, int32_t format = VOKRA_FORMAT_AUTO,
                     const char *encoding = nullptr) {
    return vokra_parse_enc(text.data(), text.size(), format, encoding);
}

// All warnings of the current result, in order (null slots as "<null>").
inline std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < vokra_warning_count(); ++i) {
        const char *w = vokra_warning(i);
        out.push_back(w != nullptr ? w : "<null>");
    }
    return out;
}

inline std::string str_or_null(const char *s) { return s != nullptr ? s : "<null>"; }

// A parser object of the test's own, freed at the end of its scope (null when
// vokra_parser_new failed): for what only objects have, such as the options.
struct ParserFree {
    void operator()(vokra_parser *p) const { vokra_parser_free(p); }
};
using ParserPtr = std::unique_ptr<vokra_parser, ParserFree>;

inline ParserPtr new_parser() { return ParserPtr(vokra_parser_new()); }

// Parses a std::string on the object `p` as the given format.
inline int32_t parse_with(vokra_parser *p, const std::string &text, int32_t format = VOKRA_FORMAT_AUTO) {
    return vokra_parser_parse(p, text.data(), text.size(), format);
}

// A CUE sheet with REM lines with and without key or value, at sheet and
// track level, PREGAP, INDEX 00 and POSTGAP, track numbers without a leading
// zero, two FILEs and a last track without INDEX: read by the CUE queries and
// by the extended JSON.
constexpr const char kGapsAndRemSheet[] =
    "REM GENRE \"Progressive Rock\"\nREM DATE 1971\nREM COMMENT\nREM\nPERFORMER \"P\"\n"
    "FILE \"one.wav\" WAVE\n"
    "  TRACK 01 AUDIO\n    REM REPLAYGAIN_TRACK_GAIN -7.20 dB\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n    INDEX 00 03:00:00\n    INDEX 01 03:02:00\n    POSTGAP 00:01:30\n"
    "FILE \"two.wav\" WAVE\n"
    "  TRACK 7 AUDIO\n    REM COMPOSER x\n    REM composer y\n    INDEX 01 00:00:00\n"
    "  TRACK 08 AUDIO\n";

}  // namespace vokra_test

#endif  // VOKRA_TEST_UTIL_H
