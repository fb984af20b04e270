// vokra_run: reads one file into memory, parses it with vokra_parse_enc and
// prints the timing as key=value pairs on one line. Used by bench/linear.sh and
// bench/compare, which read those keys.
//
//   vokra_run FILE [--format auto|m3u|streaming|cue|CODE] [--encoding NAME]
//                  [--runs N] [--min-time SECONDS] [--by-file] [--cold] [--once]
//
// Each of the N samples repeats the parse until it has taken at least the
// minimum time (0.05 s unless told), and counts the time per parse; reps is
// the fewest parses in a sample. With --by-file the file is read by
// vokra_parse_file_enc inside the timed part.
// By default the parses share the one record and reuse its buffers (warm);
// with --cold each parse starts from vokra_clear, timed with it, so every
// parse frees the last result and allocates its own, as a first parse does.
// rss_kb is the process's peak resident set (VmHWM) after the last parse.
// With --once there is exactly one parse, the cold one of a fresh process;
// faults counts the minor page faults during it, fresh_kb how much the
// resident set grew (huge pages included) and anon_kb how much of that growth
// is anonymous memory: the fresh pages the parse wrote, without the pages of
// the library's code and tables that its first call maps from the file.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "format_code.h"
#include "vokra_engine.h"

namespace {

// A "Vm...:" figure of /proc/self/status in kB, or -1.
long status_kb(const char *key) {
    FILE *f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, key, n) == 0) kb = std::strtol(line + n, nullptr, 10);
    std::fclose(f);
    return kb;
}

long peak_rss_kb() { return status_kb("VmHWM:"); }

bool read_file(const char *path, std::vector<char> &out) {
    FILE *f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

int usage() {
    std::fputs("usage: vokra_run FILE [--format F] [--encoding NAME] [--runs N] [--min-time S] [--by-file] [--cold] "
               "[--once]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return usage();
    const char *path = argv[1];
    int32_t format = VOKRA_FORMAT_AUTO;
    const char *encoding = nullptr;
    int runs = 1;
    double min_time = 0.05;
    bool by_file = false;
    bool cold = false;
    bool once = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        if (a == "--format" && has_value) format = vokra_bench::format_code(argv[++i]);
        else if (a == "--encoding" && has_value) encoding = argv[++i];
        else if (a == "--runs" && has_value) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--min-time" && has_value) min_time = std::atof(argv[++i]);
        else if (a == "--by-file") by_file = true;
        else if (a == "--cold") cold = true;
        else if (a == "--once") once = true;
        else return usage();
    }
    if (by_file && format != VOKRA_FORMAT_AUTO) {
        std::fputs("vokra_run: --by-file always detects the format\n", stderr);
        return 2;
    }

    std::vector<char> bytes;
    if (!by_file && !read_file(path, bytes)) {
        std::perror(path);
        return 1;
    }
    using clock = std::chrono::steady_clock;
    int32_t status = 0;
    auto parse_once = [&] {
        if (cold) vokra_clear();
        status = by_file ? vokra_parse_file_enc(path, encoding)
                         : vokra_parse_enc(bytes.data(), bytes.size(), format, encoding);
    };

    long faults_before = minor_faults();
    long rss_before = once ? status_kb("VmRSS:") : 0;
    long anon_before = once ? status_kb("RssAnon:") : 0;
    auto since = [](clock::time_point t) { return std::chrono::duration<double>(clock::now() - t).count(); };
    auto t0 = clock::now();
    parse_once();
    double first = since(t0);
    long faults = minor_faults() - faults_before;
    if (once) {
        long fresh_kb = status_kb("VmRSS:") - rss_before;
        long anon_kb = status_kb("RssAnon:") - anon_before;
        std::printf("bytes=%zu items=%d status=%d seconds=%.9f faults=%ld fresh_kb=%ld anon_kb=%ld rss_kb=%ld\n",
                    by_file ? static_cast<size_t>(0) : bytes.size(), vokra_item_count(), status, first, faults,
                    fresh_kb, anon_kb, peak_rss_kb());
        return 0;
    }

    // Each sample parses until min_time has passed, counted by the clock and
    // not guessed from the first parse, which pays for a fresh process.
    std::vector<double> samples{first};  // a single run keeps the first parse as its sample
    long reps = 1;
    if (runs > 1 || first < min_time) {
        samples.clear();
        reps = LONG_MAX;
        for (int r = 0; r < runs; ++r) {
            auto s0 = clock::now();
            long k = 0;
            double elapsed;
            do {
                parse_once();
                ++k;
            } while ((elapsed = since(s0)) < min_time);
            samples.push_back(elapsed / static_cast<double>(k));
            reps = std::min(reps, k);
        }
    }
    std::sort(samples.begin(), samples.end());
    size_t m = samples.size();
    double median = m % 2 ? samples[m / 2] : (samples[m / 2 - 1] + samples[m / 2]) / 2;

    size_t length = bytes.size();
    if (by_file) {
        FILE *f = std::fopen(path, "rb");
        if (f != nullptr && std::fseek(f, 0, SEEK_END) == 0) length = static_cast<size_t>(std::ftell(f));
        if (f != nullptr) std::fclose(f);
    }
    std::printf("bytes=%zu items=%d status=%d warnings=%d format=%s median_s=%.9f min_s=%.9f reps=%ld runs=%d "
                "mode=%s rss_kb=%ld\n",
                length, vokra_item_count(), status, vokra_warning_count(), vokra_format_name(vokra_detected_format()),
                median, samples.front(), reps, runs, cold ? "cold" : "warm", peak_rss_kb());
    return 0;
}
