// vokra_titles: how the three "title-comma" rules read the M3U files of the
// corpus, with an entry's tvg-name attribute (where it has one) as the
// title it should have. Prints a Markdown table (docs/titles.md).
//
//   vokra_titles [CORPUS]   (default: $VOKRA_CORPUS, else the build's corpus)
//
// Every file under the folder is parsed with detection; the results that are
// M3U count. An entry's tvg-name is read under the default rule (the rules
// differ in where a title begins, and "first" reads no attributes after a
// leading comma), and each rule's title is compared with it as bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vokra_engine.h"

namespace {

constexpr const char *kRules[] = {"last", "first", "after-attributes"};
constexpr size_t kRuleCount = sizeof kRules / sizeof *kRules;

struct Entry {
    std::optional<std::string> tvg_name;
    std::string titles[kRuleCount];
};

std::string text_of(const char *s) { return s != nullptr ? s : ""; }

std::string corpus_folder(int argc, char **argv) {
    if (argc > 1) return argv[1];
    if (const char *env = std::getenv("VOKRA_CORPUS"); env != nullptr && *env != '\0') return env;
#ifdef VOKRA_DEFAULT_CORPUS
    return VOKRA_DEFAULT_CORPUS;
#else
    return "";
#endif
}

// The entries of one file under every rule; empty unless every rule reads
// it as M3U with the same number of entries.
std::vector<Entry> read_file(vokra_parser *const parsers[], const std::string &path) {
    std::vector<Entry> entries;
    for (size_t rule = 0; rule < kRuleCount; ++rule) {
        vokra_parser *p = parsers[rule];
        if (vokra_parser_parse_file(p, path.c_str()) != VOKRA_OK || vokra_parser_detected_format(p) != VOKRA_FORMAT_M3U)
            return {};
        auto n = static_cast<size_t>(vokra_parser_item_count(p));
        if (rule == 0) entries.resize(n);
        if (entries.size() != n) return {};
        for (size_t i = 0; i < n; ++i) {
            auto item = static_cast<int32_t>(i);
            entries[i].titles[rule] = text_of(vokra_parser_item_title(p, item));
            if (rule == 0) {
                if (const char *name = vokra_parser_item_attr(p, item, "tvg-name")) entries[i].tvg_name = name;
            }
        }
    }
    return entries;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string folder = corpus_folder(argc, argv);
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "vokra_titles: no corpus folder (give one, or set VOKRA_CORPUS)\n");
        return 2;
    }
    std::vector<std::string> paths;
    for (const auto &e : std::filesystem::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());

    vokra_parser *parsers[kRuleCount];
    for (size_t rule = 0; rule < kRuleCount; ++rule) {
        parsers[rule] = vokra_parser_new();
        if (parsers[rule] == nullptr || vokra_parser_set_option(parsers[rule], "title-comma", kRules[rule]) != VOKRA_OK) {
            std::fprintf(stderr, "vokra_titles: no parser for rule %s\n", kRules[rule]);
            return 1;
        }
    }
    size_t files = 0, entries = 0, named = 0;
    // differ: titles that two rules read differently; wins: of those, the
    // ones where the first rule of the pair matches tvg-name and the other
    // does not.
    size_t equal[kRuleCount] = {}, differ[kRuleCount][kRuleCount] = {}, wins[kRuleCount][kRuleCount] = {};
    for (const std::string &path : paths) {
        std::vector<Entry> read = read_file(parsers, path);
        if (read.empty()) continue;
        ++files;
        for (const Entry &e : read) {
            ++entries;
            if (e.tvg_name) ++named;
            for (size_t a = 0; a < kRuleCount; ++a) {
                if (e.tvg_name && e.titles[a] == *e.tvg_name) ++equal[a];
                for (size_t b = 0; b < kRuleCount; ++b) {
                    differ[a][b] += e.titles[a] != e.titles[b];
                    wins[a][b] += e.tvg_name && e.titles[a] == *e.tvg_name && e.titles[b] != *e.tvg_name;
                }
            }
        }
    }
    for (vokra_parser *p : parsers) vokra_parser_free(p);

    std::printf("%zu M3U files, %zu entries, %zu with a tvg-name.\n\n", files, entries, named);
    // One table: per rule, the titles that match tvg-name, and per pair of
    // rules the titles they read differently ("right/wrong": of those, the
    // ones where this rule matches tvg-name and the other does not, and the
    // reverse).
    std::printf("| rule | title = tvg-name | title != tvg-name |");
    for (const char *rule : kRules) std::printf(" differs from \"%s\" (right/wrong) |", rule);
    std::printf("\n|---|---:|---:|");
    for (size_t b = 0; b < kRuleCount; ++b) std::printf("---:|");
    std::printf("\n");
    for (size_t a = 0; a < kRuleCount; ++a) {
        std::printf("| \"%s\" | %zu | %zu |", kRules[a], equal[a], named - equal[a]);
        for (size_t b = 0; b < kRuleCount; ++b) std::printf(" %zu (%zu/%zu) |", differ[a][b], wins[a][b], wins[b][a]);
        std::printf("\n");
    }
    return 0;
}
