// The record as a host sees it: every query of a face read into one value
// that can be compared, printed and checked. Shared by the allocation sweep,
// the fuzz harness and the thread tests.
#ifndef VOKRA_TEST_RECORD_H
#define VOKRA_TEST_RECORD_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "face.h"

namespace vokra_test {

using Text = std::optional<std::string>;  // nullopt: the query gave null

// Problems found while reading, kept in fixed storage: the allocation sweep
// counts live allocations with a report still open.
class Problems {
public:
    void add(const char *format, ...) __attribute__((format(printf, 2, 3)));
    bool empty() const { return n_ == 0; }
    const char *text() const { return buf_; }

private:
    char buf_[4096] = {};
    size_t n_ = 0;
};

inline constexpr size_t kTextLimit = size_t{1} << 22;  // no text of the test inputs comes near

// A returned text, which must end in a NUL within `limit` bytes (a problem
// named `what` when not).
Text read_text(const char *s, size_t limit, const char *what, Problems &p);

struct Attr {
    Text key;
    Text value;
    bool operator==(const Attr &) const = default;
};

struct Item {
    Text location;
    Text title;
    int32_t duration_ms = 0;
    int32_t release_date = 0;
    std::vector<Attr> attrs;
    std::string catchup;  // the five catch-up fields as one line of text
    bool operator==(const Item &) const = default;
};

struct Index {
    int32_t number = 0;
    int64_t frames = 0;
    int32_t ms = 0;
    bool operator==(const Index &) const = default;
};

inline constexpr std::array<const char *, 5> kMetaKeys = {"TITLE", "PERFORMER", "SONGWRITER", "CATALOG",
                                                          "CDTEXTFILE"};
inline constexpr std::array<const char *, 7> kTrackKeys = {"TITLE", "PERFORMER", "SONGWRITER", "ISRC",
                                                           "FILE",  "FLAGS",     "DATATYPE"};

struct Track {
    std::array<Text, kTrackKeys.size()> fields;
    std::vector<Index> indices;
    bool operator==(const Track &) const = default;
};

struct Record {
    std::vector<Item> items;
    int32_t imdb = 0;
    std::vector<Text> warnings;
    int64_t warnings_dropped = 0;  // past the 512 stored
    std::string last_error;
    int32_t last_errno = 0;
    int32_t format = 0;
    std::array<Text, kMetaKeys.size()> meta;
    std::vector<Track> tracks;
    std::string json;
    std::string json_ext;  // every field some query answers, the status and the last error
    bool operator==(const Record &) const = default;
};

// Reads every query of `face`, checking on the way that counts are within
// their limits, texts end in a NUL, and out-of-range indexes answer quietly.
// With `with_json` false the JSON texts are not built (that writes).
Record take_record(const Face &face, Problems &p, bool with_json = true);

// Everything but the warnings, the last error and the JSON: what
// vokra_detect must leave as it was.
bool same_core(const Record &a, const Record &b);

// The record without the last error (and the extended JSON, which carries
// it): what a file parse that fails before reading its file must leave.
Record without_error(Record r);

// The record as lines of text, and the first line where two differ ("" when
// none).
std::vector<std::string> dump(const Record &r, bool with_json = true);

// One outcome as text, for comparing runs: "status N", the dump of the
// face's record, and a "problems" line when reading it found any.
std::string outcome_text(const Face &face, int32_t status);
std::string difference(const Record &a, const Record &b, bool with_json = true);

// UTF-8 in the strict sense of the JSON writer: no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool strict_utf8(std::string_view s);
bool strict_utf8(const Text &t);
bool all_strict_utf8(const Record &r);

}  // namespace vokra_test

#endif  // VOKRA_TEST_RECORD_H
