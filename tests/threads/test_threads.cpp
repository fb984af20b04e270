// Parser objects from several threads at once.
//
// Every job (an input and the entry point that takes it) is first run on one
// object in this thread; that outcome (status, the whole record with its
// warnings and JSON text) is the reference. Then threads, each with objects
// of its own, run all jobs many times in orders of their own, interleaved,
// and every outcome must equal the reference. A second test reads one
// finished object from several threads at once through the read-only
// queries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "converters_loaded.h"
#include "face.h"
#include "record.h"
#include "test_util.h"
#include "text_codec.h"

namespace {

using namespace vokra_test;

enum class Entry { Parse, ParseEnc, File, FileEnc, Detect, Stream };

struct Job {
    std::string name;
    Entry entry;
    std::string bytes;             // the input (also written to `path` for the file entries)
    int32_t format = VOKRA_FORMAT_AUTO;
    const char *encoding = nullptr;
    std::string path = {};
};

// A playlist parsed first, so that detection runs on top of a result.
const std::string kUnderDetect = "#EXTM3U\n#EXTINF:3,before\n/before.mp3\n";

// One run of a job on `face`: its status and everything the queries show.
std::string outcome(const Face &face, const Job &job) {
    int32_t status = 0;
    const char *text = job.bytes.data();
    switch (job.entry) {
        case Entry::Parse: status = face.parse(text, job.bytes.size(), job.format); break;
        case Entry::ParseEnc: status = face.parse_enc(text, job.bytes.size(), job.format, job.encoding); break;
        case Entry::File: status = face.parse_file(job.path.c_str()); break;
        case Entry::FileEnc: status = face.parse_file_enc(job.path.c_str(), job.encoding); break;
        case Entry::Detect:
            face.parse(kUnderDetect.data(), kUnderDetect.size(), VOKRA_FORMAT_AUTO);
            status = face.detect(text, job.bytes.size());
            break;
        case Entry::Stream: {  // fed in chunks of 1000 bytes
            vokra_parser *p = face.parser();
            status = vokra_parser_stream_begin(p, job.format, job.encoding);
            for (size_t at = 0; status == VOKRA_OK && at < job.bytes.size(); at += 1000)
                status = vokra_parser_stream_feed(p, text + at, std::min<size_t>(1000, job.bytes.size() - at));
            status = vokra_parser_stream_finish(p);
            break;
        }
    }
    return outcome_text(face, status);
}

// Deterministic bytes of every value, for the hostile inputs.
std::string noise(uint32_t seed, size_t n) {
    std::string out(n, '\0');
    for (char &c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

std::string temp_file(const std::string &name, const std::string &bytes) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("vokra_threads_" + std::to_string(getpid()) + "_" + name))
                           .string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<Job> jobs() {
    const std::string m3u = read_file(data_path("extended.m3u"));
    const std::string cue = read_file(data_path("album.cue"));
    const std::string gbk = read_file(data_path("gbk.m3u"));
    const std::string cp1252 = "#EXTM3U\n#EXTINF:5,Caf\xE9 \x80 \x93Live\x94\n/music/caf\xE9.mp3\n";
    const std::string latin1 = "#EXTM3U\n#EXTINF:7,Gr\xFC\xDF \x81\n/music/gr\xFC\xDF.mp3\n";
    const auto P = Entry::Parse, E = Entry::ParseEnc, S = Entry::Stream;
    // Past the windows of a stream (64 KiB), so that it reads in pieces.
    auto large = [](const std::string &text) {
        std::string out;
        while (out.size() < 200000) out += text;
        return out;
    };
    std::vector<Job> v = {
        {"m3u", P, m3u},
        {"m3u_as_m3u", P, m3u, VOKRA_FORMAT_M3U},
        {"m3u_utf8_mark", P, "\xEF\xBB\xBF" + m3u},
        {"m3u_utf16le", P, to_utf16(m3u, false)},
        {"m3u_utf16be", P, to_utf16(m3u, true)},
        {"cue_utf16le", E, to_utf16(cue, false), VOKRA_FORMAT_CUE, "utf-16le"},
        {"hls", P, read_file(data_path("media.m3u8"))},
        {"streaming", P, read_file(data_path("streaming.txt"))},
        {"cue", P, cue},
        {"named_gbk", E, gbk, VOKRA_FORMAT_AUTO, "gbk"},
        {"named_cp1252", E, cp1252, VOKRA_FORMAT_M3U, "cp1252"},
        {"named_latin1", E, latin1, VOKRA_FORMAT_M3U, "latin1"},
        {"named_utf8", E, m3u, VOKRA_FORMAT_AUTO, "UTF-8"},
        {"fallback_gbk", P, gbk},
        {"fallback_cp1252", P, cp1252},
        {"fallback_latin1", P, latin1},
        {"broken_utf16", P, "\xFF\xFE#\0E\0X\0\x00\xD8"},
        {"broken_named", E, "\xFF\x80\x81", VOKRA_FORMAT_AUTO, "UTF-16BE"},
        {"noise", P, noise(1, 3000)},
        {"noise_as_cue", P, noise(2, 3000), VOKRA_FORMAT_CUE},
        {"noise_as_streaming", E, noise(3, 3000), VOKRA_FORMAT_STREAMING_LIST, "gb18030"},
        {"long_line", P, "#EXTM3U\n#EXTINF:1," + std::string(70000, 'x') + "\n/a\n"},
        {"nuls", P, std::string("#EXTM3U\n\0\0#EXTINF:1,a\0b\n/x\0y\n", 27)},
        {"file_m3u", Entry::File, m3u},
        {"file_cue", Entry::File, cue},
        {"file_gbk_named", Entry::FileEnc, gbk, VOKRA_FORMAT_AUTO, "gbk"},
        {"file_gbk_fallback", Entry::File, gbk},
        {"file_utf16be_named", Entry::FileEnc, to_utf16(cue, true), VOKRA_FORMAT_AUTO, "utf16be"},
        {"detect_m3u", Entry::Detect, m3u},
        {"detect_streaming", Entry::Detect, read_file(data_path("streaming.txt"))},
        {"detect_fallback", Entry::Detect, cp1252},
        {"detect_broken_utf16", Entry::Detect, "\xFE\xFF\xD8"},
        {"stream_m3u", S, m3u},
        {"stream_large_m3u", S, large(m3u)},
        {"stream_large_utf16le", S, to_utf16(large(m3u), false)},
        {"stream_large_cue", S, large(cue), VOKRA_FORMAT_CUE},
        {"stream_large_gbk_auto", S, large(gbk), VOKRA_FORMAT_AUTO, "auto"},
        {"stream_large_streaming", S, large(read_file(data_path("streaming.txt")))},
    };
    // Some small files of each corpus folder, when the corpus is there.
    for (const char *folder : {"m3u", "hls", "streaming", "cue"}) {
        int taken = 0;
        for (const std::string &file : corpus_files(folder)) {
            std::string bytes = read_file(file);
            if (bytes.size() > 32768 || taken == 6) continue;
            ++taken;
            v.push_back(Job{file, taken % 2 == 0 ? Entry::File : Entry::Parse, bytes});
        }
    }
    for (Job &job : v)
        if (job.entry == Entry::File || job.entry == Entry::FileEnc) {
            std::string safe = std::filesystem::path(job.name).filename().string();
            job.path = temp_file(safe, job.bytes);
        }
    return v;
}

// Converter modules stay loaded: their loading and unloading by the C
// library happens under locks ThreadSanitizer cannot see.
const auto *const kConverters = ::testing::AddGlobalTestEnvironment(new ConvertersLoaded);

class Threads : public ::testing::Test {
protected:
    void SetUp() override { jobs_ = jobs(); }
    void TearDown() override {
        for (const Job &job : jobs_)
            if (!job.path.empty()) std::filesystem::remove(job.path);
    }
    std::vector<Job> jobs_;
};

constexpr int kThreads = 8;

TEST_F(Threads, ObjectsInParallelGiveTheSerialOutcome) {
    std::vector<std::string> reference;
    {
        Parser serial;
        ASSERT_NE(serial.get(), nullptr);
        for (const Job &job : jobs_) {
            reference.push_back(outcome(serial.face(), job));
            EXPECT_EQ(reference.back().find("problems "), std::string::npos) << job.name << ":\n" << reference.back();
        }
    }
    // Each thread keeps two objects and runs every job on one of them, the
    // jobs in its own rotation, so that all inputs are in flight at once.
    const int rounds = 300 / static_cast<int>(jobs_.size()) + 1;
    std::latch start(kThreads);
    std::vector<std::vector<std::string>> wrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Parser a, b;
            start.arrive_and_wait();
            if (a.get() == nullptr || b.get() == nullptr) {
                wrong[t].push_back("vokra_parser_new failed");
                return;
            }
            const size_t n = jobs_.size();
            for (int r = 0; r < rounds; ++r)
                for (size_t k = 0; k < n; ++k) {
                    size_t j = (k * static_cast<size_t>(2 * t + 1) + static_cast<size_t>(t + r)) % n;
                    const Parser &p = (k + static_cast<size_t>(r)) % 2 == 0 ? a : b;
                    if (outcome(p.face(), jobs_[j]) != reference[j]) wrong[t].push_back(jobs_[j].name);
                }
        });
    }
    for (std::thread &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(wrong[t].empty()) << "thread " << t << ": " << wrong[t].size() << " outcomes differ, first "
                                      << wrong[t].front();
    }
}

// Reads every read-only query (the record without the JSON text, which is
// built on request and so writes) of one finished object from all threads.
TEST_F(Threads, OneFinishedObjectReadFromManyThreads) {
    for (const char *name : {"m3u", "cue", "fallback_gbk", "streaming"}) {
        SCOPED_TRACE(name);
        Parser shared;
        ASSERT_NE(shared.get(), nullptr);
        const Job *job = nullptr;
        for (const Job &j : jobs_)
            if (j.name == name) job = &j;
        ASSERT_NE(job, nullptr);
        outcome(shared.face(), *job);
        Problems p;
        const Record want = take_record(shared.face(), p, false);
        ASSERT_TRUE(p.empty()) << p.text();
        ASSERT_GT(want.items.size(), 0u);
        std::latch start(kThreads);
        std::atomic<int> differing{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                start.arrive_and_wait();
                for (int r = 0; r < 50; ++r) {
                    Problems mine;
                    if (take_record(shared.face(), mine, false) != want || !mine.empty()) ++differing;
                }
            });
        }
        for (std::thread &th : threads) th.join();
        EXPECT_EQ(differing.load(), 0);
    }
}

}  // namespace
