// Parser objects as such: a null object answers every twin without harm and
// leaves the process-wide result alone; in AddressSanitizer builds a text
// kept past the next parse of its object is reported when read.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "face.h"
#include "record.h"
#include "test_util.h"

namespace {

using vokra_test::Face;
using vokra_test::Parser;

// Widens to int64_t so that 32-bit statuses and counts and 64-bit frame values share one text
// form, which lets a single string column in the table hold each expected answer.
std::string num(int64_t v) { return std::to_string(v); }
// The added quotes keep a null pointer apart from real text: nullptr gives null, an empty string
// gives a bare pair of quotes, and a string spelling null would still come out quoted.
std::string text(const char *s) { return s != nullptr ? "\"" + std::string(s) + "\"" : "null"; }

// One expectation of the table. The call sits in a std::function so that it runs inside the test's
// loop, after the snapshots are taken, and not while the table is being built at start-up.
struct NullRow {
    const char *twin;
    std::function<std::string()> call;  // the twin on a null object, its answer as text
    // Compared as exact text, so a string answer must be written here with the quotes that text()
    // adds.
    std::string want;
};

// The array is 28 bytes with its terminating NUL, so callers pass sizeof kM3u - 1, which is 27, to
// keep the NUL out of the parsed text. The stale-text test relies on the title of its one item
// starting with 'a'.
const char kM3u[] = "#EXTM3U\n#EXTINF:1,a\n/a.mp3\n";
// Built at start-up, and read by the rows below only when their lambdas run, so c_str() is taken
// from the finished string.
const std::string kPath = vokra_test::data_path("extended.m3u");

// The expected answers fall into groups: calls that return a status want 4, counts want 0, and
// text lookups want null, except the two JSON texts and last_error, which want a real string.
// Track numbers, frame values, warning lines and catch-up days want -1, since 0 could be a real
// value there. The rows for clear and free return nothing to compare, so reaching "done" is the
// whole check. The row with null bytes passes length 5, so the null object has to be answered
// before the bytes are read.
const std::vector<NullRow> kNullRows = {
    {"parse", [] { return num(vokra_parser_parse(nullptr, kM3u, sizeof kM3u - 1, VOKRA_FORMAT_AUTO)); }, "4"},
    {"parse(null text)", [] { return num(vokra_parser_parse(nullptr, nullptr, 0, VOKRA_FORMAT_M3U)); }, "4"},
    {"parse_enc", [] { return num(vokra_parser_parse_enc(nullptr, kM3u, sizeof kM3u - 1, 0, "gbk")); }, "4"},
    {"parse_file", [] { return num(vokra_parser_parse_file(nullptr, kPath.c_str())); }, "4"},
    {"parse_file(null path)", [] { return num(vokra_parser_parse_file(nullptr, nullptr)); }, "4"},
    {"parse_file_enc", [] { return num(vokra_parser_parse_file_enc(nullptr, kPath.c_str(), "utf-8")); }, "4"},
    {"parse_file_as", [] { return num(vokra_parser_parse_file_as(nullptr, kPath.c_str(), 0, "utf-8")); }, "4"},
    {"clear", [] { vokra_parser_clear(nullptr); return std::string("done"); }, "done"},
    {"free", [] { vokra_parser_free(nullptr); return std::string("done"); }, "done"},
    {"detect", [] { return num(vokra_parser_detect(nullptr, kM3u, sizeof kM3u - 1)); }, "4"},
    {"detect(null bytes)", [] { return num(vokra_parser_detect(nullptr, nullptr, 5)); }, "4"},
    {"result_json", [] { return text(vokra_parser_result_json(nullptr)); }, "\"{}\""},
    {"item_count", [] { return num(vokra_parser_item_count(nullptr)); }, "0"},
    {"item_location", [] { return text(vokra_parser_item_location(nullptr, 0)); }, "null"},
    {"item_title", [] { return text(vokra_parser_item_title(nullptr, 0)); }, "null"},
    {"item_duration_ms", [] { return num(vokra_parser_item_duration_ms(nullptr, 0)); }, "0"},
    {"item_release_date", [] { return num(vokra_parser_item_release_date(nullptr, 0)); }, "0"},
    {"item_attr_count", [] { return num(vokra_parser_item_attr_count(nullptr, 0)); }, "0"},
    {"item_attr_key", [] { return text(vokra_parser_item_attr_key(nullptr, 0, 0)); }, "null"},
    {"item_attr", [] { return text(vokra_parser_item_attr(nullptr, 0, "tvg-id")); }, "null"},
    {"m3u_is_imdb_date_playlist", [] { return num(vokra_parser_m3u_is_imdb_date_playlist(nullptr)); }, "0"},
    {"warning_count", [] { return num(vokra_parser_warning_count(nullptr)); }, "0"},
    {"warning", [] { return text(vokra_parser_warning(nullptr, 0)); }, "null"},
    {"last_error", [] { return text(vokra_parser_last_error(nullptr)); }, "\"\""},
    {"last_errno", [] { return num(vokra_parser_last_errno(nullptr)); }, "0"},
    {"detected_format", [] { return num(vokra_parser_detected_format(nullptr)); }, "0"},
    {"cue_meta", [] { return text(vokra_parser_cue_meta(nullptr, "TITLE")); }, "null"},
    {"cue_track_count", [] { return num(vokra_parser_cue_track_count(nullptr)); }, "0"},
    {"cue_track_field", [] { return text(vokra_parser_cue_track_field(nullptr, 0, "TITLE")); }, "null"},
    {"cue_track_index_count", [] { return num(vokra_parser_cue_track_index_count(nullptr, 0)); }, "0"},
    {"cue_track_index_number", [] { return num(vokra_parser_cue_track_index_number(nullptr, 0, 0)); }, "-1"},
    {"cue_track_index_frames", [] { return num(vokra_parser_cue_track_index_frames(nullptr, 0, 0)); }, "-1"},
    {"cue_track_index_ms", [] { return num(vokra_parser_cue_track_index_ms(nullptr, 0, 0)); }, "-1"},
    {"item_extinf_number", [] { return num(vokra_parser_item_extinf_number(nullptr, 0)); }, "0"},
    {"item_duration_exact_ms", [] { return num(vokra_parser_item_duration_exact_ms(nullptr, 0)); }, "0"},
    {"item_attr_value", [] { return text(vokra_parser_item_attr_value(nullptr, 0, 0)); }, "null"},
    {"item_option_count", [] { return num(vokra_parser_item_option_count(nullptr, 0)); }, "0"},
    {"item_option_tag", [] { return text(vokra_parser_item_option_tag(nullptr, 0, 0)); }, "null"},
    {"item_option_value", [] { return text(vokra_parser_item_option_value(nullptr, 0, 0)); }, "null"},
    {"item_group", [] { return text(vokra_parser_item_group(nullptr, 0)); }, "null"},
    {"m3u_header_attr_count", [] { return num(vokra_parser_m3u_header_attr_count(nullptr)); }, "0"},
    {"m3u_header_attr_key", [] { return text(vokra_parser_m3u_header_attr_key(nullptr, 0)); }, "null"},
    {"m3u_header_attr_value", [] { return text(vokra_parser_m3u_header_attr_value(nullptr, 0)); }, "null"},
    {"m3u_header_attr", [] { return text(vokra_parser_m3u_header_attr(nullptr, "x-tvg-url")); }, "null"},
    {"warning_line", [] { return num(vokra_parser_warning_line(nullptr, 0)); }, "-1"},
    {"cue_track_number", [] { return num(vokra_parser_cue_track_number(nullptr, 0)); }, "-1"},
    {"cue_track_pregap_frames", [] { return num(vokra_parser_cue_track_pregap_frames(nullptr, 0)); }, "-1"},
    {"cue_track_postgap_frames", [] { return num(vokra_parser_cue_track_postgap_frames(nullptr, 0)); }, "-1"},
    {"cue_track_length_frames", [] { return num(vokra_parser_cue_track_length_frames(nullptr, 0)); }, "-1"},
    {"cue_track_length_ms", [] { return num(vokra_parser_cue_track_length_ms(nullptr, 0)); }, "-1"},
    {"cue_rem_count", [] { return num(vokra_parser_cue_rem_count(nullptr)); }, "0"},
    {"cue_rem_key", [] { return text(vokra_parser_cue_rem_key(nullptr, 0)); }, "null"},
    {"cue_rem_value", [] { return text(vokra_parser_cue_rem_value(nullptr, 0)); }, "null"},
    {"cue_rem", [] { return text(vokra_parser_cue_rem(nullptr, "GENRE")); }, "null"},
    {"cue_track_rem_count", [] { return num(vokra_parser_cue_track_rem_count(nullptr, 0)); }, "0"},
    {"cue_track_rem_key", [] { return text(vokra_parser_cue_track_rem_key(nullptr, 0, 0)); }, "null"},
    {"cue_track_rem_value", [] { return text(vokra_parser_cue_track_rem_value(nullptr, 0, 0)); }, "null"},
    {"cue_track_rem", [] { return text(vokra_parser_cue_track_rem(nullptr, 0, "DATE")); }, "null"},
    {"result_json_ext", [] { return text(vokra_parser_result_json_ext(nullptr)); }, "\"{}\""},
    {"set_option", [] { return num(vokra_parser_set_option(nullptr, "title-comma", "first")); }, "4"},
    {"warnings_dropped", [] { return num(vokra_parser_warnings_dropped(nullptr)); }, "0"},
    {"item_catchup_mode", [] { return num(vokra_parser_item_catchup_mode(nullptr, 0)); }, "0"},
    {"item_catchup_days", [] { return num(vokra_parser_item_catchup_days(nullptr, 0)); }, "-1"},
    {"item_catchup_source", [] { return text(vokra_parser_item_catchup_source(nullptr, 0)); }, "null"},
    {"item_catchup_correction_s", [] { return num(vokra_parser_item_catchup_correction_s(nullptr, 0)); }, "0"},
    {"item_tvg_shift_s", [] { return num(vokra_parser_item_tvg_shift_s(nullptr, 0)); }, "0"},
};

// Problems found while taking the snapshot fail the test through EXPECT, not ASSERT, so the record
// is still returned and the caller's comparison still runs.
vokra_test::Record record_of(const Face &face) {
    vokra_test::Problems p;
    vokra_test::Record r = vokra_test::take_record(face, p);
    EXPECT_TRUE(p.empty()) << p.text();
    return r;
}

// Every twin on a null object answers as the header says, and neither the
// process-wide result nor another object changes.
TEST(NullObject, EveryTwinAnswersQuietly) {
    // A second, live result beside the process-wide one, so that a null-object call which wrote to
    // either would show up.
    Parser other;
    ASSERT_NE(other.get(), nullptr);
    const Face wide = Face::process_wide();
    ASSERT_EQ(wide.parse_file(kPath.c_str()), VOKRA_OK);
    ASSERT_EQ(other.face().parse(kM3u, sizeof kM3u - 1, VOKRA_FORMAT_AUTO), VOKRA_OK);
    // Both snapshots must come after the two parses and before the loop. The two faces hold
    // different lists, so they also start from different records.
    const vokra_test::Record wide_before = record_of(wide), other_before = record_of(other.face());
    for (const NullRow &row : kNullRows) EXPECT_EQ(row.call(), row.want) << "vokra_parser_" << row.twin;
    EXPECT_EQ(record_of(wide), wide_before);
    EXPECT_EQ(record_of(other.face()), other_before);
    // The process-wide result outlives this test, unlike `other`, which its destructor frees, so
    // it is cleared by hand.
    wide.clear();
}

// Out-of-range answers of a null object equal those of an empty one.
TEST(NullObject, AnswersAsAnEmptyObject) {
    // Never given anything to parse, so its record shows the answers of a fresh object.
    Parser empty;
    ASSERT_NE(empty.get(), nullptr);
    vokra_test::Record none = record_of(Face::object(nullptr));
    // These two checks have to come before the JSON fields are overwritten below, because the
    // comparison at the end no longer sees what the null object answered.
    EXPECT_EQ(none.json, "{}");
    EXPECT_EQ(none.json_ext, "{}");
    vokra_test::Record fresh = record_of(empty.face());
    none.json = fresh.json;  // the only differences the header names
    none.json_ext = fresh.json_ext;
    EXPECT_EQ(none, fresh);
}

// The file entry with a format and an encoding reads what the bytes entry
// reads from the same bytes with the same format, encoding and options.
TEST(FileAs, ParsesTheFileAsTheBytesEntryParsesItsBytes) {
    const std::string headerless = testing::TempDir() + "vokra-headerless.m3u";
    {
        // The inner block closes the stream, and so flushes it, before a parser opens the file.
        // Binary mode keeps the line ends as written.
        std::ofstream out(headerless, std::ios::binary);
        out << "/music/a.mp3\nhttp://radio.example/b\n";
    }
    struct Case {
        const char *what;
        std::string path;
        // A plain integer, so that a code outside the named formats, such as 9, can be passed too.
        int32_t format;
        const char *encoding;
        const char *option;  // a "name=value" set first, or null
        // Expected from both entries; refused inputs are compared as fully as accepted ones.
        int32_t status;
    };
    const std::vector<Case> cases = {
        {"detection", vokra_test::data_path("extended.m3u"), VOKRA_FORMAT_AUTO, nullptr, nullptr, VOKRA_OK},
        {"named encoding", vokra_test::data_path("gbk.m3u"), VOKRA_FORMAT_M3U, "gbk", nullptr, VOKRA_OK},
        {"streaming list", vokra_test::data_path("streaming.txt"), VOKRA_FORMAT_STREAMING_LIST, "", nullptr, VOKRA_OK},
        {"cue sheet", vokra_test::data_path("album.cue"), VOKRA_FORMAT_CUE, nullptr, nullptr, VOKRA_OK},
        {"headerless, accepted", headerless, VOKRA_FORMAT_M3U, nullptr, "headerless-m3u=accept", VOKRA_OK},
        {"headerless, refused", headerless, VOKRA_FORMAT_M3U, nullptr, nullptr, VOKRA_ERR_FORMAT},
        {"unknown code", vokra_test::data_path("extended.m3u"), 9, nullptr, nullptr, VOKRA_ERR_FORMAT},
        {"HLS code", vokra_test::data_path("extended.m3u"), VOKRA_FORMAT_M3U8_HLS, nullptr, nullptr, VOKRA_ERR_FORMAT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh pair for each case, so an option set for one case cannot carry over into the
        // next, where the same headerless file must be refused.
        Parser file, bytes;
        ASSERT_NE(file.get(), nullptr);
        ASSERT_NE(bytes.get(), nullptr);
        if (c.option != nullptr) {
            // Splits at the first '=': "headerless-m3u=accept" gives the name "headerless-m3u" and
            // the value "accept". An option in the table must contain '=', or strchr returns null
            // here.
            std::string name(c.option, std::strchr(c.option, '=')), value(std::strchr(c.option, '=') + 1);
            ASSERT_EQ(vokra_parser_set_option(file.get(), name.c_str(), value.c_str()), VOKRA_OK);
            ASSERT_EQ(vokra_parser_set_option(bytes.get(), name.c_str(), value.c_str()), VOKRA_OK);
        }
        const std::string text = vokra_test::read_file(c.path);
        // Stops a missing or empty data file from letting two empty results pass as equal.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(vokra_parser_parse_file_as(file.get(), c.path.c_str(), c.format, c.encoding), c.status);
        EXPECT_EQ(vokra_parser_parse_enc(bytes.get(), text.data(), text.size(), c.format, c.encoding), c.status);
        EXPECT_EQ(record_of(file.face()), record_of(bytes.face()));
        // An explicit format is answered back as requested even when the parse was refused: the
        // case with code 9 expects 9. Only the detection case expects 0.
        EXPECT_EQ(vokra_parser_detected_format(file.get()), c.format == VOKRA_FORMAT_AUTO ? 0 : c.format);
    }
    // One object without options goes through three failures in a row, so each check reads the
    // state left by the call just before it.
    Parser p;
    ASSERT_NE(p.get(), nullptr);
    ASSERT_EQ(vokra_parser_parse_file_as(p.get(), headerless.c_str(), VOKRA_FORMAT_M3U, nullptr), VOKRA_ERR_FORMAT);
    EXPECT_EQ(vokra_parser_item_count(p.get()), 0);
    EXPECT_EQ(vokra_parser_parse_file_as(p.get(), nullptr, VOKRA_FORMAT_M3U, nullptr), VOKRA_ERR_ARG);
    EXPECT_STREQ(vokra_parser_last_error(p.get()), "null path");
    EXPECT_EQ(vokra_parser_parse_file_as(p.get(), "/nonexistent/list.m3u", VOKRA_FORMAT_CUE, nullptr), VOKRA_ERR_IO);
    // Read from the object, not from the global errno, which later calls could have changed.
    EXPECT_EQ(vokra_parser_last_errno(p.get()), ENOENT);
    std::remove(headerless.c_str());
}

#if defined(__SANITIZE_ADDRESS__)
#define VOKRA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested in a nested #if because a compiler without __has_feature could not parse it on the same
// line as the defined() check.
#define VOKRA_TEST_ASAN 1
#endif
#endif

#ifdef VOKRA_TEST_ASAN

// A long list, then a one-item list on the same face: the last title of the
// long list now lies in kept, unused memory of the object.
const char *stale_title(const Face &face) {
    // Must be far longer than the one-item list, so that the second parse does not reach the place
    // where "Title 3999" was stored.
    std::string big = "#EXTM3U\n";
    for (int i = 0; i < 4000; ++i)
        big += "#EXTINF:1 tvg-id=\"" + std::to_string(i) + "\",Title " + std::to_string(i) + "\n/m/" +
               std::to_string(i) + ".mp3\n";
    if (face.parse(big.data(), big.size(), VOKRA_FORMAT_M3U) != VOKRA_OK) return nullptr;
    // Taken before the second parse and returned without being read, since reading it here would
    // already trigger the report. A null return means that one of the parses failed.
    const char *title = face.item_title(face.item_count() - 1);
    if (face.parse(kM3u, sizeof kM3u - 1, VOKRA_FORMAT_M3U) != VOKRA_OK) return nullptr;
    return title;
}

char read_first(const char *s) {
    // Volatile forces the load to happen; otherwise the compiler could drop it in the death test,
    // where the result is not used.
    volatile const char *p = s;
    return p[0];
}

// The parameter picks the face: true for the process-wide functions, false for a parser object.
class StaleText : public ::testing::TestWithParam<bool> {};

TEST_P(StaleText, ReadAfterTheNextParseIsReported) {
    // In this style the child process runs the test again from its start instead of continuing
    // from a fork, so it builds its own stale pointer before the fatal read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Parser parser;
    ASSERT_NE(parser.get(), nullptr);
    const Face face = GetParam() ? Face::process_wide() : parser.face();
    const char *stale = stale_title(face);
    ASSERT_NE(stale, nullptr);
    // The new result itself reads fine.
    EXPECT_EQ(read_first(face.item_title(0)), 'a');
    // The read dies in the child process, and the parent goes on to the clear below. The pattern
    // is the report for memory that is still allocated but marked unusable; a freed block would be
    // reported as heap-use-after-free and fail the match.
    EXPECT_DEATH(read_first(stale), "use-after-poison");
    face.clear();
}

// The lambda names the instances, so a failure reads as ending in /object or /process_wide and not
// in /0 or /1.
INSTANTIATE_TEST_SUITE_P(Faces, StaleText, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &p) { return p.param ? "process_wide" : "object"; });

#endif  // VOKRA_TEST_ASAN

}  // namespace
