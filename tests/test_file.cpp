// The file entry points: failures before the parse keep the previous result
// (a file that cannot be sought among them); a file that is read parses with
// detection and the caller's encoding name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using vokra_test::parse;
using vokra_test::str_or_null;
using vokra_test::warnings;

// A literal's bytes, NUL bytes inside included.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
    // N counts the literal's closing NUL, so N - 1 drops just that one: bytes("a\0b") has N = 4
    // and gives three bytes. Passing the literal alone to std::string would stop at the first NUL.
    return std::string(literal, N - 1);
}

// Built to give exactly one item and one warning: the bare #EXTGRP at the end, without colon or
// value, is what draws "m3u: unknown tag". Changing this text means changing parse_previous and
// expect_previous_kept with it.
const std::string kPrevious = "#EXTM3U\n#EXTINF:1 tvg-id=\"p\",Previous\n/previous.mp3\n#EXTGRP\n";

// A folder of this process's own under the system's temporary folder.
class FileEntry : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test programs running side by side, and the
        // tests within one of them, out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("vokra_file_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process may have had the same id and left its folder behind, so the old
        // content goes first and the test starts with an empty folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code the removal does not throw, so a folder that cannot be removed does
        // not fail a test that has already run.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string write(const std::string &name, const std::string &bytes) {
        fs::path p = dir_ / name;
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before its path is handed out, so the parser sees all the bytes. Binary
        // mode keeps them as given.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    fs::path dir_;
};

// The result of kPrevious, and what every early failure must leave alone.
void parse_previous() {
    // A failed ASSERT leaves only this helper, not the test that called it. The test goes on, and
    // its later checks then report against the wrong starting record.
    ASSERT_EQ(parse(kPrevious, VOKRA_FORMAT_M3U), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 1);
    ASSERT_EQ(vokra_warning_count(), 1);
}

// Goes through the queries rather than a saved copy, so the numbers here are those of kPrevious:
// #EXTINF:1 is one second and reads as 1000 ms.
void expect_previous_kept() {
    EXPECT_EQ(vokra_item_count(), 1);
    EXPECT_STREQ(vokra_item_location(0), "/previous.mp3");
    EXPECT_STREQ(vokra_item_title(0), "Previous");
    EXPECT_STREQ(vokra_item_attr(0, "tvg-id"), "p");
    EXPECT_EQ(vokra_item_duration_ms(0), 1000);
    EXPECT_EQ(warnings(), std::vector<std::string>{"m3u: unknown tag"});
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U);
}

TEST_F(FileEntry, FailuresBeforeTheParseKeepThePreviousResult) {
    // The cases below hold plain pointers into these strings, so the strings are named variables
    // that outlive the table and not temporaries inside it.
    const std::string missing = (dir_ / "no-such-file.m3u").string();
    const std::string below_missing = missing + "/x.m3u";
    const std::string sub = (dir_ / "a-folder").string();
    fs::create_directories(sub);
    struct Case {
        const char *what;
        const char *path;
        const char *encoding;
        int32_t status;
        // Zero stands for a failure without a system error. It also selects the expected message:
        // "null path" for 0, otherwise "io: " and the system's text for the number.
        int err;  // what vokra_last_errno gives
    };
    std::vector<Case> cases = {
        {"null path", nullptr, nullptr, VOKRA_ERR_ARG, 0},
        {"null path with a name", nullptr, "gbk", VOKRA_ERR_ARG, 0},
        {"missing file", missing.c_str(), nullptr, VOKRA_ERR_IO, ENOENT},
        {"missing folder on the way", below_missing.c_str(), nullptr, VOKRA_ERR_IO, ENOENT},
        {"empty path", "", nullptr, VOKRA_ERR_IO, ENOENT},
        {"a folder", sub.c_str(), nullptr, VOKRA_ERR_IO, EISDIR},
        {"a folder, with a name", sub.c_str(), "utf-8", VOKRA_ERR_IO, EISDIR},
        {"the root folder", "/", nullptr, VOKRA_ERR_IO, EISDIR},
    };
    // Folders on file systems that refuse to seek them (tmpfs) fail the same way.
    std::string shm = "/dev/shm";
    // The row is added only where the folder exists, which is why the cases are a vector. The
    // string is declared outside the if, so the pointer stays valid during the loop.
    if (fs::is_directory(shm)) cases.push_back({"a folder in memory", shm.c_str(), nullptr, VOKRA_ERR_IO, EISDIR});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Parsed anew for every case, so that each failure meets a complete record and damage done
        // by one case cannot be blamed on the next. It also gives the errno check below something
        // to test: the "missing file" row leaves ENOENT, which the following round must find reset
        // to 0.
        parse_previous();
        EXPECT_EQ(vokra_last_errno(), 0) << "a parse clears the errno of an earlier failure";
        int32_t status = c.encoding != nullptr ? vokra_parse_file_enc(c.path, c.encoding) : vokra_parse_file(c.path);
        EXPECT_EQ(status, c.status);
        std::string error = c.err != 0 ? "io: " + std::string(std::strerror(c.err)) : "null path";
        EXPECT_EQ(std::string(vokra_last_error()), error);
        EXPECT_EQ(vokra_last_errno(), c.err);
        expect_previous_kept();
    }
    // The last case left EISDIR behind; no parse has run since, so it is the clear itself that
    // must reset the number.
    vokra_clear();
    EXPECT_EQ(vokra_last_errno(), 0);
}

TEST_F(FileEntry, UnreadableFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    std::string path = write("locked.m3u", "#EXTM3U\n/a\n");
    // The permissions are taken away only after the content is written. Removing the file in
    // TearDown still works, since that needs rights on the folder and not on the file.
    fs::permissions(path, fs::perms::none);
    parse_previous();
    EXPECT_EQ(vokra_parse_file(path.c_str()), VOKRA_ERR_IO);
    EXPECT_EQ(std::string(vokra_last_error()), "io: " + std::string(std::strerror(EACCES)));
    EXPECT_EQ(vokra_last_errno(), EACCES);
    expect_previous_kept();
}

// A pipe opens and yields its first byte, but cannot be sought to its end:
// VOKRA_ERR_IO with "seek", and the previous result stays (an object reads
// it to its end).
TEST(FileSeek, FileThatCannotBeSought) {
    std::error_code ec;
    if (!std::filesystem::is_directory("/proc/self/fd", ec)) GTEST_SKIP() << "no /proc/self/fd";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Eight bytes of header line and three of "/b\n" make 11, few enough for the pipe to take
    // without a reader. This is the system's write: the test does not use the fixture that has a
    // method of that name.
    ASSERT_EQ(write(fds[1], "#EXTM3U\n/b\n", 11), 11);
    std::string path = "/proc/self/fd/" + std::to_string(fds[0]);

    ASSERT_EQ(parse("#EXTM3U\n/a\n"), VOKRA_OK);
#ifdef VOKRA_TEST_OBJECT_FACE
    // An object reads the pipe to its end instead.
    close(fds[1]);
    // The write end is closed by now, so the reader meets the end of the data after 11 bytes. With
    // it open, a read to the end would wait for more.
    EXPECT_EQ(vokra_parse_file(path.c_str()), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 1);
    EXPECT_EQ(str_or_null(vokra_item_location(0)), "/b");
#else
    // The write end is still open here, so code that tried to read the pipe to its end would hang.
    // The failed seek must return before that, and "/a" rather than "/b" below shows that no parse
    // took place.
    EXPECT_EQ(vokra_parse_file(path.c_str()), VOKRA_ERR_IO);
    EXPECT_STREQ(vokra_last_error(), "seek");
    EXPECT_EQ(vokra_last_errno(), ESPIPE);
    ASSERT_EQ(vokra_item_count(), 1);
    EXPECT_EQ(str_or_null(vokra_item_location(0)), "/a");
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U);
    close(fds[1]);
#endif
    close(fds[0]);
    vokra_clear();
}

TEST_F(FileEntry, EmptyFileIsParsedWithDetection) {
    std::string path = write("empty.m3u", "");
    parse_previous();
    // An empty file can be opened and read, so the failure is one of format and not of reading:
    // zero bytes reach detection, which recognises nothing. That is why the previous result is
    // gone here, unlike after VOKRA_ERR_IO.
    EXPECT_EQ(vokra_parse_file(path.c_str()), VOKRA_ERR_FORMAT);
    EXPECT_STREQ(vokra_last_error(), "unknown playlist format");
    EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_UNKNOWN);
    EXPECT_EQ(vokra_item_count(), 0);  // this parse reached the driver: the record was cleared
    EXPECT_EQ(vokra_warning_count(), 0);
}

TEST_F(FileEntry, FilesParseWithDetection) {
    struct Case {
        const char *what;
        std::string bytes;
        const char *encoding;
        int32_t status;
        int32_t format;
        // One entry for each item, with "" for an item that has no title line, so the length
        // checks the item count too.
        std::vector<std::string> titles;
        std::vector<std::string> warnings;
    };
    const std::string gbk_title = "\xD6\xD0\xCE\xC4";  // 中文 in GBK
    // The same two characters in UTF-8, three bytes each instead of two. Both GBK rows expect this
    // form, whether the encoding was named or found by the fallback.
    const std::string utf8_title = "\xE4\xB8\xAD\xE6\x96\x87";
    // The UTF-16 literal is split before the 3 because \03 would be read as a single octal escape.
    // Its last unit ends in a written \0, and bytes() drops only the NUL that the compiler adds.
    // Refused rows still name a detected format, as the HLS one shows.
    const Case cases[] = {
        {"M3U", "#EXTM3U\n#EXTINF:5,Song\n/a.mp3\n", nullptr, VOKRA_OK, VOKRA_FORMAT_M3U, {"Song"}, {}},
        {"M3U named GBK", "#EXTM3U\n#EXTINF:5," + gbk_title + "\n/a.mp3\n", "gbk", VOKRA_OK, VOKRA_FORMAT_M3U,
         {utf8_title}, {}},
        {"M3U in GBK without a name falls back", "#EXTM3U\n#EXTINF:5," + gbk_title + "\n/a.mp3\n", nullptr,
         VOKRA_OK, VOKRA_FORMAT_M3U, {utf8_title}, {"encoding: GBK fallback"}},
        {"UTF-16LE with its mark", bytes("\xFF\xFE#\0E\0X\0T\0M\0" "3\0U\0\n\0/\0a\0"), nullptr, VOKRA_OK,
         VOKRA_FORMAT_M3U, {""}, {"m3u: bare path accepted"}},
        {"a NUL byte does not end the file", bytes("#EXTM3U\n/a\0x\n/b\n"), nullptr, VOKRA_OK,
         VOKRA_FORMAT_M3U, {"", ""}, {"m3u: bare path accepted", "m3u: bare path accepted"}},
        {"streaming list", "News,http://a.example/live\n", nullptr, VOKRA_OK, VOKRA_FORMAT_STREAMING_LIST, {"News"},
         {}},
        {"CUE sheet", "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n", nullptr,
         VOKRA_OK, VOKRA_FORMAT_CUE, {"One"}, {}},
        {"HLS manifest", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:9,\nseg.ts\n", nullptr, VOKRA_ERR_FORMAT,
         VOKRA_FORMAT_M3U8_HLS, {}, {}},
        {"list of paths", "/a.mp3\n/b.mp3\n", nullptr, VOKRA_ERR_FORMAT, VOKRA_FORMAT_UNKNOWN, {}, {}},
        {"unknown encoding name", "#EXTM3U\n/a\n", "no-such-charset", VOKRA_ERR_DECODE, 0, {}, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each file is called .txt whatever it holds, so the expected format has to come from the
        // content and not from the extension.
        std::string path = write("f" + std::to_string(n++) + ".txt", c.bytes);
        parse_previous();
        int32_t status = c.encoding != nullptr ? vokra_parse_file_enc(path.c_str(), c.encoding)
                                               : vokra_parse_file(path.c_str());
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(vokra_detected_format(), c.format);
        std::vector<std::string> titles;
        for (int32_t i = 0; i < vokra_item_count(); ++i) titles.push_back(str_or_null(vokra_item_title(i)));
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(warnings(), c.warnings);
        // The file and the same bytes in memory give the same result.
        std::string json = str_or_null(vokra_result_json());
        // The document of the file parse was copied into a string just above, because this parse
        // replaces the returned text. Refused rows are compared as well, by status and by
        // document.
        EXPECT_EQ(parse(c.bytes, VOKRA_FORMAT_AUTO, c.encoding), status);
        EXPECT_EQ(str_or_null(vokra_result_json()), json);
    }
}

// A file larger than any stream buffer is read whole.
TEST_F(FileEntry, LargeFileReadWhole) {
    // Comes to 457,788 bytes: 8 for the header, 14 fixed ones for each of the 20,000 items, and
    // 88,890 digits written twice.
    std::string text = "#EXTM3U\n";
    constexpr int kItems = 20000;
    for (int i = 0; i < kItems; ++i) text += "#EXTINF:" + std::to_string(i) + ",T" + std::to_string(i) + "\n/p\n";
    std::string path = write("large.m3u", text);
    ASSERT_EQ(vokra_parse_file(path.c_str()), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), kItems);
    // The last item is the one a short read would lose. Title and duration both carry its index,
    // so a skipped or doubled item would show as well; 19,999 seconds give 19,999,000 ms, which
    // fits in 32 bits.
    EXPECT_STREQ(vokra_item_title(kItems - 1), ("T" + std::to_string(kItems - 1)).c_str());
    EXPECT_EQ(vokra_item_duration_ms(kItems - 1), (kItems - 1) * 1000);
}

}  // namespace
