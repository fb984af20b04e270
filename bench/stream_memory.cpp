// vokra_stream_mem: peak memory of a stream whose input is made as it is
// read, so that no copy of the whole input exists anywhere; prints key=value
// pairs on one line (bench/stream_memory.sh reads them).
//
//   vokra_stream_mem feed KIND SIZE [--chunk BYTES] [--keep]
//       generates KIND (bench/gen_lib: iptv, streaming, cue, cue-tracks) a
//       piece at a time and feeds it to one parser object's stream in chunks
//       of BYTES (65536 unless told), releasing the ready items after each
//       feed unless --keep
//   vokra_stream_mem write KIND SIZE
//       writes the same bytes to standard output a piece at a time (the
//       generator of a pipe)
//   vokra_stream_mem file PATH FORMAT
//       vokra_parser_stream_file on PATH (/dev/stdin for a pipe), FORMAT as
//       vokra_run takes it (auto, m3u, streaming, cue); it keeps every item
//   vokra_stream_mem whole KIND SIZE
//       the whole text generated in memory and parsed by
//       vokra_parser_parse_enc, for the whole-text peak of the same input
//
// rss_kb is the peak resident set (VmHWM) at the end, start_kb the peak
// before the first byte was made (the program and the library loaded).
// seconds counts only the library's calls (feed, release, finish, parse),
// not the generator. For a CUE sheet, which a stream keeps whole, sheet_kb
// is the sum of its records and texts as a host can count them: 24 bytes a
// track, 12 an INDEX entry and 8 a text slot (the records of
// src/record.h), and each text's bytes with its NUL (the title, performer,
// songwriter, ISRC and flags of every track, each FILE name once).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "format_code.h"
#include "gen_lib.h"
#include "vokra_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

long peak_rss_kb() {
    FILE *f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
    std::fclose(f);
    return kb;
}

// The records and texts of the object's CUE sheet, in bytes (see the top).
size_t sheet_bytes(const vokra_parser *p) {
    const char *const slots[] = {"TITLE", "PERFORMER", "SONGWRITER", "ISRC", "FLAGS"};
    constexpr size_t kTrack = 24, kIndex = 12, kSlot = 8;
    int32_t tracks = vokra_parser_cue_track_count(p);
    size_t bytes = 0;
    const char *last_file = nullptr;
    for (int32_t t = 0; t < tracks; ++t) {
        bytes += kTrack + kIndex * static_cast<size_t>(vokra_parser_cue_track_index_count(p, t));
        for (const char *key : slots)
            if (const char *text = vokra_parser_cue_track_field(p, t, key)) bytes += kSlot + std::strlen(text) + 1;
        const char *file = vokra_parser_cue_track_field(p, t, "FILE");
        if (file != nullptr && (last_file == nullptr || std::strcmp(file, last_file) != 0)) {
            bytes += std::strlen(file) + 1;
            last_file = file;
        }
    }
    return bytes;
}

void report(const char *mode, const char *what, size_t bytes, int64_t items, int32_t status, double seconds,
            long start_kb, const vokra_parser *p) {
    std::printf("mode=%s input=%s bytes=%zu items=%lld status=%d seconds=%.3f mb_s=%.1f start_kb=%ld rss_kb=%ld", mode,
                what, bytes, static_cast<long long>(items), status, seconds,
                seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0, start_kb, peak_rss_kb());
    if (int32_t tracks = vokra_parser_cue_track_count(p); tracks > 0)
        std::printf(" tracks=%d sheet_kb=%zu", tracks, sheet_bytes(p) / 1024);
    std::printf("\n");
}

// Pieces of the generator cut into chunks of exactly `chunk` bytes (the
// last one shorter), carrying the rest of a piece to the next.
int feed(const char *kind, size_t size, size_t chunk, bool keep) {
    long start_kb = peak_rss_kb();
    vokra_parser *p = vokra_parser_new();
    vokra_bench::Generated facts;
    std::string carry;
    double seconds = 0;
    int32_t status = VOKRA_OK;
    auto timed = [&](auto call) {
        auto t0 = Clock::now();
        call();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto push = [&](std::string_view bytes) {
        if (status != VOKRA_OK) return;
        timed([&] {
            status = vokra_parser_stream_feed(p, bytes.data(), bytes.size());
            if (!keep) vokra_parser_stream_release(p);
        });
    };
    vokra_bench::Generated sample;  // a few bytes of the kind, for its format code
    vokra_bench::generate(kind, 1, sample);
    vokra_parser_stream_begin(p, sample.format, sample.encoding);
    auto sink = [&](std::string_view piece) {
        carry += piece;
        size_t at = 0;
        for (; carry.size() - at >= chunk; at += chunk) push(std::string_view(carry).substr(at, chunk));
        carry.erase(0, at);
    };
    if (!vokra_bench::generate_pieces(kind, size, chunk, sink, facts)) {
        std::fprintf(stderr, "vokra_stream_mem: no pieces for kind %s\n", kind);
        return 2;
    }
    if (!carry.empty()) push(carry);
    if (status == VOKRA_OK) timed([&] { status = vokra_parser_stream_finish(p); });
    int64_t items = vokra_parser_stream_items(p);
    if (!keep) vokra_parser_stream_release(p);
    if (static_cast<size_t>(items) != facts.items)
        std::fprintf(stderr, "vokra_stream_mem: %lld items, the generator wrote %zu\n", static_cast<long long>(items),
                     facts.items);
    report(keep ? "feed-keep" : "feed-release", kind, static_cast<size_t>(vokra_parser_stream_bytes(p)), items,
           status, seconds, start_kb, p);
    vokra_parser_free(p);
    return status == VOKRA_OK ? 0 : 1;
}

int write(const char *kind, size_t size) {
    vokra_bench::Generated facts;
    bool ok = true;
    auto sink = [&](std::string_view piece) { ok = ok && std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size(); };
    if (!vokra_bench::generate_pieces(kind, size, size_t{1} << 16, sink, facts)) {
        std::fprintf(stderr, "vokra_stream_mem: no pieces for kind %s\n", kind);
        return 2;
    }
    ok = std::fflush(stdout) == 0 && ok;
    std::fprintf(stderr, "kind=%s items=%zu format=%d\n", kind, facts.items, facts.format);
    return ok ? 0 : 1;
}

int file(const char *path, const char *format) {
    long start_kb = peak_rss_kb();
    vokra_parser *p = vokra_parser_new();
    auto t0 = Clock::now();
    int32_t status = vokra_parser_stream_file(p, path, vokra_bench::format_code(format), nullptr);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    report("file", path, static_cast<size_t>(vokra_parser_stream_bytes(p)), vokra_parser_item_count(p), status,
           seconds, start_kb, p);
    vokra_parser_free(p);
    return status == VOKRA_OK ? 0 : 1;
}

int whole(const char *kind, size_t size) {
    long start_kb = peak_rss_kb();
    vokra_bench::Generated in;
    if (!vokra_bench::generate(kind, size, in)) {
        std::fprintf(stderr, "vokra_stream_mem: unknown kind %s\n", kind);
        return 2;
    }
    vokra_parser *p = vokra_parser_new();
    auto t0 = Clock::now();
    int32_t status = vokra_parser_parse_enc(p, in.text.data(), in.text.size(), in.format, in.encoding);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    report("whole", kind, in.text.size(), vokra_parser_item_count(p), status, seconds, start_kb, p);
    vokra_parser_free(p);
    return status == VOKRA_OK ? 0 : 1;
}

int usage() {
    std::fputs("usage: vokra_stream_mem feed KIND SIZE [--chunk BYTES] [--keep]\n"
               "       vokra_stream_mem write KIND SIZE\n"
               "       vokra_stream_mem file PATH FORMAT\n"
               "       vokra_stream_mem whole KIND SIZE\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) return usage();
    std::string mode = argv[1];
    if (mode == "file") return argc == 4 ? file(argv[2], argv[3]) : usage();
    size_t size = 0;
    if (!vokra_bench::parse_size(argv[3], size)) return usage();
    if (mode == "write") return argc == 4 ? write(argv[2], size) : usage();
    if (mode == "whole") return argc == 4 ? whole(argv[2], size) : usage();
    if (mode != "feed") return usage();
    size_t chunk = size_t{1} << 16;
    bool keep = false;
    for (int i = 4; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--chunk" && i + 1 < argc) {
            if (!vokra_bench::parse_size(argv[++i], chunk) || chunk == 0) return usage();
        } else if (a == "--keep") {
            keep = true;
        } else {
            return usage();
        }
    }
    return feed(argv[2], size, chunk, keep);
}
