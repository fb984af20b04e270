// Deterministic benchmark inputs: ordinary playlists of a chosen size and the
// hostile shapes used by the linear-time check. The same kind and size always
// give the same bytes.
#ifndef VOKRA_BENCH_GEN_LIB_H
#define VOKRA_BENCH_GEN_LIB_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vokra_bench {

struct Generated {
    std::string text;
    size_t items = 0;  // entries a correct parser finds (tracks for CUE)
    size_t units = 0;  // the repeated unit of a hostile kind (lines, tokens, bytes)
    int format = -1;   // the format code to parse it with (-1: detect)
    const char *encoding = nullptr;  // the encoding a host would name, if any
};

struct KindInfo {
    const char *name;
    const char *what;
    bool sized;  // false: the size argument is ignored (a fixed sheet)
};

// Every kind, in the order `vokra_gen --list` prints them.
const std::vector<KindInfo> &kinds();

// Builds `kind` at about `bytes` bytes (never less, apart from fixed kinds).
// Returns false for an unknown kind.
bool generate(std::string_view kind, size_t bytes, Generated &out);

// The same bytes as generate() for the kinds a stream is measured on (iptv,
// streaming, cue, cue-tracks), handed to `sink` in pieces that each end at an
// entry's end and hold at least `piece` bytes (the last one may hold fewer),
// so that the whole text is never held. `out` gets the counts, its text left
// empty. Returns false for another kind.
bool generate_pieces(std::string_view kind, size_t bytes, size_t piece,
                     const std::function<void(std::string_view)> &sink, Generated &out);

// Parses "10M", "512k", "1G" (decimal: 10M is 10,000,000 bytes) or a plain
// byte count; false when malformed.
bool parse_size(std::string_view text, size_t &bytes);

}  // namespace vokra_bench

#endif  // VOKRA_BENCH_GEN_LIB_H
