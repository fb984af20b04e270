// vokra_converter_names: parser objects on several threads, each parse
// naming one of three encodings that only the platform converter serves, in
// turn, so that every object alternates between the converter's modules.
//
//   vokra_converter_names [KB [PARSES_PER_THREAD [THREADS]]]
//
// Parses the generated Russian music playlist (gen_lib's "cp1251", KB
// kilobytes, 64 by default) as "cp1251", "koi8-r" and "iso-8859-5" (each
// takes every byte of it), 600 parses per thread on 8 threads unless told,
// an object per thread, and prints the wall time from a common start to the
// last finish and the process CPU time, best of three runs. Every parse is
// checked: a status other than VOKRA_OK or a wrong item count stops the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "gen_lib.h"
#include "vokra_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

const char *const kNames[] = {"cp1251", "koi8-r", "iso-8859-5"};

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One run: wall and CPU seconds; false when a parse went wrong.
bool run(const vokra_bench::Generated &g, int threads, int parses, double &wall, double &cpu) {
    std::latch start(threads + 1);
    std::vector<int> failed(static_cast<size_t>(threads), 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            vokra_parser *p = vokra_parser_new();
            start.arrive_and_wait();
            for (int i = 0; p != nullptr && i < parses; ++i) {
                const char *name = kNames[static_cast<size_t>(i + t) % 3];
                if (vokra_parser_parse_enc(p, g.text.data(), g.text.size(), g.format, name) != VOKRA_OK ||
                    static_cast<size_t>(vokra_parser_item_count(p)) != g.items)
                    failed[static_cast<size_t>(t)] = 1;
            }
            if (p == nullptr) failed[static_cast<size_t>(t)] = 1;
            vokra_parser_free(p);
        });
    }
    double cpu0 = cpu_seconds();
    start.arrive_and_wait();
    Clock::time_point t0 = Clock::now();
    for (std::thread &th : pool) th.join();
    wall = std::chrono::duration<double>(Clock::now() - t0).count();
    cpu = cpu_seconds() - cpu0;
    for (int f : failed)
        if (f != 0) return false;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    size_t kb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    int parses = argc > 2 ? std::atoi(argv[2]) : 600;
    int threads = argc > 3 ? std::atoi(argv[3]) : 8;
    vokra_bench::Generated g;
    if (kb == 0 || parses <= 0 || threads <= 0 || !vokra_bench::generate("cp1251", kb * 1000, g)) {
        std::fputs("usage: vokra_converter_names [KB [PARSES_PER_THREAD [THREADS]]]\n", stderr);
        return 2;
    }
    double best_wall = 0, best_cpu = 0;
    for (int r = 0; r < 3; ++r) {
        double wall = 0, cpu = 0;
        if (!run(g, threads, parses, wall, cpu)) {
            std::fputs("vokra_converter_names: a parse failed\n", stderr);
            return 1;
        }
        if (r == 0 || wall < best_wall) {
            best_wall = wall;
            best_cpu = cpu;
        }
    }
    std::printf("bytes=%zu threads=%d parses=%d names=3 wall_s=%.3f cpu_s=%.3f\n", g.text.size(), threads,
                threads * parses, best_wall, best_cpu);
    return 0;
}
