// The M3U parser: line rules, header and its attributes, tag table, #EXTINF
// numbers (exact durations too), attributes (by slot too) and title,
// #EXTGRP:, location lines, option lines, the IMDb date pass, many items, and
// inputs built to make a careless line cutter quadratic.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

namespace {

using vokra_test::parse;
using vokra_test::str_or_null;
using vokra_test::warnings;

// Each test feeds an M3U text to the library's parser and compares everything the query functions
// then report with expected values written out by hand. Most go through run_body_cases, which puts
// the header line in front, and run_cases, which parses and then compares the items and the
// warnings as whole lists. The queries take no handle: they answer for the latest parse, so a
// result has to be read, or copied into strings, before the next parse replaces it. Limits,
// wrapped numbers and very large inputs are built in code and checked against values worked out
// beforehand.
constexpr const char *kMissingHeader = "Not a valid M3U file. Missing header.";
constexpr const char *kIgnored = "m3u: ignored tag";
constexpr const char *kUnknown = "m3u: unknown tag";
constexpr const char *kInvalid = "m3u: invalid EXTINF";
constexpr const char *kTrimmed = "m3u: location trimmed";
constexpr const char *kBare = "m3u: bare path accepted";

using Attrs = std::vector<std::pair<std::string, std::string>>;

// One item as the queries show it. Attribute values are read by key, so a
// repeated key shows the first value in each of its slots.
struct Item {
    // Expected to be trimmed already: the parser strips white space around a location line and
    // raises a warning when it had to.
    std::string location;
    std::string title;
    // Milliseconds when the number was small enough to scale, the number itself when it was not,
    // and -1 for an entry whose number is missing or negative.
    int32_t duration = -1;
    // Stays 0 for every item unless the whole list qualifies for the date pass, which copies each
    // entry's number here.
    int32_t release = 0;
    // Kept in slot order, and compared in that order: a group taken from #EXTGRP: is expected
    // after the attributes written on the #EXTINF line.
    Attrs attrs;
    // The defaulted comparison covers every member, so a field added to the struct joins all item
    // checks at once and has to be filled by items() too.
    bool operator==(const Item &) const = default;
};

// Texts of the huge-line tests are shown by their length and first bytes.
std::string shown(const std::string &s) {
    // Up to 80 bytes the text is printed whole and escaped. Beyond that only the first 40 bytes
    // and the length appear, so two long texts of equal length that differ further on look the
    // same in a failure message.
    if (s.size() <= 80) return testing::PrintToString(s);
    return testing::PrintToString(s.substr(0, 40)) + "... (" + std::to_string(s.size()) + " bytes)";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Item. Without it a failed comparison would print the struct as raw bytes. Attribute texts are
// printed in full, not shortened.
void PrintTo(const Item &it, std::ostream *os) {
    *os << "{" << shown(it.location) << ", " << shown(it.title) << ", "
        << it.duration << ", " << it.release << ", " << testing::PrintToString(it.attrs) << "}";
}

// The defaults describe a location that had no #EXTINF line: empty title, duration -1, no
// attributes. The release date is always 0 here, so a case that expects a date builds its Item
// directly, as the one with 2 MB of digits does.
Item item(std::string location, std::string title = "", int32_t duration = -1, Attrs attrs = {}) {
    return Item{std::move(location), std::move(title), duration, 0, std::move(attrs)};
}

// Copies the current result out through the public queries. The strings are the caller's own, so
// the list stays valid after another parse; the neighbour test relies on that when it compares an
// earlier parse with later ones.
std::vector<Item> items() {
    std::vector<Item> out;
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        Item it{str_or_null(vokra_item_location(i)), str_or_null(vokra_item_title(i)), vokra_item_duration_ms(i),
                vokra_item_release_date(i), {}};
        for (int32_t a = 0; a < vokra_item_attr_count(i); ++a) {
            std::string key = str_or_null(vokra_item_attr_key(i, a));
            // The lookup by key ignores letter case and returns the first match, so Key=1 KEY=2
            // key=3 reads back as 1, 1, 1. Values slot by slot need vokra_item_attr_value, which
            // has tests of its own.
            it.attrs.emplace_back(key, str_or_null(vokra_item_attr(i, key.c_str())));
        }
        out.push_back(std::move(it));
    }
    return out;
}

// A literal's bytes, NUL bytes inside included.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
    // N counts the literal's closing NUL, so N - 1 is the text alone. Passing the length matters:
    // the constructor that takes only a pointer would stop at the first NUL inside. For example
    // "\0#EXTM3U\n" gives nine bytes here and would give none there.
    return std::string(literal, N - 1);
}

// The comparison is exact in both directions: an empty warnings list claims that the parse raised
// none, and an empty items list that it made none.
struct Case {
    const char *what;
    std::string text;
    std::vector<Item> items;
    std::vector<std::string> warnings;
};

// Parses every case as M3U: status 0, format 0, the items and warnings given.
void run_cases(const std::vector<Case> &cases) {
    // Each parse replaces the previous result, so the cases don't depend on their order. The
    // checks are EXPECT rather than ASSERT, so one wrong case doesn't keep the ones after it from
    // running.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.text, VOKRA_FORMAT_M3U), VOKRA_OK);
        // A parse that raised warnings still counts as a success and must leave the error text
        // empty, since warnings are reported only through their own list.
        EXPECT_STREQ(vokra_last_error(), "");
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U);
        EXPECT_EQ(items(), c.items);
        EXPECT_EQ(warnings(), c.warnings);
    }
}

// As run_cases, for texts that are the header line followed by `text`.
void run_body_cases(std::vector<Case> cases) {
    // The header line draws no warning itself, so each expected warning comes from the case's own
    // lines.
    for (Case &c : cases) c.text = "#EXTM3U\n" + c.text;
    run_cases(cases);
}

// --- line rules ---------------------------------------------------------------

TEST(M3uLines, LineEnds) {
    // Both entries have an #EXTINF line, so no bare-path warning is due. A surplus line end only
    // makes a blank line, which is skipped, so endings as different as LF, CR CR LF and LF CR all
    // have to give exactly these two items.
    const std::vector<Item> two = {item("/a.mp3", "A", 1000), item("/b.mp3", "B", 2000)};
    run_cases({
        {"LF", "#EXTM3U\n#EXTINF:1,A\n/a.mp3\n#EXTINF:2,B\n/b.mp3\n", two, {}},
        {"CR", "#EXTM3U\r#EXTINF:1,A\r/a.mp3\r#EXTINF:2,B\r/b.mp3\r", two, {}},
        {"CRLF", "#EXTM3U\r\n#EXTINF:1,A\r\n/a.mp3\r\n#EXTINF:2,B\r\n/b.mp3\r\n", two, {}},
        {"mixed", "#EXTM3U\r\n#EXTINF:1,A\r/a.mp3\n#EXTINF:2,B\r\n/b.mp3\r", two, {}},
        {"no final line end", "#EXTM3U\n#EXTINF:1,A\n/a.mp3\n#EXTINF:2,B\n/b.mp3", two, {}},
        {"no final line end after CR", "#EXTM3U\r#EXTINF:1,A\r/a.mp3\r#EXTINF:2,B\r/b.mp3", two, {}},
        {"LF CR is two line ends around an empty line", "#EXTM3U\n\r#EXTINF:1,A\n\r/a.mp3\n\r#EXTINF:2,B\n\r/b.mp3\n\r",
         two, {}},
        {"CR CR LF", "#EXTM3U\r\r\n#EXTINF:1,A\r\r\n/a.mp3\r\r\n#EXTINF:2,B\r\r\n/b.mp3", two, {}},
        {"blank lines of every white space byte", "\n \t\v\f\r\n#EXTM3U\n\t\n#EXTINF:1,A\n \n/a.mp3\n\v\f\n"
         "#EXTINF:2,B\n/b.mp3\n\n\n", two, {}},
        {"a lone CR at the very end", "#EXTM3U\n#EXTINF:1,A\n/a.mp3\r", {item("/a.mp3", "A", 1000)}, {}},
        {"CR LF pair never yields an empty location", "#EXTM3U\r\n/a\r\n", {item("/a")}, {kBare}},
    });
}

// Every line end and NUL at every offset of the 64-byte blocks the line scan
// works in: each case is one text of lines of growing length.
TEST(M3uLines, LineEndsAtEveryBlockOffset) {
    struct Ending {
        const char *name;
        std::string after;  // what follows the location's content
    };
    // The lengths 8 and 3 are given because these texts start with a NUL, at which a plain
    // conversion from a literal would stop and yield an empty ending. In both, the content ends at
    // the NUL while the line itself runs on to the LF.
    const Ending endings[] = {
        {"LF", "\n"},
        {"CR", "\r"},
        {"CRLF", "\r\n"},
        {"NUL, junk, LF", std::string("\0junk\tx\n", 8)},
        {"NUL, CR, LF", std::string("\0\r\n", 3)},
    };
    std::vector<Case> cases;
    for (const Ending &ending : endings) {
        Case c{ending.name, "#EXTM3U\n", {}, {}};
        // Every round makes the location one byte longer while the title length cycles through 0
        // to 36, so line starts and ends drift over all block offsets. The longest location has
        // 144 bytes, more than two blocks. At n = 37, 74 and 111 the title is empty, which has to
        // work as well.
        for (int n = 1; n <= 140; ++n) {
            std::string title(static_cast<size_t>(n % 37), 't');
            // A TAB and a VT inside the location are passed over by the scan.
            std::string location = "/" + std::string(static_cast<size_t>(n), 'x') + "\t\vy";
            // The y that closes the location keeps the TAB and the VT inside it. At the end they
            // would be trimmed off, and the trim warning would break the empty warnings list.
            c.text += "#EXTINF:1," + title + ending.after + location + ending.after;
            c.items.push_back(item(location.c_str(), title.c_str(), 1000));
        }
        cases.push_back(std::move(c));
    }
    run_cases(cases);
}

// The rule under test: a NUL ends the content of its line, but the next line starts only after the
// real line end. Whatever lies between is dropped without a warning.
TEST(M3uLines, NulBytesEndALine) {
    // Junk after a NUL that runs over many blocks, control bytes in it, and
    // lines of every kind after it, the blocks beyond its end whole ones.
    const std::string far = "/" + std::string(300, 'f');
    // The count 11 covers the 8 bytes of the header line, the two of /a and the NUL. The TAB, VT
    // and FF in the junk must not be taken for line ends, and the last location has no line end at
    // all, so the scan also finishes at the end of the input.
    const std::string far_junk = std::string("#EXTM3U\n/a\0", 11) + std::string(1500, 'j') + "\t\v\f" +
                                 std::string(700, 'k') + "\r\n/b\r/c\n" + std::string("/d\0\n", 4) + far;
    // The cut comes before the line is interpreted. In #EXTINF:1,Ti followed by NUL and tle,x the
    // second comma is never seen, so the title is Ti and not x. A NUL before the colon hides the
    // colon, which makes the line an invalid #EXTINF.
    run_cases({
        {"NUL, then junk over many blocks", far_junk, {item("/a"), item("/b"), item("/c"), item("/d"), item(far)},
         {kBare, kBare, kBare, kBare, kBare}},
        {"NUL inside a location line", bytes("#EXTM3U\n#EXTINF:1,A\n/a.mp3\0 junk\n#EXTINF:2,B\n/b.mp3\n"),
         {item("/a.mp3", "A", 1000), item("/b.mp3", "B", 2000)}, {}},
        {"NUL inside an EXTINF line: the title is cut", bytes("#EXTM3U\n#EXTINF:1,Ti\0tle,x\n/a\n"),
         {item("/a", "Ti", 1000)}, {}},
        {"NUL before the colon: an EXTINF without colon", bytes("#EXTM3U\n#EXTINF\0:5,T\n/a\n"), {item("/a")},
         {kInvalid}},
        {"NUL at the start of a line makes it blank", bytes("#EXTM3U\n\0/ignored\n/a\n"), {item("/a")}, {kBare}},
        {"NUL after the header", bytes("#EXTM3U\0junk\n/a\n"), {item("/a")}, {kBare}},
        {"a line after NUL bytes is read normally", bytes("#EXTM3U\n/a\0\0\0\n\0\0\n/b\0x\r\n/c"),
         {item("/a"), item("/b"), item("/c")}, {kBare, kBare, kBare}},
        {"NUL before the trailing blanks: no trim warning", bytes("#EXTM3U\n/a\0  \n"), {item("/a")}, {kBare}},
    });
}

// --- header ---------------------------------------------------------------------

TEST(M3uHeader, Accepted) {
    // The header has to be the first line that isn't blank. Its seven bytes are compared after
    // trimming and without regard to case, and what follows them on the line can't refuse it. One
    // byte-order mark is skipped; the refusal test has the text with two.
    run_cases({
        {"header only", "#EXTM3U\n", {}, {}},
        {"header only, no line end", "#EXTM3U", {}, {}},
        {"lower case", "#extm3u\n/a\n", {item("/a")}, {kBare}},
        {"mixed case", "#ExtM3u\n/a\n", {item("/a")}, {kBare}},
        {"leading white space on the line", " \t\v#EXTM3U\n/a\n", {item("/a")}, {kBare}},
        {"more text after the seven bytes", "#EXTM3U x-tvg-url=\"http://e/x.xml\" tvg-shift=1\n/a\n", {item("/a")},
         {kBare}},
        {"an 8 right after", "#EXTM3U8\n/a\n", {item("/a")}, {kBare}},
        {"blank lines before", "\n\r\n   \n\t\n#EXTM3U\n/a\n", {item("/a")}, {kBare}},
        {"byte-order mark before", "\xEF\xBB\xBF#EXTM3U\n/a\n", {item("/a")}, {kBare}},
        {"a second header is an unknown tag", "#EXTM3U\n#EXTM3U\n/a\n", {item("/a")}, {kUnknown, kBare}},
    });
}

TEST(M3uHeader, Refused) {
    // Blank lines may precede the header, but a comment, a tag or a location ahead of it refuses
    // the text: the parser does not look for the header further down.
    const std::string cases[] = {
        "",
        " \t\r\n\n\v\f",
        "/a.mp3\n#EXTM3U\n",
        "#EXTINF:1,A\n/a\n",
        "# comment\n#EXTM3U\n",
        "#EXTM3\n/a\n",
        "#EXT M3U\n",
        "EXTM3U\n",
        bytes("#EXT\0M3U\n/a\n"),
        bytes("\0#EXTM3U\n"),  // the line is blank: its content ends at once
        "\xEF\xBB\xBF\xEF\xBB\xBF#EXTM3U\n",
    };
    for (const std::string &text : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        // A result with items first: the refusal leaves none behind.
        ASSERT_EQ(parse("#EXTM3U\n/x\n", VOKRA_FORMAT_M3U), VOKRA_OK);
        // A refusal replaces the earlier result as fully as a success does: no items and no
        // warnings remain, and the error text is set. The detected format still reports M3U, the
        // format that was asked for.
        EXPECT_EQ(parse(text, VOKRA_FORMAT_M3U), VOKRA_ERR_FORMAT);
        EXPECT_STREQ(vokra_last_error(), kMissingHeader);
        EXPECT_EQ(vokra_item_count(), 0);
        EXPECT_EQ(vokra_warning_count(), 0);
        EXPECT_EQ(vokra_detected_format(), VOKRA_FORMAT_M3U);
        EXPECT_EQ(vokra_m3u_is_imdb_date_playlist(), 0);
    }
}

TEST(M3uHeader, HeaderAttributes) {
    // The word junk has no equals sign and is skipped, which is why three attributes are expected.
    // No format is passed, so the text also has to be recognised as M3U.
    ASSERT_EQ(parse("#EXTM3U x-tvg-url=\"http://e/epg.xml\" tvg-shift=2 Url-Tvg=\"a b\" junk\n"
                    "#EXTINF:-1 tvg-id=\"x\",A\nhttp://a\n"),
              VOKRA_OK);
    ASSERT_EQ(vokra_m3u_header_attr_count(), 3);
    const char *keys[] = {"x-tvg-url", "tvg-shift", "Url-Tvg"};
    const char *values[] = {"http://e/epg.xml", "2", "a b"};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(vokra_m3u_header_attr_key(i), keys[i]);
        EXPECT_STREQ(vokra_m3u_header_attr_value(i), values[i]);
    }
    // The lookup ignores case, while the key queries above return each key with the letters it was
    // written in.
    EXPECT_STREQ(vokra_m3u_header_attr("URL-TVG"), "a b");
    EXPECT_EQ(vokra_m3u_header_attr("tvg-id"), nullptr);  // an item's, not the header's
    EXPECT_EQ(vokra_m3u_header_attr(nullptr), nullptr);
    // The header has slots 0 to 2, so 3 is the first index past the end. Like a negative index or
    // a null key, it has to answer null.
    EXPECT_EQ(vokra_m3u_header_attr_key(3), nullptr);
    EXPECT_EQ(vokra_m3u_header_attr_value(-1), nullptr);
    ASSERT_EQ(parse("A,http://a\n"), VOKRA_OK);  // another format has none
    EXPECT_EQ(vokra_m3u_header_attr_count(), 0);
}

// --- tag table -------------------------------------------------------------------

// Each tag line stands between an #EXTINF line and its location: the two
// warned-about kinds leave the pending entry as it was.
TEST(M3uTags, Table) {
    struct Row {
        const char *line;
        const char *warning;  // null: no warning
        Item item;
    };
    // What the location receives if the tag line in between left the pending entry alone: its
    // title, and 5 seconds as 5000 ms.
    const Item kept = item("/a", "Kept", 5000);
    // Tags match by prefix, ignoring case, and some prefixes include the colon. So #extvlcoptions
    // counts as #EXTVLCOPT, while #PLAYLIST without a colon is unknown. #EXTINFO matches #EXTINF:
    // with no colon it is invalid and replaces the pending entry by an empty one, but with a colon
    // it reads as a normal entry.
    const Row rows[] = {
        {"#PLAYLIST:My list", kIgnored, kept},
        {"#playlist:lower", kIgnored, kept},
        {"#PLAYLIST", kUnknown, kept},  // ten bytes compared, the colon among them
        {"#EXTVLCOPT:http-user-agent=x", kIgnored, kept},
        {"#EXTVLCOPT", kIgnored, kept},
        {"#extvlcoptions", kIgnored, kept},
        {"#EXTVLCOP", kUnknown, kept},
        {"#EXTIMG:cover.jpg", kIgnored, kept},
        {"#EXTIMGX", kIgnored, kept},
        {"#EXTIM", kUnknown, kept},
        {"#EXT-X-VERSION:3", kIgnored, kept},
        {"#ext-x-anything", kIgnored, kept},
        {"#EXT-X-", kIgnored, kept},
        {"#EXT-X", kUnknown, kept},
        {"#EXT-X-KEY METHOD=NONE", kIgnored, kept},  // no colon: not an HLS marker
        {"#", kUnknown, kept},
        {"# a comment", kUnknown, kept},
        {"#EXTM3U", kUnknown, kept},
        {"#KODIPROP:inputstream=x", kUnknown, kept},
        {"#EXTGRP", kUnknown, kept},  // eight bytes compared, the colon among them
        {"#EXTGRPX:x", kUnknown, kept},
        {"#EXTALB:Album", kUnknown, kept},
        {"#EXTGRP:Group", nullptr, kept},  // for the next #EXTINF, not this one
        {"#extgrp:lower", nullptr, kept},
        {"#EXTINF:7,New", nullptr, item("/a", "New", 7000)},
        {"#extinf:8,Lower", nullptr, item("/a", "Lower", 8000)},
        {"#EXTINFO", kInvalid, item("/a")},           // seven bytes compared: an #EXTINF without colon
        {"#EXTINFO:9,Other", nullptr, item("/a", "Other", 9000)},
        {"  #EXTIMG:x  ", kIgnored, kept},  // lines are trimmed first
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        std::string text = "#EXTM3U\n#EXTINF:5,Kept\n" + std::string(row.line) + "\n/a\n";
        ASSERT_EQ(parse(text, VOKRA_FORMAT_M3U), VOKRA_OK);
        EXPECT_EQ(items(), std::vector<Item>{row.item});
        std::vector<std::string> expected;
        // A row can expect one warning at most. The location adds none, because an #EXTINF line
        // always comes before it.
        if (row.warning != nullptr) expected.push_back(row.warning);
        EXPECT_EQ(warnings(), expected);
    }
}

// --- #EXTINF ------------------------------------------------------------------

// One plain entry read back whole: location, title, duration, no warning.
TEST(M3uExtinf, ExtinfEntry) {
    EXPECT_EQ(vokra_test::parse("#EXTM3U\n#EXTINF:123,Song\n/a.mp3\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 1);
    EXPECT_STREQ(vokra_item_location(0), "/a.mp3");
    EXPECT_STREQ(vokra_item_title(0), "Song");
    EXPECT_EQ(vokra_item_duration_ms(0), 123000);
    EXPECT_EQ(vokra_warning_count(), 0);
}

// The number, seen through duration_ms and, with an IMDb title, through the
// release date (the pass copies the number when it is at least 1).
TEST(M3uExtinf, Numbers) {
    struct Row {
        const char *number;  // the text between the colon and ",tt1"
        int32_t value;       // the number read; only values >= 1 are visible
        // Negative numbers give -1 and numbers up to 2147483 are multiplied by 1000. From 2147484
        // on the product would exceed the 32-bit limit of 2147483647, so the number is kept
        // unscaled.
        int32_t duration;
    };
    // Digits accumulate modulo 2^32, the result is read as signed, and the minus sign applies to
    // the wrapped value. So 4294967297 becomes 1 and gives 1000 ms, while -4294967295 first wraps
    // to -1 and is then negated to 1, which gives 1000 ms as well.
    const Row rows[] = {
        {"-1", -1, -1},
        {"-5", -5, -1},
        {"-", -1, -1},
        {"", -1, -1},
        {"0", 0, 0},
        {"-0", 0, 0},
        {"1", 1, 1000},
        {"180", 180, 180000},
        {"180.5", 180, 180000},       // the point starts the attribute region
        {"  42", 42, 42000},          // white space after the colon
        {"\t42 ", 42, 42000},
        {"0000000042", 42, 42000},
        {"+5", -1, -1},               // no plus sign
        {"- 5", -1, -1},              // the sign must touch the digits
        {"2147483", 2147483, 2147483000},  // the largest scaled value
        {"2147484", 2147484, 2147484},     // the first one kept unscaled
        {"20240131", 20240131, 20240131},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", INT32_MIN, -1},  // wraps modulo 2^32
        {"4294967295", -1, -1},
        {"4294967296", 0, 0},
        {"4294967297", 1, 1000},
        {"-4294967297", -1, -1},
        {"-4294967295", 1, 1000},
        {"-2147483648", INT32_MIN, -1},
        {"123456789012345678901234567890", 1312754386, 1312754386},
        {"999999999999999999999999999999", 1073741823, 1073741823},
        {"100000000000000000000000000000", -1610612736, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.number);
        std::string text = "#EXTM3U\n#EXTINF:" + std::string(row.number) + ",tt1\n/a\n";
        ASSERT_EQ(parse(text, VOKRA_FORMAT_M3U), VOKRA_OK);
        ASSERT_EQ(vokra_item_count(), 1);
        EXPECT_EQ(vokra_item_duration_ms(0), row.duration);
        EXPECT_STREQ(vokra_item_title(0), "tt1");
        // With a title that starts with tt the list qualifies exactly when the number is at least
        // 1. The release date then shows the number unscaled, where the duration alone could not
        // tell a scaled value from a raw one.
        EXPECT_EQ(vokra_m3u_is_imdb_date_playlist(), row.value >= 1 ? 1 : 0);
        EXPECT_EQ(vokra_item_release_date(0), row.value >= 1 ? row.value : 0);
    }
}

TEST(M3uExtinf, TitleAndColon) {
    // The title follows the last comma outside quotes, with quotes counted from left to right over
    // the whole line, title included. In -1,say "hi, there" the second comma lies between quotes,
    // so the first one splits. In 5,Artist, Song both are outside, and only Song remains.
    run_body_cases({
        {"the example", "#EXTINF:123,Song\n/a.mp3\n", {item("/a.mp3", "Song", 123000)}, {}},
        {"no colon", "#EXTINF 5,Title\n/a\n", {item("/a")}, {kInvalid}},
        {"bare #EXTINF", "#EXTINF\n/a\n", {item("/a")}, {kInvalid}},
        {"the first colon anywhere in the line", "#EXTINFX:5,T\n/a\n", {item("/a", "T", 5000)}, {}},
        {"only a colon", "#EXTINF:\n/a\n", {item("/a")}, {}},
        {"colon, comma, title", "#EXTINF:,Title\n/a\n", {item("/a", "Title")}, {}},
        {"no comma: no title", "#EXTINF:5\n/a\n", {item("/a", "", 5000)}, {}},
        {"title trimmed", "#EXTINF:5,  Spaced out \t\n/a\n", {item("/a", "Spaced out", 5000)}, {}},
        {"the last comma outside quotes wins", "#EXTINF:5,Artist, Song\n/a\n", {item("/a", "Song", 5000)}, {}},
        {"a comma at the very end: empty title", "#EXTINF:5,Title,\n/a\n", {item("/a", "", 5000)}, {}},
        {"a quoted comma never splits", "#EXTINF:-1 tvg-name=\"The Good, the Bad\",The Good, the Bad\n/a\n",
         {item("/a", "the Bad", -1, {{"tvg-name", "The Good, the Bad"}})}, {}},
        {"a comma after an unclosed quote is inside it", "#EXTINF:-1 a=\"x,Title\n/a\n",
         {item("/a", "", -1, {{"a", "x,Title"}})}, {}},
        {"quotes in the title toggle too", "#EXTINF:-1,say \"hi, there\"\n/a\n", {item("/a", "say \"hi, there\"")},
         {}},
        {"non-ASCII title", "#EXTINF:-1,Первый (HD)\n/a\n", {item("/a", "Первый (HD)")}, {}},
        {"pending entry replaced: two in a row", "#EXTINF:1 a=1,First\n#EXTINF:2,Second\n/a\n",
         {item("/a", "Second", 2000)}, {}},
        {"an invalid EXTINF replaces one too", "#EXTINF:1,First\n#EXTINF\n/a\n", {item("/a")}, {kInvalid}},
        {"an EXTINF at the end makes no item", "#EXTINF:1,A\n/a\n#EXTINF:2,Dangling\n", {item("/a", "A", 1000)}, {}},
        {"an EXTINF at the end, followed by tags and blanks", "#EXTINF:2,Dangling\n\n#EXTGRP:G\n\n", {}, {}},
        {"the entry is used once", "#EXTINF:1,A\n/a\n/b\n", {item("/a", "A", 1000), item("/b")}, {kBare}},
    });
}

TEST(M3uExtinf, Attributes) {
    // Two readings of the quotes can disagree. Finding the title comma toggles at every quote,
    // while an attribute value is quoted only when the quote directly follows the equals sign. In
    // a"b=1 c="x,y",T the quote in the key makes the comma after x count as outside, so c is cut
    // to x and the title becomes y",T.
    run_body_cases({
        {"quoted values with spaces and commas",
         "#EXTINF:-1 tvg-id=\"a b, c\" group-title=\"News, Weather\",T\n/a\n",
         {item("/a", "T", -1, {{"tvg-id", "a b, c"}, {"group-title", "News, Weather"}})}, {}},
        {"unquoted values end at white space", "#EXTINF:-1 a=one two=2\tthree=3,T\n/a\n",
         {item("/a", "T", -1, {{"a", "one"}, {"two", "2"}, {"three", "3"}})}, {}},
        {"an unquoted value keeps '=' and quotes", "#EXTINF:-1 a=x=y b=p\"q\"r,T\n/a\n",
         {item("/a", "T", -1, {{"a", "x=y"}, {"b", "p\"q\"r"}})}, {}},
        {"tokens without '=' are skipped", "#EXTINF:-1 junk a=1 more stuff b=2,T\n/a\n",
         {item("/a", "T", -1, {{"a", "1"}, {"b", "2"}})}, {}},
        {"'=' first is no attribute", "#EXTINF:-1 =x a=1 ==y,T\n/a\n", {item("/a", "T", -1, {{"a", "1"}})}, {}},
        {"back to back after a closing quote", "#EXTINF:-1 a=\"1\"b=\"2\"c=3,T\n/a\n",
         {item("/a", "T", -1, {{"a", "1"}, {"b", "2"}, {"c", "3"}})}, {}},
        {"an unclosed quote runs to the end of the region", "#EXTINF:-1 a=\"1\" b=\"open c=3\n/a\n",
         {item("/a", "", -1, {{"a", "1"}, {"b", "open c=3"}})}, {}},
        {"empty values", "#EXTINF:-1 a= b=\"\" c=,T\n/a\n",
         {item("/a", "T", -1, {{"a", ""}, {"b", ""}, {"c", ""}})}, {}},
        {"repeated keys take slots of their own, case kept", "#EXTINF:-1 Key=1 KEY=2 key=3,T\n/a\n",
         {item("/a", "T", -1, {{"Key", "1"}, {"KEY", "1"}, {"key", "1"}})}, {}},
        {"the number touching a key", "#EXTINF:5a=1,T\n/a\n", {item("/a", "T", 5000, {{"a", "1"}})}, {}},
        {"the fraction of a number is a token", "#EXTINF:180.5 a=1,T\n/a\n", {item("/a", "T", 180000, {{"a", "1"}})},
         {}},
        {"a comma before the attributes becomes part of the key", "#EXTINF:-1,tvg-id=\"C1\" group-title=\"G\",C1\n/a\n",
         {item("/a", "C1", -1, {{",tvg-id", "C1"}, {"group-title", "G"}})}, {}},
        {"nothing after the title comma is an attribute", "#EXTINF:-1 a=1,T b=2\n/a\n",
         {item("/a", "T b=2", -1, {{"a", "1"}})}, {}},
        {"a quoted comma, then the title comma", "#EXTINF:-1 n=\"a,b\",x,y\n/a\n",
         {item("/a", "y", -1, {{"n", "a,b"}})}, {}},
        // A quote outside the quoted values shifts which commas are inside.
        {"a quote in a key", "#EXTINF:-1 a\"b=1 c=\"x,y\",T\n/a\n",
         {item("/a", "y\",T", -1, {{"a\"b", "1"}, {"c", "x"}})}, {}},
        {"a quote in an unquoted value", "#EXTINF:-1 a=p\"q b=\"r,s\",T\n/a\n",
         {item("/a", "s\",T", -1, {{"a", "p\"q"}, {"b", "r"}})}, {}},
        {"a quote in a skipped token", "#EXTINF:-1 x\"y c=\"u,v\",T\n/a\n",
         {item("/a", "v\",T", -1, {{"c", "u"}})}, {}},
        {"non-ASCII keys and values", "#EXTINF:-1 名前=\"値 です\",T\n/a\n", {item("/a", "T", -1, {{"名前", "値 です"}})},
         {}},
        {"an item without EXTINF has none", "/a\n", {item("/a")}, {kBare}},
    });
}

// Lists mostly write every entry's attributes alike, and the parse reads the
// next entries faster for it; an entry must read the same after any other as
// on its own, whatever its neighbour taught.
TEST(M3uExtinf, AnEntryReadsTheSameAfterAnyOther) {
    // The first line is the usual shape, and most others depart from it in one respect: a longer
    // key, other letter case, a missing space, an unclosed quote, a token without a value. Add a
    // line here when the parser learns to recognise another shape.
    const std::vector<std::string> lines = {
        "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"N\" group-title=\"G\",T",
        "#EXTINF:-1 tvg-id=\"b\"  tvg-name=\"M, N\" group-title=\"H\",U",
        "#EXTINF:-1 tvg-id=\"\" tvg-name=\"\" group-title=\"\",V",
        "#EXTINF:-1 tvg-idx=\"c\" tvg-name=N2 group-title=\"G\",T",
        "#EXTINF:-1 TVG-ID=\"a\" tvg-name=\"b\",T",
        "#EXTINF:-1 tvg-id=\"a\"tvg-name=\"b\" group-title=\"G\",T",
        "#EXTINF:-1\ttvg-id=\"a\"\ttvg-name=\"b\",T",
        "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"b\" group-title=\"G\" x-a-much-longer-key=\"v\",T",
        "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"b\" junk group-title=\"G\",T",
        "#EXTINF:-1 tvg-id=\"a\",T",
        "#EXTINF:-1 tvg-id=\"a\" tvg-na,T",
        "#EXTINF:-1 tvg-id=\"a\" tvg-name=,T",
        "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"b,T",
        "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"b\" group-title=\"G\"",
        "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"b\"\"c\",T",
        "#EXTINF:-1 a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\" h=\"8\" i=\"9\" j=\"10\",T",
        "#EXTINF:-1 a=1 b=\"2\" c=3 d=\"4\" e=5 f=\"6\" g=7 h=\"8\" i=9 j=\"10\",T",
        "#EXTINF:5 tvg-id=\"a\" tvg-name=\"b\",T",
        "#EXTINF:3.5 tvg-id=\"a\",T",
        "#EXTINF:3.7 tvg-id=\"a\",T",
        "#EXTINF:-1  tvg-id=\"a\",T",
        "#EXTINF: -1 tvg-id=\"a\",T",
        "#extinf:-1 tvg-id=\"a\",T",
    };
    // A short location leaves too few bytes after the last line for the
    // faster reading; a long one does not.
    for (const std::string &location : {std::string("/l"), "/" + std::string(40, 'l')}) {
        for (const std::string &line : lines) {
            // The line parsed directly after the header gives the reference reading. It ends in
            // the same location and the same end of input as the paired text below, so only the
            // neighbour before it differs.
            ASSERT_EQ(parse("#EXTM3U\n" + line + "\n" + location, VOKRA_FORMAT_M3U), VOKRA_OK);
            const std::vector<Item> alone = items();
            ASSERT_EQ(alone.size(), 1u) << line;
            // Compared separately because Item holds just the 32-bit duration. The lines with 3.5
            // and 3.7 both show 3000 there, so only the exact values, 3500 and 3700, reveal a
            // fraction carried over from the neighbour.
            const int64_t exact = vokra_item_duration_exact_ms(0);
            // Every ordered pair is tried, a line after itself included: 23 lines make 529 pairs
            // for each location. The /t between the two lines uses up the first entry, so the
            // second one starts with nothing pending.
            for (const std::string &before : lines) {
                SCOPED_TRACE(before + " | " + line + " | " + location);
                ASSERT_EQ(parse("#EXTM3U\n" + before + "\n/t\n" + line + "\n" + location, VOKRA_FORMAT_M3U),
                          VOKRA_OK);
                const std::vector<Item> both = items();
                ASSERT_EQ(both.size(), 2u);
                EXPECT_EQ(both[1], alone[0]);
                EXPECT_EQ(vokra_item_duration_exact_ms(1), exact);
            }
        }
    }
}

// Bytes from 0x80 up beside every byte the attribute scans stop at (the
// '=' ending a key, the quotes, the commas inside and outside them), with
// each of those at every place across the first 16- and 64-byte blocks:
// plain char is unsigned on ARM and signed on x86, and the scans must read
// such bytes as neither a key end nor a comma there.
TEST(M3uExtinf, HighBytesBesideTheStopsAtEveryPlace) {
    const std::string e = "\xC3\xA9";  // U+00E9
    // Each added byte of padding moves every later stop byte one place further, so over 81 rounds
    // each of them crosses several 16-byte edges and at least one 64-byte edge.
    for (size_t pad = 0; pad <= 80; ++pad) {
        const std::string key = std::string(pad, 'a') + e;
        // The comma has a high byte on either side and must stay in the value, since it is inside
        // quotes. E2 80 9C is the curly opening quote in UTF-8 and must not toggle quoting. 7F is
        // the last byte value below 0x80.
        const std::string value = "\xE2\x80\x9C," + e + "\x7F" + e;
        const std::string title = e + " T" + e;
        // The second attribute is unquoted and ends in a high byte directly before the title
        // comma, so that comma has to be found with no quote or space next to it.
        const std::string line = "#EXTINF:-1 " + key + "=\"" + value + "\" " + e + "k=v" + e + "," + title;
        SCOPED_TRACE(pad);
        ASSERT_EQ(parse("#EXTM3U\n" + line + "\n/a", VOKRA_FORMAT_M3U), VOKRA_OK);
        EXPECT_EQ(items(), std::vector<Item>{item("/a", title, -1, {{key, value}, {e + "k", "v" + e}})});
    }
}

// "k0=v0 k1=v1 ..." with `n` attributes.
std::string numbered_attrs(int n, const char *prefix = "k") {
    std::string s;
    // Each attribute brings its own leading space, so the result can follow the number directly:
    // two of them give " k0=v0 k1=v1".
    for (int i = 0; i < n; ++i) s += " " + std::string(prefix) + std::to_string(i) + "=v" + std::to_string(i);
    return s;
}

// The expected side of numbered_attrs with its default prefix. The two must number keys and values
// alike, or every test of the limit fails.
Attrs numbered_pairs(int n) {
    Attrs out;
    for (int i = 0; i < n; ++i) out.emplace_back("k" + std::to_string(i), "v" + std::to_string(i));
    return out;
}

TEST(M3uExtinf, SixtyFourAttributes) {
    // An entry holds 64 attributes at most, and the group from #EXTGRP: needs one of those slots.
    // It fits after 63 attributes and is dropped without a warning after 64.
    Attrs with_group = numbered_pairs(63);
    with_group.emplace_back("group-title", "G");
    std::string junk;
    for (int i = 0; i < 100; ++i) junk += " junk" + std::to_string(i);
    // Reaching the limit stops the storing of attributes but not the search for the title comma.
    // With x="a,T as the 65th attribute, x is dropped, yet its open quote still encloses the
    // comma, so the entry has no title.
    run_body_cases({
        {"70 attributes keep the first 64", "#EXTINF:-1" + numbered_attrs(70) + ",T\n/a\n",
         {item("/a", "T", -1, numbered_pairs(64))}, {}},
        {"64 attributes leave no room for the group", "#EXTGRP:G\n#EXTINF:-1" + numbered_attrs(64) + ",T\n/a\n",
         {item("/a", "T", -1, numbered_pairs(64))}, {}},
        {"70 attributes and a group", "#EXTGRP:G\n#EXTINF:-1" + numbered_attrs(70) + ",T\n/a\n",
         {item("/a", "T", -1, numbered_pairs(64))}, {}},
        {"63 attributes and the group make 64", "#EXTGRP:G\n#EXTINF:-1" + numbered_attrs(63) + ",T\n/a\n",
         {item("/a", "T", -1, with_group)}, {}},
        {"skipped tokens do not count", "#EXTINF:-1" + junk + numbered_attrs(64) + ",T\n/a\n",
         {item("/a", "T", -1, numbered_pairs(64))}, {}},
        {"quotes past the 64th attribute still count", "#EXTINF:-1" + numbered_attrs(64) + " x=\"a,T\n/a\n",
         {item("/a", "", -1, numbered_pairs(64))}, {}},
        {"paired quotes past the 64th attribute", "#EXTINF:-1" + numbered_attrs(64) + " x=\"a,b\",T\n/a\n",
         {item("/a", "T", -1, numbered_pairs(64))}, {}},
    });
}

TEST(M3uExtinf, AttributeValuesBySlotKeepRepeatedKeys) {
    ASSERT_EQ(parse("#EXTM3U\n#EXTINF:-1 tvg-id=\"a\" TVG-ID=b empty=\"\",T\nhttp://a\n"), VOKRA_OK);
    ASSERT_EQ(vokra_item_attr_count(0), 3);
    // By slot the repeated key keeps its own value b. The lookup by key, whatever its letter case,
    // would give a for both, and for that reason items() can't test this.
    EXPECT_STREQ(vokra_item_attr_value(0, 0), "a");
    EXPECT_STREQ(vokra_item_attr_value(0, 1), "b");
    EXPECT_STREQ(vokra_item_attr_value(0, 2), "");
    EXPECT_STREQ(vokra_item_attr(0, "tvg-id"), "a");  // the first match, as before
    EXPECT_EQ(vokra_item_attr_value(0, 3), nullptr);
    // The text has one item, so index 1 names no item at all; that gives null just as a slot past
    // the end does.
    EXPECT_EQ(vokra_item_attr_value(1, 0), nullptr);
}

TEST(M3uExtinf, ExactDurationAndExtinfNumber) {
    struct Row {
        const char *number;
        // Milliseconds including the fraction, cut after the third digit and not rounded: 3.14159
        // gives 3141 and 0.1239 gives 123. Anything with a minus sign gives -1, even -0.5, whose
        // whole part alone reads as 0.
        int64_t exact;
        int32_t duration_ms;
        int32_t extinf;
    };
    // The exact value doesn't wrap as the 32-bit ones do: 4294967297.25 is 4294967297250 exactly,
    // but 1 and 1000 in the other two. Values whose milliseconds would not fit 64 bits stop at
    // 9223372036854774000. In the last row the wrapped number is negative, so the minus sign makes
    // it positive and the duration shows it.
    const Row rows[] = {
        {"10.5", 10500, 10000, 10},      {"10", 10000, 10000, 10},   {"0.1239", 123, 0, 0},
        {"3.14159", 3141, 3000, 3},      {"-1", -1, -1, -1},         {"-0.5", -1, 0, 0},
        {"", -1, -1, -1},                {"7.", 7000, 7000, 7},      {"4294967297.25", 4294967297250, 1000, 1},
        {"99999999999999999999", 9223372036854774000, 1661992959, 1661992959},
        // Either side of the 15 digits that are read in one 64-bit pass.
        {"999999999999999", 999999999999999000, -1, -1530494977},
        {"9999999999999999", 9223372036854774000, 1874919423, 1874919423},
        {"123456789012345.5", 123456789012345500, -1, -2045911175},
        {"-999999999999999", -1, 1530494977, 1530494977},
    };
    for (const Row &row : rows) {
        std::string text = std::string("#EXTM3U\n#EXTINF:") + row.number + ",T\nhttp://a\n";
        ASSERT_EQ(parse(text), VOKRA_OK) << row.number;
        EXPECT_EQ(vokra_item_duration_exact_ms(0), row.exact) << row.number;
        EXPECT_EQ(vokra_item_duration_ms(0), row.duration_ms) << row.number;
        EXPECT_EQ(vokra_item_extinf_number(0), row.extinf) << row.number;
    }
    // An index outside the list gives 0 from both queries, which differs from the -1 of an entry
    // that exists but has no number.
    EXPECT_EQ(vokra_item_duration_exact_ms(1), 0);
    EXPECT_EQ(vokra_item_extinf_number(-1), 0);
}

TEST(M3uExtgrp, Groups) {
    // A group waits for the next #EXTINF line, valid or not, and that line uses it up even when
    // its own group-title wins. It is appended after the line's own attributes unless one of them
    // is group-title in any letter case. The whole key is compared: group-titlf and tvg-country
    // have the same eleven bytes in length and must not count as it.
    run_body_cases({
        {"before EXTINF", "#EXTGRP:News\n#EXTINF:1,T\n/a\n", {item("/a", "T", 1000, {{"group-title", "News"}})}, {}},
        {"after the line's own attributes", "#EXTGRP:News\n#EXTINF:1 a=1,T\n/a\n",
         {item("/a", "T", 1000, {{"a", "1"}, {"group-title", "News"}})}, {}},
        {"trimmed", "#EXTGRP:  Sports  \t\n#EXTINF:1,T\n/a\n", {item("/a", "T", 1000, {{"group-title", "Sports"}})},
         {}},
        {"empty group", "#EXTGRP:\n#EXTINF:1,T\n/a\n", {item("/a", "T", 1000, {{"group-title", ""}})}, {}},
        {"blank group", "#EXTGRP:   \n#EXTINF:1,T\n/a\n", {item("/a", "T", 1000, {{"group-title", ""}})}, {}},
        {"lower-case tag", "#extgrp:g\n#EXTINF:1,T\n/a\n", {item("/a", "T", 1000, {{"group-title", "g"}})}, {}},
        {"the line's own group-title wins", "#EXTGRP:News\n#EXTINF:1 group-title=\"Own\",T\n/a\n",
         {item("/a", "T", 1000, {{"group-title", "Own"}})}, {}},
        {"in any letter case", "#EXTGRP:News\n#EXTINF:1 GROUP-Title=\"Own\",T\n/a\n",
         {item("/a", "T", 1000, {{"GROUP-Title", "Own"}})}, {}},
        {"a longer key is another key", "#EXTGRP:News\n#EXTINF:1 group-titles=\"x\",T\n/a\n",
         {item("/a", "T", 1000, {{"group-titles", "x"}, {"group-title", "News"}})}, {}},
        {"a key as long as group-title is another key", "#EXTGRP:News\n#EXTINF:1 group-titlf=x tvg-country=CN,T\n/a\n",
         {item("/a", "T", 1000, {{"group-titlf", "x"}, {"tvg-country", "CN"}, {"group-title", "News"}})}, {}},
        {"the last of two groups", "#EXTGRP:One\n#EXTGRP:Two\n#EXTINF:1,T\n/a\n",
         {item("/a", "T", 1000, {{"group-title", "Two"}})}, {}},
        {"between EXTINF and location: for the next entry", "#EXTINF:1,A\n#EXTGRP:G\n/a\n#EXTINF:2,B\n/b\n",
         {item("/a", "A", 1000), item("/b", "B", 2000, {{"group-title", "G"}})}, {}},
        {"consumed by the next EXTINF even when unused", "#EXTGRP:G\n#EXTINF:1 group-title=\"X\",A\n/a\n"
         "#EXTINF:2,B\n/b\n",
         {item("/a", "A", 1000, {{"group-title", "X"}}), item("/b", "B", 2000)}, {}},
        {"an invalid EXTINF takes it too", "#EXTGRP:G\n#EXTINF\n/a\n", {item("/a", "", -1, {{"group-title", "G"}})},
         {kInvalid}},
        {"location lines leave it pending", "#EXTGRP:G\n/a\n#EXTINF:1,B\n/b\n",
         {item("/a"), item("/b", "B", 1000, {{"group-title", "G"}})}, {kBare}},
        {"a group at the end is dropped", "#EXTINF:1,A\n/a\n#EXTGRP:G\n", {item("/a", "A", 1000)}, {}},
        {"a group never used by the next but one", "#EXTGRP:G\n#EXTINF:1,A\n/a\n#EXTINF:2,B\n/b\n",
         {item("/a", "A", 1000, {{"group-title", "G"}}), item("/b", "B", 2000)}, {}},
    });
}

// --- location lines -------------------------------------------------------------

TEST(M3uLocations, TrimmingAndBarePaths) {
    // Warnings follow the order of the input, and for one line the trim warning precedes the
    // bare-path one. The path in "bare path" can be anything, a URL included: what draws the
    // warning is the absence of a pending #EXTINF entry.
    run_body_cases({
        {"trailing space", "#EXTINF:1,A\n/a.mp3 \n", {item("/a.mp3", "A", 1000)}, {kTrimmed}},
        {"leading tab", "#EXTINF:1,A\n\t/a.mp3\n", {item("/a.mp3", "A", 1000)}, {kTrimmed}},
        {"vertical tab and form feed", "#EXTINF:1,A\n\v/a.mp3\f\n", {item("/a.mp3", "A", 1000)}, {kTrimmed}},
        {"inner spaces stay", "#EXTINF:1,A\n/my song.mp3\n", {item("/my song.mp3", "A", 1000)}, {}},
        {"bare path", "/a.mp3\n", {item("/a.mp3")}, {kBare}},
        {"bare and trimmed: trimmed first", "  /a.mp3  \n", {item("/a.mp3")}, {kTrimmed, kBare}},
        {"each line warns on its own", " /a\n/b\n#EXTINF:1,C\n/c \n",
         {item("/a"), item("/b"), item("/c", "C", 1000)}, {kTrimmed, kBare, kBare, kTrimmed}},
        {"URLs and odd text are locations", "http://h/x?a=1,b=2\nC:\\music\\a.mp3\n\xE4\xB8\xAD.mp3\n",
         {item("http://h/x?a=1,b=2"), item("C:\\music\\a.mp3"), item("\xE4\xB8\xAD.mp3")}, {kBare, kBare, kBare}},
    });
}

// --- option lines ------------------------------------------------------------------

TEST(M3uOptions, OptionLinesBelongToTheNextLocation) {
    // Option lines gather until a location takes them, and an #EXTINF line in between does not
    // clear them: http-referrer stands before the second entry's #EXTINF and still belongs to it.
    // The last location finds nothing pending and gets none.
    ASSERT_EQ(parse("#EXTM3U\n"
                    "#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=UA\n#KODIPROP:inputstream=adaptive\nhttp://a\n"
                    "#EXTVLCOPT:http-referrer=http://r/\n#EXTINF:-1,B\n#EXTHTTP:{\"User-Agent\":\"x, y\"}\nhttp://b\n"
                    "http://c\n"),
              VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), 3);
    struct Row {
        int32_t item;
        std::vector<std::pair<std::string, std::string>> options;
    };
    // The tag is returned without its # and the value is everything after the first colon, so the
    // commas, quotes and further colons of the JSON text survive.
    const Row rows[] = {
        {0, {{"EXTVLCOPT", "http-user-agent=UA"}, {"KODIPROP", "inputstream=adaptive"}}},
        {1, {{"EXTVLCOPT", "http-referrer=http://r/"}, {"EXTHTTP", "{\"User-Agent\":\"x, y\"}"}}},
        {2, {}},
    };
    for (const Row &row : rows) {
        // This one is an ASSERT because the loop below indexes by the expected count; with a wrong
        // count, each slot would only repeat the same failure.
        ASSERT_EQ(vokra_item_option_count(row.item), static_cast<int32_t>(row.options.size())) << row.item;
        for (size_t k = 0; k < row.options.size(); ++k) {
            auto n = static_cast<int32_t>(k);
            EXPECT_EQ(str_or_null(vokra_item_option_tag(row.item, n)), row.options[k].first);
            EXPECT_EQ(str_or_null(vokra_item_option_value(row.item, n)), row.options[k].second);
        }
        EXPECT_EQ(vokra_item_option_tag(row.item, static_cast<int32_t>(row.options.size())), nullptr);
    }
    // The lines still draw the warnings they always drew, with their lines.
    std::vector<std::string> want = {"m3u: ignored tag", "m3u: unknown tag", "m3u: ignored tag", "m3u: unknown tag",
                                     "m3u: bare path accepted"};
    EXPECT_EQ(vokra_test::warnings(), want);
    const int32_t lines[] = {3, 4, 6, 8, 10};
    for (int32_t w = 0; w < 5; ++w) EXPECT_EQ(vokra_warning_line(w), lines[w]) << w;
    // Past the last warning the answer is -1, which can't be mistaken for a real line number.
    EXPECT_EQ(vokra_warning_line(5), -1);
    EXPECT_EQ(vokra_item_option_count(3), 0);
}

// Each item's attributes and option lines are its own, whichever items
// around it have none, and a group from #EXTGRP counts as one attribute.
TEST(M3uOptions, AttributesAndOptionsStayWithTheirItems) {
    ASSERT_EQ(parse("#EXTM3U\n"
                    "#EXTGRP:G\n#EXTINF:-1 a=\"1\" b=2,A\nhttp://a\n"
                    "#EXTINF:-1,B\n#EXTVLCOPT:x\nhttp://b\n"
                    "http://c\n"
                    "#EXTGRP:H\n#EXTINF:-1,D\n#KODIPROP:y\nhttp://d\n"
                    "#EXTINF:-1 e=,E\nhttp://e\n"),
              VOKRA_OK);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Row {
        Pairs attrs;
        Pairs options;
    };
    // Items with and without attributes or options alternate on purpose. An item that has none
    // must show an empty list, and not what was stored for the item before or after it.
    const Row rows[] = {
        {{{"a", "1"}, {"b", "2"}, {"group-title", "G"}}, {}},
        {{}, {{"EXTVLCOPT", "x"}}},
        {{}, {}},
        {{{"group-title", "H"}}, {{"KODIPROP", "y"}}},
        {{{"e", ""}}, {}},
    };
    ASSERT_EQ(vokra_item_count(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        const Row &row = rows[i];
        Pairs attrs, options;
        // Read by slot, not through items(), so the values checked here don't depend on the lookup
        // by key. That lookup is then checked separately for every expected pair.
        for (int32_t k = 0; k < vokra_item_attr_count(i); ++k)
            attrs.emplace_back(str_or_null(vokra_item_attr_key(i, k)), str_or_null(vokra_item_attr_value(i, k)));
        for (int32_t k = 0; k < vokra_item_option_count(i); ++k)
            options.emplace_back(str_or_null(vokra_item_option_tag(i, k)), str_or_null(vokra_item_option_value(i, k)));
        EXPECT_EQ(attrs, row.attrs) << i;
        EXPECT_EQ(options, row.options) << i;
        for (const auto &[key, value] : row.attrs) EXPECT_EQ(str_or_null(vokra_item_attr(i, key.c_str())), value) << i;
    }
    // The items around this one do have attributes, and its neighbour before it has a group-title.
    // The search has to end with the item's own attributes, of which there are none.
    EXPECT_EQ(vokra_item_attr(1, "group-title"), nullptr);
}

// --- IMDb date pass -------------------------------------------------------------

TEST(M3uImdb, DatePass) {
    struct Row {
        const char *what;
        std::string body;
        bool qualifies;
    };
    // Two entries that qualify. Most failing rows append one bad entry to them, which shows that a
    // single entry disqualifies the whole list. Both numbers are above 2147483, so their durations
    // stay unscaled.
    const std::string good = "#EXTINF:20240131,tt0111161\n/a\n#EXTINF:19991231,tt0068646 The Godfather\n/b\n";
    // The prefix tt is compared with case, unlike tags and attribute keys, and after the title was
    // trimmed. The number is tested after wrapping, so 4294967296 counts as 0 and fails. A list
    // without items doesn't qualify either.
    const Row rows[] = {
        {"every title tt, every number at least 1", good, true},
        {"a title of just tt", good + "#EXTINF:5,tt\n/c\n", true},
        {"a small number is enough", good + "#EXTINF:1,tt9\n/c\n", true},
        {"the title after trimming", good + "#EXTINF:20000101,   tt1\n/c\n", true},
        {"capital TT", good + "#EXTINF:20000101,TT0000001\n/c\n", false},
        {"Tt", good + "#EXTINF:20000101,Tt0000001\n/c\n", false},
        {"a single t", good + "#EXTINF:20000101,t\n/c\n", false},
        {"no title", good + "#EXTINF:20000101\n/c\n", false},
        {"number 0", good + "#EXTINF:0,tt0000001\n/c\n", false},
        {"number -1", good + "#EXTINF:-1,tt0000001\n/c\n", false},
        {"a wrapped number below 1", good + "#EXTINF:4294967296,tt0000001\n/c\n", false},
        {"a location without EXTINF", good + "/c\n", false},
        {"an invalid EXTINF", good + "#EXTINF\n/c\n", false},
        {"no items", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(parse("#EXTM3U\n" + row.body, VOKRA_FORMAT_M3U), VOKRA_OK);
        EXPECT_EQ(vokra_m3u_is_imdb_date_playlist(), row.qualifies ? 1 : 0);
        if (row.qualifies) {
            // release_date is the number; so is duration_ms for numbers above 2147483.
            EXPECT_EQ(vokra_item_release_date(0), 20240131);
            EXPECT_EQ(vokra_item_duration_ms(0), 20240131);
            EXPECT_EQ(vokra_item_release_date(1), 19991231);
            EXPECT_EQ(vokra_item_duration_ms(1), 19991231);
        }
        if (!row.qualifies) {
            // All items are checked, the two good ones too: dates are copied for the whole list or
            // not at all.
            for (int32_t i = 0; i < vokra_item_count(); ++i) EXPECT_EQ(vokra_item_release_date(i), 0) << i;
        }
    }
    // A small qualifying number is copied as it is, while its duration is scaled.
    ASSERT_EQ(parse("#EXTM3U\n#EXTINF:7,tt7\n/a\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    EXPECT_EQ(vokra_m3u_is_imdb_date_playlist(), 1);
    EXPECT_EQ(vokra_item_release_date(0), 7);
    EXPECT_EQ(vokra_item_duration_ms(0), 7000);
}

// --- many items -----------------------------------------------------------------

// 1000 items with 0 to 64 attributes each (some from a group line): every
// attribute of every item reads back, so attributes stay with their items
// while the storage behind them grows.
TEST(M3uMany, EveryAttributeOfEveryItem) {
    constexpr int kItems = 1000;
    // Examples: item 1 has 7 attributes, item 9 has none, and item 97 is full with 64. The
    // expectations below call the same function, so text and checks can't drift apart.
    auto attr_count = [](int i) { return i % 97 == 0 ? 64 : (i * 7) % 9; };  // 0..8, and 64 now and then
    std::string text = "#EXTM3U\n";
    for (int i = 0; i < kItems; ++i) {
        bool bare = i % 11 == 3;
        // A bare location wouldn't consume the group, which would then pass to the next entry. A
        // full entry has no slot left for it. Both are excluded here, and the reading loop has to
        // use the same conditions.
        bool group = !bare && i % 5 == 1 && attr_count(i) < 64;
        if (group) text += "#EXTGRP:g" + std::to_string(i) + "\n";
        if (bare) {
            text += "/bare" + std::to_string(i) + "\n";  // no EXTINF: no attributes
            continue;
        }
        // The space separates the number from the first key; an entry without attributes simply
        // has it before the title comma. Each value names its item and slot, such as i12a3, so a
        // value read from the wrong place is recognised at once.
        text += "#EXTINF:" + std::to_string(i) + " ";
        for (int a = 0; a < attr_count(i); ++a)
            text += "k" + std::to_string(a) + "=\"i" + std::to_string(i) + "a" + std::to_string(a) + "\" ";
        text += ",Title " + std::to_string(i) + "\n/p" + std::to_string(i) + "\n";
    }
    ASSERT_EQ(parse(text, VOKRA_FORMAT_M3U), VOKRA_OK);
    ASSERT_EQ(vokra_item_count(), kItems);
    for (int i = 0; i < kItems; ++i) {
        SCOPED_TRACE(i);
        bool bare = i % 11 == 3;
        if (bare) {
            ASSERT_EQ(str_or_null(vokra_item_location(i)), "/bare" + std::to_string(i));
            ASSERT_EQ(vokra_item_attr_count(i), 0);
            continue;
        }
        ASSERT_EQ(str_or_null(vokra_item_location(i)), "/p" + std::to_string(i));
        ASSERT_EQ(str_or_null(vokra_item_title(i)), "Title " + std::to_string(i));
        bool group = i % 5 == 1 && attr_count(i) < 64;  // never on a bare item: it returned above
        int n = attr_count(i);
        // ASSERT throughout this loop: once the storage is out of step nearly every later check
        // would fail as well, and the first mismatch is the useful one.
        ASSERT_EQ(vokra_item_attr_count(i), n + (group ? 1 : 0));
        for (int a = 0; a < n; ++a) {
            std::string key = "k" + std::to_string(a);
            ASSERT_EQ(str_or_null(vokra_item_attr_key(i, a)), key);
            ASSERT_EQ(str_or_null(vokra_item_attr(i, key.c_str())), "i" + std::to_string(i) + "a" + std::to_string(a));
        }
        if (group) {
            // Slots count from 0, so index n is the one directly after the n attributes of the
            // line itself.
            ASSERT_EQ(str_or_null(vokra_item_attr_key(i, n)), "group-title");
            ASSERT_EQ(str_or_null(vokra_item_attr(i, "group-title")), "g" + std::to_string(i));
        }
        ASSERT_EQ(vokra_item_attr_key(i, vokra_item_attr_count(i)), nullptr);
    }
    // A new parse starts the storage afresh.
    ASSERT_EQ(parse("#EXTM3U\n#EXTINF:1 only=\"one\",T\n/a\n", VOKRA_FORMAT_M3U), VOKRA_OK);
    // Comparing the complete list also shows that none of the 1000 earlier items or their
    // attributes is left over.
    EXPECT_EQ(items(), std::vector<Item>{item("/a", "T", 1000, {{"only", "one"}})});
}

// --- hostile inputs -----------------------------------------------------------------
// Each would take quadratic time in a cutter or reader that rescans; here they
// only have to come out right.

TEST(M3uHostile, HugeLines) {
    // 2097152 bytes. The value must stay even: the case made of quotes needs an even number of
    // them, or the last would open a quote around the comma and the title T would vanish.
    constexpr size_t kBig = 2u << 20;
    const std::string long_path = "/" + std::string(kBig, 'p');
    const std::string long_title(kBig, 'x');
    // Powers of ten from 10^32 up are divisible by 2^32, so the leading 1 and all the zeros wrap
    // to 0 and only the final 1 is left. The duration is then 1000, and with the title tt1 the
    // release date is 1.
    const std::string ones = "1" + std::string(kBig, '0') + "1";  // 10^(n+1) + 1: 1 modulo 2^32
    std::string junk_tokens;
    // Two bytes a token make about a million tokens, each of which the reader has to skip for lack
    // of an equals sign.
    for (size_t i = 0; junk_tokens.size() < kBig; ++i) junk_tokens += " j";
    // The expected items are small although the lines are huge. Of all the commas only the last
    // one splits, and of all the quotes the first two form the empty value of a, while the rest
    // make tokens that are skipped. The equals signs have no key before them and give no
    // attribute.
    run_body_cases({
        {"a location line of 2 MB", long_path + "\n", {item(long_path)}, {kBare}},
        {"a location line of 2 MB, CR-only ends", "#EXTINF:1,A\r" + long_path + "\r/b\r",
         {item(long_path, "A", 1000), item("/b")}, {kBare}},
        {"a title of 2 MB", "#EXTINF:1," + long_title + "\n/a\n", {item("/a", long_title, 1000)}, {}},
        {"2 MB of commas", "#EXTINF:1" + std::string(kBig, ',') + "T\n/a\n", {item("/a", "T", 1000)}, {}},
        {"2 MB of quotes", "#EXTINF:1 a=" + std::string(kBig, '"') + ",T\n/a\n",
         {item("/a", "T", 1000, {{"a", ""}})}, {}},
        {"2 MB of '='", "#EXTINF:1 " + std::string(kBig, '=') + ",T\n/a\n", {item("/a", "T", 1000)}, {}},
        {"2 MB of tokens without '='", "#EXTINF:1" + junk_tokens + ",T\n/a\n", {item("/a", "T", 1000)}, {}},
        {"2 MB of digits wrapping to 1", "#EXTINF:" + ones + ",tt1\n/a\n", {Item{"/a", "tt1", 1000, 1, {}}}, {}},
        {"2 MB of zeros then 42", "#EXTINF:" + std::string(kBig, '0') + "42,T\n/a\n", {item("/a", "T", 42000)}, {}},
        {"2 MB of blank space on one line", std::string(kBig, ' ') + "\n/a\n", {item("/a")}, {kBare}},
    });
}

TEST(M3uHostile, AMillionShortLines) {
    // Lines after the header. With ten lines a round that makes 100000 rounds, each of which
    // yields one item and one unknown tag.
    constexpr int kLines = 1000000;
    constexpr int kRound = 10;
    struct Form {
        const char *what;
        const char *end;
    };
    for (const Form &form : {Form{"LF", "\n"}, Form{"CR", "\r"}, Form{"CRLF", "\r\n"}}) {
        SCOPED_TRACE(form.what);
        // Ten lines a round: an entry, its location, seven blank lines and a
        // tag cut short by a NUL byte.
        std::string round = std::string("#EXTINF:3,t") + form.end + "/p" + form.end;
        for (int i = 0; i < 7; ++i) round += form.end;
        // The NUL is added as a char, because a literal "#x\0y" would be cut at it. The y after it
        // must be dropped, and the line must still end at the form's own line end.
        round += std::string("#x") + '\0' + "y" + form.end;
        std::string text = std::string("#EXTM3U") + form.end;
        text.reserve(text.size() + round.size() * (kLines / kRound));
        for (int i = 0; i < kLines / kRound; ++i) text += round;
        ASSERT_EQ(parse(text, VOKRA_FORMAT_M3U), VOKRA_OK);
        ASSERT_EQ(vokra_item_count(), kLines / kRound);
        // The first, middle and last item stand for the rest, which are all alike; a line lost or
        // gained on the way shows up in the item count above.
        for (int32_t i : {0, kLines / kRound / 2, kLines / kRound - 1}) {
            EXPECT_STREQ(vokra_item_location(i), "/p") << i;
            EXPECT_STREQ(vokra_item_title(i), "t") << i;
            EXPECT_EQ(vokra_item_duration_ms(i), 3000) << i;
        }
        // All 100000 rounds raise this warning, but only the first 512 are kept, and reaching the
        // cap doesn't fail the parse. Index 511 is the last one stored.
        EXPECT_EQ(vokra_warning_count(), 512);  // the unknown tags, capped
        EXPECT_STREQ(vokra_warning(511), kUnknown);
    }
}

}  // namespace
