// Names that only the platform converter serves, alternated on parser
// objects from several threads at once. Unlike the other thread tests, this
// program keeps no converter descriptors of its own: the modules stay loaded
// only because the objects keep theirs, so a library that opened and closed
// its descriptors parse after parse would load and unload the modules here
// again and again, which ThreadSanitizer reports (the loader's locks are
// invisible to it), and the module check below would fail in any build.
#include <gtest/gtest.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "face.h"
#include "record.h"
#include "test_util.h"

namespace {

using namespace vokra_test;

struct Job {
    const char *encoding;
    const char *module;  // glibc's module file for it
    std::string bytes;
    const char *location;  // of the first item, in UTF-8
};

// Bytes 0xC0..0xDF read as a letter in all three encodings (which have no
// built-in decoder, so the platform converter reads them).
const std::string kText = "#EXTM3U\n#EXTINF:3,\xC1\xC2\xC3\n/\xD0\xD1.mp3\n#EXTINF:4,b\n/b\xDF.mp3\n";

const Job kJobs[] = {
    {"koi8-t", "KOI8-T.so", kText, "/\xD0\xBF\xD1\x8F.mp3"},
    {"pt154", "PT154.so", kText, "/\xD0\xA0\xD0\xA1.mp3"},
    {"iso-8859-14", "ISO8859-14.so", kText, "/\xC5\xB4\xC3\x91.mp3"},
};

bool module_loaded(const char *file) {
    struct Search {
        const char *file;
        bool found;
    } search{file, false};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            const char *slash = std::strrchr(info->dlpi_name, '/');
            if (slash != nullptr && std::strcmp(slash + 1, s->file) == 0) s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// Status, items, warnings and the JSON text of one parse.
std::string outcome(const Face &face, const Job &job) {
    return outcome_text(face, face.parse_enc(job.bytes.data(), job.bytes.size(), VOKRA_FORMAT_AUTO, job.encoding));
}

// An object keeps the module of each name it has converted with loaded,
// however many conversions with other names follow, until it is freed.
TEST(ConverterModules, StayLoadedWhileTheObjectLives) {
    VOKRA_SKIP_WITHOUT_ICONV();
    for (const Job &job : kJobs) ASSERT_FALSE(module_loaded(job.module)) << job.module << " loaded before any parse";
    {
        Parser p;
        ASSERT_NE(p.get(), nullptr);
        for (const Job &job : kJobs) {
            ASSERT_EQ(p.face().parse_enc(job.bytes.data(), job.bytes.size(), VOKRA_FORMAT_AUTO, job.encoding),
                      VOKRA_OK)
                << job.encoding << ": " << p.face().last_error();
            EXPECT_STREQ(p.face().item_location(0), job.location) << job.encoding;
        }
        // The C library unloads a module a few releases after its last
        // descriptor is closed; twenty conversions with the other names
        // leave the first one loaded only if the object holds it.
        for (int i = 0; i < 20; ++i) {
            const Job &job = kJobs[1 + i % 2];
            ASSERT_EQ(p.face().parse_enc(job.bytes.data(), job.bytes.size(), VOKRA_FORMAT_AUTO, job.encoding),
                      VOKRA_OK);
        }
        for (const Job &job : kJobs) EXPECT_TRUE(module_loaded(job.module)) << job.module;
        // A clear closes the object's descriptors; the module goes a few
        // releases later, here those of a second object.
        p.face().clear();
        Parser q;
        ASSERT_NE(q.get(), nullptr);
        for (int i = 0; i < 20; ++i) {
            const Job &job = kJobs[1 + i % 2];
            ASSERT_EQ(q.face().parse_enc(job.bytes.data(), job.bytes.size(), VOKRA_FORMAT_AUTO, job.encoding),
                      VOKRA_OK);
        }
        EXPECT_FALSE(module_loaded(kJobs[0].module)) << "the clear kept a descriptor open";
    }
}

constexpr int kThreads = 8;
constexpr int kParsesPerThread = 600;

// Eight threads, an object each, alternate the three names; every outcome
// equals the one a single object gives in this thread first. That object
// lives on beside the threads, as a host's other objects would.
TEST(ConverterModules, NamesAlternatedOnManyThreads) {
    Parser serial;
    ASSERT_NE(serial.get(), nullptr);
    std::vector<std::string> reference;
    for (const Job &job : kJobs) {
        reference.push_back(outcome(serial.face(), job));
        EXPECT_EQ(reference.back().find("problems "), std::string::npos) << job.encoding << ":\n" << reference.back();
        if (VOKRA_TEST_ICONV) {
            EXPECT_EQ(reference.back().rfind("status 0\n", 0), 0u) << reference.back();
        }
    }
    std::latch start(kThreads);
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            Parser p;
            start.arrive_and_wait();
            if (p.get() == nullptr) {
                wrong[t] = -1;
                return;
            }
            for (int i = 0; i < kParsesPerThread; ++i) {
                size_t j = static_cast<size_t>(i + t) % (sizeof kJobs / sizeof kJobs[0]);
                if (outcome(p.face(), kJobs[j]) != reference[j]) ++wrong[t];
            }
        });
    }
    for (std::thread &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
