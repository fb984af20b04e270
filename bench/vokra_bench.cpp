// vokra_bench: in-process timings of every route through the public C
// interface, on the generated inputs of gen_lib and on the corpus files.
//
//   parse/KIND/MB     vokra_parse of a generated input with its own format code
//   parse-auto/KIND/MB  the same with the encoding name "auto" (detection)
//   floor/KIND/MB     a memchr line split touching every line of the same buffer
//   ratio/KIND/MB     parse/ and floor/ in turn, each iteration both; its
//                     "warm/floor" counter is the median of floor time over
//                     parse time (the share of the floor the parse reaches)
//   detect/KIND/MB    vokra_detect (decode to UTF-8, then sniff)
//   decode/ROUTE/MB   vokra_detect on inputs that take one decoding route each
//   json/KIND/MB      vokra_result_json of a parsed input (bytes are JSON written)
//   json_cold/KIND/MB the same, each call after a clear and a parse (not timed)
//   json_ext/KIND/MB  vokra_result_json_ext, as json/
//   corpus/PATH       vokra_parse with detection of each corpus file
//   object/KIND/MB    vokra_parser_parse_enc on one parser object (warm)
//   stream/KIND/MB/CHUNK  the same bytes pushed from memory in chunks of
//                     CHUNK (4K, 64K, 1M: KiB, MiB) through one object's
//                     stream, the ready items released after each feed
//   stream_keep/KIND/MB/CHUNK  the same without releasing (all items kept)
//   stream_ratio/KIND/MB/64K  object/ and stream/ in turn, each iteration
//                     both; "stream/whole" is the median of the whole parse's
//                     time over the stream's (the stream's share of the
//                     whole-text rate); stream_keep_ratio/ the same unreleased
//
// Sizes in MB (10^6 bytes) come from VOKRA_BENCH_SIZES (default "1,10,100").
// The corpus folder is VOKRA_CORPUS, else the configured default; its
// benchmarks are left out when the folder is absent. Every benchmark reports
// bytes per second and an items/s counter; a label says when the item count
// differs from what the generator wrote or the parse did not succeed.
// Google Benchmark prints byte rates in binary units (M/s = 2^20 bytes/s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gen_lib.h"
#include "vokra_engine.h"

namespace {

using vokra_bench::Generated;

constexpr size_t kMB = 1000 * 1000;

// Inputs are made on first use and kept for the rest of the run.
const Generated &input(const std::string &kind, size_t mb) {
    static std::map<std::pair<std::string, size_t>, std::unique_ptr<Generated>> cache;
    auto &slot = cache[{kind, mb}];
    if (!slot) {
        slot = std::make_unique<Generated>();
        if (!vokra_bench::generate(kind, mb * kMB, *slot)) {
            std::fprintf(stderr, "vokra_bench: unknown kind %s\n", kind.c_str());
            std::exit(2);
        }
    }
    return *slot;
}

// Bytes per second always; items and items/s unless `items` is negative.
void set_rates(benchmark::State &state, size_t bytes_per_iteration, int64_t items) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes_per_iteration));
    if (items < 0) return;
    state.counters["items"] = benchmark::Counter(static_cast<double>(items));
    state.counters["items/s"] =
        benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate);
}

// A parse of a generated input with its own format code and encoding name.
int32_t parse_input(const Generated &in) {
    return vokra_parse_enc(in.text.data(), in.text.size(), in.format, in.encoding);
}

// Labels a result that is not a real parse: a failed status or a count that
// differs from the generator's.
void check_parse(benchmark::State &state, int32_t status, size_t expected_items) {
    std::ostringstream label;
    if (status != VOKRA_OK) label << "status " << status << " (" << vokra_last_error() << ") ";
    if (static_cast<size_t>(vokra_item_count()) != expected_items)
        label << "items " << vokra_item_count() << ", generator wrote " << expected_items;
    if (!label.str().empty()) state.SetLabel(label.str());
}

// Warm (`cold` false): one parse before the timed ones; the library keeps
// its buffers from parse to parse, so the timed loop measures the steady
// state, as a host that parses again and again sees it (and as
// bench/compare's samples do). Cold: vokra_clear before each parse, as a
// host that parses once and tidies up sees it (the clear is timed too).
// `encoding`, when given, in place of the input's own name.
void bm_parse_mode(benchmark::State &state, const std::string &kind, size_t mb, bool cold,
                   const char *encoding = nullptr) {
    const Generated &in = input(kind, mb);
    const char *name = encoding != nullptr ? encoding : in.encoding;
    int32_t status = cold ? VOKRA_OK : vokra_parse_enc(in.text.data(), in.text.size(), in.format, name);
    for (auto _ : state) {
        if (cold) vokra_clear();
        status = vokra_parse_enc(in.text.data(), in.text.size(), in.format, name);
        benchmark::DoNotOptimize(status);
    }
    check_parse(state, status, in.items);
    set_rates(state, in.text.size(), vokra_item_count());
    vokra_clear();
}

void bm_parse(benchmark::State &state, std::string kind, size_t mb) { bm_parse_mode(state, kind, mb, false); }
void bm_parse_cold(benchmark::State &state, std::string kind, size_t mb) { bm_parse_mode(state, kind, mb, true); }

// "auto": detection and the conversion it chooses, checked once by its warning.
void bm_parse_auto(benchmark::State &state, std::string kind, size_t mb) {
    const Generated &in = input(kind, mb);
    vokra_parse_enc(in.text.data(), in.text.size(), in.format, "auto");
    std::string first = vokra_warning_count() > 0 ? vokra_warning(0) : "";
    if (first.rfind("encoding: detected ", 0) != 0) {
        state.SkipWithError(("route not taken: warning \"" + first + "\"").c_str());
        return;
    }
    bm_parse_mode(state, kind, mb, false, "auto");
}

// The floor: what a bare line split costs on the same bytes. Returns the
// number of lines, after touching the first byte of each.
int64_t split_lines(const Generated &in) {
    const char *p = in.text.data();
    const char *end = p + in.text.size();
    unsigned touched = 0;
    int64_t lines = 0;
    while (p < end) {
        touched += static_cast<unsigned char>(*p);
        ++lines;
        const void *nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
        if (nl == nullptr) break;
        p = static_cast<const char *>(nl) + 1;
    }
    benchmark::DoNotOptimize(touched);
    return lines;
}

void bm_floor(benchmark::State &state, std::string kind, size_t mb) {
    const Generated &in = input(kind, mb);
    int64_t lines = 0;
    for (auto _ : state) lines = split_lines(in);
    set_rates(state, in.text.size(), lines);
}

// The warm parse against the floor on a shared machine: each iteration
// times one line split and one warm parse back to back, so a busy moment
// slows both. Reports the warm parse's rate, and as "warm/floor" the median
// of the iterations' floor time over parse time.
void bm_ratio(benchmark::State &state, std::string kind, size_t mb) {
    using Clock = std::chrono::steady_clock;
    const Generated &in = input(kind, mb);
    int32_t status = parse_input(in);
    std::vector<double> ratios;
    for (auto _ : state) {
        auto t0 = Clock::now();
        split_lines(in);
        auto t1 = Clock::now();
        status = parse_input(in);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(status);
        std::chrono::duration<double> floor = t1 - t0, warm = t2 - t1;
        state.SetIterationTime(warm.count());
        ratios.push_back(floor.count() / warm.count());
    }
    check_parse(state, status, in.items);
    set_rates(state, in.text.size(), -1);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        state.counters["warm/floor"] = ratios[ratios.size() / 2];
    }
    vokra_clear();
}

void bm_detect(benchmark::State &state, std::string kind, size_t mb) {
    const Generated &in = input(kind, mb);
    int32_t format = 0;
    for (auto _ : state) {
        format = vokra_detect(in.text.data(), in.text.size());
        benchmark::DoNotOptimize(format);
    }
    state.SetLabel(vokra_format_name(format));
    set_rates(state, in.text.size(), -1);
}

// A decoding route, checked once by the warning it leaves (none for UTF-8
// and for UTF-16 with a byte-order mark).
void bm_decode(benchmark::State &state, std::string kind, size_t mb, std::string warning) {
    const Generated &in = input(kind, mb);
    vokra_clear();
    int32_t format = vokra_detect(in.text.data(), in.text.size());
    std::string got = vokra_warning_count() > 0 ? vokra_warning(vokra_warning_count() - 1) : "";
    if (got != warning || format == VOKRA_FORMAT_UNKNOWN) {
        state.SkipWithError(("route not taken: warning \"" + got + "\", format " + vokra_format_name(format)).c_str());
        return;
    }
    for (auto _ : state) {
        format = vokra_detect(in.text.data(), in.text.size());
        benchmark::DoNotOptimize(format);
    }
    vokra_clear();
    set_rates(state, in.text.size(), -1);
}

// Warm: the text is written again and again over the same result, in the
// memory the last call left. Cold (`cold`): a vokra_clear and a parse before
// each call, outside the timed part, so each text is written into fresh
// memory as the first call after a parse sees it. `document` is
// vokra_result_json or vokra_result_json_ext.
void bm_json_mode(benchmark::State &state, const std::string &kind, size_t mb, bool cold,
                  const char *(*document)()) {
    const Generated &in = input(kind, mb);
    check_parse(state, parse_input(in), in.items);
    size_t written = 0;
    size_t length = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            vokra_clear();
            parse_input(in);
            state.ResumeTiming();
        }
        const char *json = document();
        length = std::strlen(json);
        written += length;
    }
    state.SetBytesProcessed(static_cast<int64_t>(written));
    state.counters["json_bytes"] = benchmark::Counter(static_cast<double>(length));
    state.counters["items/s"] =
        benchmark::Counter(static_cast<double>(vokra_item_count()), benchmark::Counter::kIsIterationInvariantRate);
    vokra_clear();
}

void bm_json(benchmark::State &state, std::string kind, size_t mb) {
    bm_json_mode(state, kind, mb, false, vokra_result_json);
}
void bm_json_cold(benchmark::State &state, std::string kind, size_t mb) {
    bm_json_mode(state, kind, mb, true, vokra_result_json);
}
void bm_json_ext(benchmark::State &state, std::string kind, size_t mb) {
    bm_json_mode(state, kind, mb, false, vokra_result_json_ext);
}

void bm_corpus(benchmark::State &state, std::shared_ptr<std::string> bytes) {
    int32_t status = 0;
    for (auto _ : state) {
        status = vokra_parse(bytes->data(), bytes->size(), VOKRA_FORMAT_AUTO);
        benchmark::DoNotOptimize(status);
    }
    std::string label = vokra_format_name(vokra_detected_format());
    if (status != VOKRA_OK) label += " status " + std::to_string(status);
    state.SetLabel(label);
    set_rates(state, bytes->size(), vokra_item_count());
    vokra_clear();
}

// One parser object for the object and stream cases, kept for the run so
// that each case starts from the buffers the last one left, as a host's
// object does.
vokra_parser *object() {
    static std::unique_ptr<vokra_parser, void (*)(vokra_parser *)> p(vokra_parser_new(), vokra_parser_free);
    return p.get();
}

int32_t parse_object(const Generated &in) {
    return vokra_parser_parse_enc(object(), in.text.data(), in.text.size(), in.format, in.encoding);
}

// The input pushed in chunks of `chunk` bytes, released after each feed
// when `release`, as a host that shows items as they come does. Returns the
// finish's status; `items` gets the items the stream made ready.
int32_t stream_input(const Generated &in, size_t chunk, bool release, int64_t &items) {
    vokra_parser *p = object();
    int32_t status = vokra_parser_stream_begin(p, in.format, in.encoding);
    const char *at = in.text.data();
    const char *end = at + in.text.size();
    while (status == VOKRA_OK && at < end) {
        size_t n = std::min(chunk, static_cast<size_t>(end - at));
        status = vokra_parser_stream_feed(p, at, n);
        at += n;
        if (release) vokra_parser_stream_release(p);
    }
    if (status == VOKRA_OK) status = vokra_parser_stream_finish(p);
    items = vokra_parser_stream_items(p);
    if (release) vokra_parser_stream_release(p);
    return status;
}

// A label for a stream or object result that is not a full parse.
void check_stream(benchmark::State &state, int32_t status, int64_t items, size_t expected_items) {
    std::ostringstream label;
    if (status != VOKRA_OK) label << "status " << status << " (" << vokra_parser_last_error(object()) << ") ";
    if (static_cast<size_t>(items) != expected_items) label << "items " << items << ", generator wrote " << expected_items;
    if (!label.str().empty()) state.SetLabel(label.str());
}

void bm_object(benchmark::State &state, std::string kind, size_t mb) {
    const Generated &in = input(kind, mb);
    int32_t status = parse_object(in);
    for (auto _ : state) {
        status = parse_object(in);
        benchmark::DoNotOptimize(status);
    }
    int64_t items = vokra_parser_item_count(object());
    check_stream(state, status, items, in.items);
    set_rates(state, in.text.size(), items);
    vokra_parser_clear(object());
}

void bm_stream(benchmark::State &state, std::string kind, size_t mb, size_t chunk, bool release) {
    const Generated &in = input(kind, mb);
    int64_t items = 0;
    int32_t status = stream_input(in, chunk, release, items);
    for (auto _ : state) {
        status = stream_input(in, chunk, release, items);
        benchmark::DoNotOptimize(status);
    }
    check_stream(state, status, items, in.items);
    set_rates(state, in.text.size(), items);
    vokra_parser_clear(object());
}

// The whole parse and the stream back to back in each iteration, so that a
// busy moment of the shared machine slows both; the stream's time is the
// one reported.
void bm_stream_ratio(benchmark::State &state, std::string kind, size_t mb, size_t chunk, bool release) {
    using Clock = std::chrono::steady_clock;
    const Generated &in = input(kind, mb);
    int64_t items = 0;
    int32_t status = parse_object(in);
    stream_input(in, chunk, release, items);
    std::vector<double> ratios;
    for (auto _ : state) {
        auto t0 = Clock::now();
        parse_object(in);
        auto t1 = Clock::now();
        status = stream_input(in, chunk, release, items);
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(status);
        std::chrono::duration<double> whole = t1 - t0, streamed = t2 - t1;
        state.SetIterationTime(streamed.count());
        ratios.push_back(whole.count() / streamed.count());
    }
    check_stream(state, status, items, in.items);
    set_rates(state, in.text.size(), -1);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        state.counters["stream/whole"] = ratios[ratios.size() / 2];
    }
    vokra_parser_clear(object());
}

std::vector<size_t> sizes_from_env() {
    const char *env = std::getenv("VOKRA_BENCH_SIZES");
    std::string text = env != nullptr && env[0] != '\0' ? env : "1,10,100";
    std::vector<size_t> sizes;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ','))
        if (size_t mb = std::strtoul(item.c_str(), nullptr, 10); mb > 0) sizes.push_back(mb);
    return sizes;
}

std::string corpus_dir() {
    const char *env = std::getenv("VOKRA_CORPUS");
    return env != nullptr && env[0] != '\0' ? env : VOKRA_DEFAULT_CORPUS;
}

void register_corpus() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path root = corpus_dir();
    if (!fs::is_directory(root, ec)) {
        std::fprintf(stderr, "vokra_bench: no corpus at %s, corpus benchmarks skipped\n", root.c_str());
        return;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().filename() != "SOURCES.md") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        std::ifstream f(file, std::ios::binary);
        auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        std::string name = "corpus/" + fs::relative(file, root, ec).string();
        benchmark::RegisterBenchmark(name.c_str(), bm_corpus, bytes)->MinTime(0.05);
    }
}

void register_all() {
    const std::vector<size_t> sizes = sizes_from_env();
    const char *const sized_parse[] = {"iptv", "plain", "streaming", "cue"};
    auto at = [](const char *group, const std::string &kind, size_t mb) {
        return std::string(group) + "/" + kind + "/" + std::to_string(mb) + "MB";
    };
    for (const char *kind : sized_parse)
        for (size_t mb : sizes) {
            benchmark::RegisterBenchmark(at("parse", kind, mb).c_str(), bm_parse, kind, mb);
            benchmark::RegisterBenchmark(at("parse_cold", kind, mb).c_str(), bm_parse_cold, kind, mb);
            benchmark::RegisterBenchmark(at("floor", kind, mb).c_str(), bm_floor, kind, mb);
            benchmark::RegisterBenchmark(at("ratio", kind, mb).c_str(), bm_ratio, kind, mb)->UseManualTime();
        }
    benchmark::RegisterBenchmark("parse/cue99", bm_parse, "cue99", size_t{0});
    benchmark::RegisterBenchmark("parse_cold/cue99", bm_parse_cold, "cue99", size_t{0});
    benchmark::RegisterBenchmark("floor/cue99", bm_floor, "cue99", size_t{0});
    benchmark::RegisterBenchmark("ratio/cue99", bm_ratio, "cue99", size_t{0})->UseManualTime();

    // The fallback routes also through a whole parse, at 10 MB.
    for (const char *kind : {"gbk", "cp1252", "cp1251", "latin1", "utf16"})
        benchmark::RegisterBenchmark(at("parse", kind, 10).c_str(), bm_parse, kind, size_t{10});
    // Detection and its conversion against the chain, on the same texts.
    for (const char *kind : {"gbk", "cp1252", "cp1251", "latin1"})
        benchmark::RegisterBenchmark(at("parse-auto", kind, 10).c_str(), bm_parse_auto, kind, size_t{10});

    for (const char *kind : {"iptv", "streaming"})
        benchmark::RegisterBenchmark(at("detect", kind, 10).c_str(), bm_detect, kind, size_t{10});

    struct Route {
        const char *name;
        const char *kind;
        const char *warning;
    };
    const Route routes[] = {
        {"utf8-ascii", "plain", ""},
        {"utf8-mixed", "streaming", ""},
        {"utf16le-bom", "utf16", ""},
        {"gbk", "gbk", "encoding: GBK fallback"},
        {"cp1252", "cp1252", "encoding: CP1252 fallback"},
        {"latin1", "latin1", "encoding: latin1 fallback"},
    };
    for (const Route &r : routes)
        benchmark::RegisterBenchmark(at("decode", r.name, 10).c_str(), bm_decode, r.kind, size_t{10},
                                     std::string(r.warning));

    for (const char *kind : {"iptv", "plain", "streaming", "cue"}) {
        benchmark::RegisterBenchmark(at("json", kind, 10).c_str(), bm_json, kind, size_t{10});
        benchmark::RegisterBenchmark(at("json_cold", kind, 10).c_str(), bm_json_cold, kind, size_t{10});
        benchmark::RegisterBenchmark(at("json_ext", kind, 10).c_str(), bm_json_ext, kind, size_t{10});
    }

    // Push parsing against the whole-text parse on one object.
    struct Chunk {
        const char *name;
        size_t bytes;
    };
    const Chunk chunks[] = {{"4K", size_t{4} << 10}, {"64K", size_t{64} << 10}, {"1M", size_t{1} << 20}};
    for (const char *kind : {"iptv", "streaming", "cue"})
        for (size_t mb : sizes) {
            benchmark::RegisterBenchmark(at("object", kind, mb).c_str(), bm_object, kind, mb);
            for (const Chunk &c : chunks) {
                std::string tail = std::string("/") + c.name;
                benchmark::RegisterBenchmark((at("stream", kind, mb) + tail).c_str(), bm_stream, kind, mb, c.bytes,
                                             true);
                benchmark::RegisterBenchmark((at("stream_keep", kind, mb) + tail).c_str(), bm_stream, kind, mb,
                                             c.bytes, false);
            }
            benchmark::RegisterBenchmark((at("stream_ratio", kind, mb) + "/64K").c_str(), bm_stream_ratio, kind, mb,
                                         size_t{64} << 10, true)
                ->UseManualTime();
            benchmark::RegisterBenchmark((at("stream_keep_ratio", kind, mb) + "/64K").c_str(), bm_stream_ratio, kind,
                                         mb, size_t{64} << 10, false)
                ->UseManualTime();
        }

    register_corpus();
}

}  // namespace

int main(int argc, char **argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
