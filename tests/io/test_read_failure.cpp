// A file read that stops part-way. This executable defines fread; the
// library's call reaches it first, and it forwards to the C library's own for
// the first bytes. For a failing read it then swaps the stream's file
// descriptor for one of a folder, so the C library's next read of the stream
// fails as a real one does (EISDIR) and sets the stream's error flag itself.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_util.h"

namespace {

enum class Fault { None, ShortWithError, ShortWithoutError };

Fault g_fault = Fault::None;
size_t g_limit = 0;      // bytes handed over before the read stops
int g_faulty_reads = 0;  // reads the fault was applied to

using FreadFn = size_t (*)(void *, size_t, size_t, std::FILE *);

FreadFn next_fread() {
    static FreadFn fn = reinterpret_cast<FreadFn>(dlsym(RTLD_NEXT, "fread"));
    return fn;
}

}  // namespace

extern "C" size_t fread(void *ptr, size_t size, size_t n, std::FILE *stream) {
    FreadFn real = next_fread();
    if (g_fault == Fault::None || size != 1 || n <= g_limit) return real(ptr, size, n, stream);
    Fault fault = g_fault;
    g_fault = Fault::None;  // one read only
    ++g_faulty_reads;
    size_t got = real(ptr, 1, g_limit, stream);
    if (fault == Fault::ShortWithoutError) return got;
    int dir = ::open("/", O_RDONLY | O_DIRECTORY);
    if (dir < 0 || ::dup2(dir, ::fileno(stream)) < 0) std::abort();
    ::close(dir);
    return got + real(static_cast<char *>(ptr) + got, 1, n - got, stream);
}

namespace {

namespace fs = std::filesystem;

// "#EXTM3U\n" and then `count` locations of ten bytes each: "/0000.mp3\n"...
std::string numbered_playlist(int count) {
    std::string text = "#EXTM3U\n";
    char line[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "/%04d.mp3\n", i);
        text += line;
    }
    return text;
}

class ReadFailure : public testing::Test {
protected:
    void SetUp() override {
        path_ = (fs::temp_directory_path() / ("vokra_io_" + std::to_string(::getpid()) + "_" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name() + ".m3u"))
                    .string();
        std::ofstream(path_, std::ios::binary) << numbered_playlist(6000);  // 60008 bytes
        g_faulty_reads = 0;
    }
    void TearDown() override {
        g_fault = Fault::None;
        std::error_code ec;
        fs::remove(path_, ec);
    }
    int32_t parse_file_with(Fault fault, size_t limit) {
        g_fault = fault;
        g_limit = limit;
        int32_t status = vokra_parse_file(path_.c_str());
        g_fault = Fault::None;
        return status;
    }
    std::string path_;
};

// The previous result: one item, one warning.
void parse_previous() {
    const std::string text = "#EXTM3U\n#EXTINF:2,Previous\n/previous.mp3\n#\n";
    ASSERT_EQ(vokra_parse(text.data(), text.size(), VOKRA_FORMAT_M3U), VOKRA_OK);
}

void expect_previous_kept() {
    ASSERT_EQ(vokra_item_count(), 1);
    EXPECT_STREQ(vokra_item_location(0), "/previous.mp3");
    EXPECT_STREQ(vokra_item_title(0), "Previous");
    EXPECT_EQ(vokra_item_duration_ms(0), 2000);
    ASSERT_EQ(vokra_warning_count(), 1);
    EXPECT_STREQ(vokra_warning(0), "m3u: unknown tag");
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U);
}

TEST_F(ReadFailure, ErrorPartWayIsAnIoFailure) {
    for (size_t limit : {size_t{0}, size_t{3008}, size_t{40000}}) {
        SCOPED_TRACE(limit);
        parse_previous();
        g_faulty_reads = 0;
        EXPECT_EQ(parse_file_with(Fault::ShortWithError, limit), VOKRA_ERR_IO);
        EXPECT_EQ(g_faulty_reads, 1);  // the library's read came through here
        EXPECT_EQ(std::string(vokra_last_error()), "io: " + std::string(std::strerror(EISDIR)));
        expect_previous_kept();
    }
}

// For contrast: a short read without the error flag is the end of a file
// that shrank, and the bytes read are parsed.
TEST_F(ReadFailure, ShortReadWithoutErrorParsesWhatWasRead) {
    parse_previous();
    ASSERT_EQ(parse_file_with(Fault::ShortWithoutError, 8 + 300 * 10), VOKRA_OK);
    EXPECT_EQ(g_faulty_reads, 1);
    EXPECT_STREQ(vokra_last_error(), "");
    ASSERT_EQ(vokra_item_count(), 300);
    EXPECT_STREQ(vokra_item_location(299), "/0299.mp3");
}

// And with no fault the whole file is read.
TEST_F(ReadFailure, NoFault) {
    ASSERT_EQ(vokra_parse_file(path_.c_str()), VOKRA_OK);
    EXPECT_EQ(g_faulty_reads, 0);
    ASSERT_EQ(vokra_item_count(), 6000);
    EXPECT_STREQ(vokra_item_location(5999), "/5999.mp3");
}

}  // namespace
