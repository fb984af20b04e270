// vokra_gen: writes one deterministic benchmark input.
//
//   vokra_gen KIND SIZE [OUT]     SIZE like 10M (decimal), OUT a file or - (default)
//   vokra_gen --list
//
// Prints one line to standard error: kind, bytes, items a correct parser
// finds, the repeated units of a hostile kind, and the format to parse with.
#include <cstdio>
#include <cstring>
#include <exception>

#include "gen_lib.h"

namespace {

int usage() {
    std::fputs("usage: vokra_gen KIND SIZE [OUT]   (vokra_gen --list for the kinds)\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto &k : vokra_bench::kinds()) std::printf("%-12s %s\n", k.name, k.what);
        return 0;
    }
    if (argc < 3 || argc > 4) return usage();
    size_t bytes = 0;
    if (!vokra_bench::parse_size(argv[2], bytes)) return usage();
    vokra_bench::Generated g;
    try {
        if (!vokra_bench::generate(argv[1], bytes, g)) {
            std::fprintf(stderr, "vokra_gen: unknown kind %s\n", argv[1]);
            return 2;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vokra_gen: %s\n", e.what());
        return 1;
    }
    const char *path = argc == 4 ? argv[3] : "-";
    FILE *out = std::strcmp(path, "-") == 0 ? stdout : std::fopen(path, "wb");
    if (out == nullptr) {
        std::perror(path);
        return 1;
    }
    bool ok = std::fwrite(g.text.data(), 1, g.text.size(), out) == g.text.size();
    if (out != stdout) ok = std::fclose(out) == 0 && ok;
    else ok = std::fflush(out) == 0 && ok;
    if (!ok) {
        std::perror(path);
        return 1;
    }
    std::fprintf(stderr, "kind=%s bytes=%zu items=%zu units=%zu format=%d\n", argv[1], g.text.size(), g.items,
                 g.units, g.format);
    return 0;
}
