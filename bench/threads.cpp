// vokra_threads: parsing throughput of parser objects on several threads.
//
//   vokra_threads [MB [SECONDS]]
//
// Parses the generated IPTV playlist (gen_lib's "iptv", MB megabytes, 10 by
// default) and prints two tables:
//   - one thread: the process-wide face against a parser object, the two
//     timed in alternating rounds, best round of each;
//   - 1, 2, 4 and 8 threads, each with an object of its own, all parsing the
//     same bytes at once: aggregate MB/s (10^6 bytes) over the wall time from
//     a common start to the last finish, best of three runs, the scaling
//     over one thread, and MB/s per CPU second of the parsing threads (which
//     stays flat when the threads do not slow each other down, even on a
//     machine busy with other work, whose wall time it does not count).
// The machine (logical CPUs, physical cores, CPU model, load average) is
// printed first.
// Every parse is checked: a status other than VOKRA_OK or a wrong item count
// stops the run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gen_lib.h"
#include "vokra_engine.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMB = 1000 * 1000;

struct Machine {
    unsigned logical = 0;
    size_t physical = 0;  // distinct (package, core) pairs; 0 when unknown
    std::string model = "unknown";
};

std::string value_of(const std::string &line) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) return "";
    size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
}

Machine machine() {
    Machine m;
    m.logical = std::thread::hardware_concurrency();
    std::ifstream in("/proc/cpuinfo");
    std::set<std::pair<std::string, std::string>> cores;
    std::string line, package;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) m.model = value_of(line);
        if (line.rfind("physical id", 0) == 0) package = value_of(line);
        if (line.rfind("core id", 0) == 0) cores.insert({package, value_of(line)});
    }
    m.physical = cores.size();
    return m;
}

[[noreturn]] void stop(const char *what, int32_t status, int32_t items) {
    std::fprintf(stderr, "vokra_threads: %s: status %d, %d items\n", what, status, items);
    std::exit(1);
}

// One parse through either face, checked.
void parse_wide(const vokra_bench::Generated &in) {
    int32_t status = vokra_parse_enc(in.text.data(), in.text.size(), in.format, in.encoding);
    if (status != VOKRA_OK || static_cast<size_t>(vokra_item_count()) != in.items)
        stop("process-wide parse", status, vokra_item_count());
}

void parse_object(vokra_parser *p, const vokra_bench::Generated &in) {
    int32_t status = vokra_parser_parse_enc(p, in.text.data(), in.text.size(), in.format, in.encoding);
    if (status != VOKRA_OK || static_cast<size_t>(vokra_parser_item_count(p)) != in.items)
        stop("object parse", status, vokra_parser_item_count(p));
}

double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

template <typename Parse>
double timed_round(int parses, Parse parse) {
    Clock::time_point t = Clock::now();
    for (int i = 0; i < parses; ++i) parse();
    return seconds_since(t);
}

struct Aggregate {
    double wall_rate;  // MB/s over the wall time
    double cpu_rate;   // MB/s per CPU second of the parsing threads
};

// `threads` threads, each parsing `parses` times on an object of its own
// (one untimed parse first, so that the buffers are there).
Aggregate aggregate(const vokra_bench::Generated &in, int threads, int parses) {
    std::latch ready(threads + 1);
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    std::vector<double> cpu(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            vokra_parser *p = vokra_parser_new();
            if (p == nullptr) stop("vokra_parser_new", 0, 0);
            parse_object(p, in);
            ready.count_down();
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            double cpu_start = thread_cpu_seconds();
            for (int i = 0; i < parses; ++i) parse_object(p, in);
            cpu[static_cast<size_t>(t)] = thread_cpu_seconds() - cpu_start;
            vokra_parser_free(p);
        });
    }
    ready.arrive_and_wait();
    Clock::time_point start = Clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread &th : pool) th.join();
    double wall = seconds_since(start), cpu_total = 0;
    for (double c : cpu) cpu_total += c;
    double mb = static_cast<double>(in.text.size()) * threads * parses / kMB;
    return Aggregate{mb / wall, mb / cpu_total};
}

}  // namespace

int main(int argc, char **argv) {
    size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10;
    double budget = argc > 2 ? std::strtod(argv[2], nullptr) : 2.0;  // seconds per measurement, about
    if (mb == 0 || budget <= 0) {
        std::fprintf(stderr, "usage: vokra_threads [MB [SECONDS]]\n");
        return 2;
    }
    vokra_bench::Generated in;
    if (!vokra_bench::generate("iptv", mb * kMB, in)) return 2;
    const Machine m = machine();
    std::printf("machine: %u logical CPUs, %zu physical cores, %s\n", m.logical, m.physical, m.model.c_str());
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) std::printf("load average before the run: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("input: iptv, %.1f MB, %zu items\n\n", static_cast<double>(in.text.size()) / kMB, in.items);

    // How many parses fill a round of about budget/10 seconds.
    parse_wide(in);
    double once = timed_round(1, [&] { parse_wide(in); });
    int parses = std::max(1, static_cast<int>(budget / 10 / once));

    vokra_parser *p = vokra_parser_new();
    if (p == nullptr) stop("vokra_parser_new", 0, 0);
    parse_object(p, in);
    double best_wide = 1e300, best_object = 1e300;
    for (int round = 0; round < 10; ++round) {
        // Alternate which face goes first, so that neither always follows the other.
        auto wide = [&] { best_wide = std::min(best_wide, timed_round(parses, [&] { parse_wide(in); })); };
        auto object = [&] { best_object = std::min(best_object, timed_round(parses, [&] { parse_object(p, in); })); };
        if (round % 2 == 0) {
            wide();
            object();
        } else {
            object();
            wide();
        }
    }
    vokra_parser_free(p);
    vokra_clear();
    const double size_mb = static_cast<double>(in.text.size()) / kMB;
    double wide_rate = size_mb * parses / best_wide, object_rate = size_mb * parses / best_object;
    std::printf("| one thread | MB/s |\n|---|---:|\n");
    std::printf("| process-wide face | %.0f |\n| parser object | %.0f |\n", wide_rate, object_rate);
    std::printf("| object / process-wide | %.3f |\n\n", object_rate / wide_rate);

    std::printf("| threads | aggregate MB/s | x one thread | MB/s per CPU second |\n|---:|---:|---:|---:|\n");
    double one = 0;
    for (int threads : {1, 2, 4, 8}) {
        Aggregate best{0, 0};
        for (int run = 0; run < 3; ++run) {
            Aggregate a = aggregate(in, threads, parses * 3);
            if (a.wall_rate > best.wall_rate) best = a;
        }
        if (threads == 1) one = best.wall_rate;
        std::printf("| %d | %.0f | %.2f | %.0f |\n", threads, best.wall_rate, best.wall_rate / one, best.cpu_rate);
        std::fflush(stdout);
    }
    return 0;
}
