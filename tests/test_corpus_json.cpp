// The result JSON of every corpus file, by file and by each format code,
// compared with the FNV-1a hashes of the texts an earlier release wrote
// (tests/data/corpus_json.fnv: "PATH MODE HASH", MODE "file" or a format
// code). New capabilities must leave these results byte for byte alone.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "test_util.h"

namespace {

uint64_t fnv1a(const std::string &s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string outcome(int32_t status) { return std::to_string(status) + "|" + vokra_result_json(); }

TEST(CorpusJson, EveryFileAndFormatAsBefore) {
    VOKRA_SKIP_WITHOUT_CORPUS();
    std::ifstream table(vokra_test::data_path("corpus_json.fnv"));
    ASSERT_TRUE(table) << "missing tests/data/corpus_json.fnv";
    std::string line;
    int checked = 0;
    while (std::getline(table, line)) {
        std::istringstream row(line);
        std::string path, mode, hex;
        ASSERT_TRUE(row >> path >> mode >> hex) << line;
        std::string full = vokra_test::corpus_dir() + "/" + path;
        int32_t status;
        if (mode == "file") {
            status = vokra_parse_file(full.c_str());
        } else {
            std::string bytes = vokra_test::read_file(full);
            status = vokra_parse(bytes.data(), bytes.size(), std::stoi(mode));
        }
        char got[17];
        std::snprintf(got, sizeof got, "%016" PRIx64, fnv1a(outcome(status)));
        EXPECT_EQ(hex, got) << path << " mode " << mode;
        ++checked;
    }
    EXPECT_GT(checked, 1000);
}

}  // namespace
