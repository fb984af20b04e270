// Catch-up: the typed fields of M3U items (item before header, the alias
// keys, numbers that are not), the "catchup" member of the extended JSON,
// and vokra_catchup_url: every mode and specifier on fixed times (shifts
// across days, months and years, leap days), its buffer sizes and its
// refusals. The expected URLs were worked out by hand from the times.
#include <gtest/gtest.h>
#include <yyjson.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using vokra_test::parse;
using vokra_test::str_or_null;

// ---------------------------------------------------------------------------
// The fields
// ---------------------------------------------------------------------------

struct FieldCase {
    // Shown through SCOPED_TRACE when a check fails, so the failing row can be told from its
    // neighbours in the loop. Rows are filled by position: a new member in the middle shifts the
    // values of the existing rows.
    const char *name;
    const char *header;  // attributes of the #EXTM3U line
    const char *item;    // attributes of the #EXTINF line
    // A VOKRA_CATCHUP_ code. An absent mode gives NONE while an unrecognised value such as "vod"
    // gives UNKNOWN, so the two stay distinguishable.
    int32_t mode;
    // -1 means no usable number, whether the attribute is absent, negative, malformed ("7d") or
    // past INT32_MAX; 0 is not used for that.
    int32_t days;
    const char *source;  // null: none
    // The attribute is written in hours and the field holds whole seconds: "+1.5" becomes 1.5 *
    // 3600 = 5400. An unreadable number gives 0, the same as no attribute.
    int64_t correction_s;
    // Also hours turned into seconds, so "-4.5" becomes -16200. The sign is kept, and a number too
    // large to accept gives 0.
    int64_t shift_s;
};

// The rows fix an order of lookup: all the alias keys are tried on the item before the header is
// read, so an item's tvg-rec="2" beats a header's catchup-days="9". The first key that has a
// non-empty value decides, even when that value is bad: catchup-days="7d" gives -1 and does not
// fall through to timeshift="3". Rounding is to the nearest second with halves away from zero:
// 0.0001 h is 0.36 s and gives 0, while -0.00125 h is -4.5 s and gives -5.
const FieldCase kFieldCases[] = {
    {"no fields", "", "tvg-id=\"a\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0, 0},
    {"mode default", "", "catchup=\"default\"", VOKRA_CATCHUP_DEFAULT, -1, nullptr, 0, 0},
    {"mode append", "", "catchup=\"append\"", VOKRA_CATCHUP_APPEND, -1, nullptr, 0, 0},
    {"mode shift", "", "catchup=\"shift\"", VOKRA_CATCHUP_SHIFT, -1, nullptr, 0, 0},
    {"mode flussonic", "", "catchup=\"flussonic\"", VOKRA_CATCHUP_FLUSSONIC, -1, nullptr, 0, 0},
    {"mode fs", "", "catchup=\"fs\"", VOKRA_CATCHUP_FLUSSONIC, -1, nullptr, 0, 0},
    {"mode xc", "", "catchup=\"xc\"", VOKRA_CATCHUP_XC, -1, nullptr, 0, 0},
    {"mode letters in any case, blanks dropped", "", "catchup=\" Flussonic \"", VOKRA_CATCHUP_FLUSSONIC, -1,
     nullptr, 0, 0},
    {"other mode values are unknown", "", "catchup=\"vod\"", VOKRA_CATCHUP_UNKNOWN, -1, nullptr, 0, 0},
    {"catchup-type alone", "", "catchup-type=\"xc\"", VOKRA_CATCHUP_XC, -1, nullptr, 0, 0},
    {"catchup before catchup-type", "", "catchup-type=\"xc\" catchup=\"shift\"", VOKRA_CATCHUP_SHIFT, -1, nullptr,
     0, 0},
    {"keys in any case", "", "CATCHUP-TYPE=\"append\" Catchup-Days=\"2\"", VOKRA_CATCHUP_APPEND, 2, nullptr, 0, 0},
    {"the header gives what the item lacks", "catchup=\"default\" catchup-days=\"3\" catchup-source=\"/h?{utc}\"",
     "tvg-id=\"a\"", VOKRA_CATCHUP_DEFAULT, 3, "/h?{utc}", 0, 0},
    {"the item beats the header", "catchup=\"default\" catchup-days=\"3\" catchup-source=\"/h\" tvg-shift=\"2\"",
     "catchup=\"xc\" catchup-days=\"1\" catchup-source=\"/i\" tvg-shift=\"0\"", VOKRA_CATCHUP_XC, 1, "/i", 0, 0},
    {"an item's catchup-type beats the header's catchup", "catchup=\"default\"", "catchup-type=\"shift\"",
     VOKRA_CATCHUP_SHIFT, -1, nullptr, 0, 0},
    {"an empty value counts as absent", "catchup=\"shift\" catchup-source=\"/h\"", "catchup=\"\" catchup-source=\"\"",
     VOKRA_CATCHUP_SHIFT, -1, "/h", 0, 0},
    {"days from timeshift", "", "timeshift=\"5\"", VOKRA_CATCHUP_NONE, 5, nullptr, 0, 0},
    {"days from tvg-rec", "", "tvg-rec=\"4\"", VOKRA_CATCHUP_NONE, 4, nullptr, 0, 0},
    {"catchup-days before timeshift and tvg-rec", "", "tvg-rec=\"4\" timeshift=\"5\" catchup-days=\"6\"",
     VOKRA_CATCHUP_NONE, 6, nullptr, 0, 0},
    {"timeshift before tvg-rec", "", "tvg-rec=\"4\" timeshift=\"5\"", VOKRA_CATCHUP_NONE, 5, nullptr, 0, 0},
    {"an item's tvg-rec beats the header's catchup-days", "catchup-days=\"9\"", "tvg-rec=\"2\"", VOKRA_CATCHUP_NONE, 2,
     nullptr, 0, 0},
    {"a bad deciding number reads no later key", "", "catchup-days=\"7d\" timeshift=\"3\"", VOKRA_CATCHUP_NONE, -1,
     nullptr, 0, 0},
    {"negative days", "", "catchup-days=\"-1\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0, 0},
    {"days at INT32_MAX", "", "catchup-days=\"2147483647\"", VOKRA_CATCHUP_NONE, INT32_MAX, nullptr, 0, 0},
    {"days past INT32_MAX", "", "catchup-days=\"2147483648\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0, 0},
    {"days with blanks", "", "catchup-days=\" 7 \"", VOKRA_CATCHUP_NONE, 7, nullptr, 0, 0},
    {"correction hours", "", "catchup-correction=\"1\"", VOKRA_CATCHUP_NONE, -1, nullptr, 3600, 0},
    {"correction fraction, signs", "", "catchup-correction=\"-0.25\"", VOKRA_CATCHUP_NONE, -1, nullptr, -900, 0},
    {"correction with a plus", "", "catchup-correction=\"+1.5\"", VOKRA_CATCHUP_NONE, -1, nullptr, 5400, 0},
    {"correction without a whole part", "", "catchup-correction=\".5\"", VOKRA_CATCHUP_NONE, -1, nullptr, 1800, 0},
    {"correction rounds down below a half", "", "catchup-correction=\"0.0001\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0, 0},
    {"correction rounds a half away from zero", "", "catchup-correction=\"-0.00125\"", VOKRA_CATCHUP_NONE, -1,
     nullptr, -5, 0},
    {"correction with a decimal comma is none", "", "catchup-correction=\"1,5\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0,
     0},
    {"correction that is no number", "", "catchup-correction=\"abc\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0, 0},
    {"a lone sign is no number", "", "catchup-correction=\"-\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0, 0},
    {"tvg-shift -4.5 h", "", "tvg-shift=\"-4.5\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0, -16200},
    {"tvg-shift 5.75 h", "", "tvg-shift=\"5.75\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0, 20700},
    {"tvg-shift unquoted on the header", "tvg-shift=+3", "tvg-id=\"a\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0, 10800},
    {"tvg-shift too large", "", "tvg-shift=\"1000000000001\"", VOKRA_CATCHUP_NONE, -1, nullptr, 0, 0},
};

// Builds a one-item playlist from a row, parses it and reads the five typed fields back at index
// 0. A failed ASSERT ends the whole test, so the later rows do not run; a failed EXPECT lets them
// go on.
TEST(CatchupFields, ReadFromItemThenHeader) {
    for (const FieldCase &c : kFieldCases) {
        SCOPED_TRACE(c.name);
        // The attributes go in front of the comma because what follows it is the title. An empty
        // header or item string leaves just a blank there, which must still parse.
        const std::string text =
            std::string("#EXTM3U ") + c.header + "\n#EXTINF:-1 " + c.item + ",Channel\nhttp://h/ch\n";
        ASSERT_EQ(parse(text), VOKRA_OK);
        // The parses run one after another in the same process, so a count of 1 also shows that
        // items of the previous row do not pile up.
        ASSERT_EQ(vokra_item_count(), 1);
        EXPECT_EQ(vokra_item_catchup_mode(0), c.mode);
        EXPECT_EQ(vokra_item_catchup_days(0), c.days);
        // Both sides go through the same helper because the source is null in many rows, and
        // EXPECT_EQ on two plain char pointers would compare addresses instead of text.
        EXPECT_EQ(str_or_null(vokra_item_catchup_source(0)), str_or_null(c.source));
        EXPECT_EQ(vokra_item_catchup_correction_s(0), c.correction_s);
        EXPECT_EQ(vokra_item_tvg_shift_s(0), c.shift_s);
    }
}

// Out of range, every field answers as none; so do the items of formats
// without attributes.
TEST(CatchupFields, OutOfRangeAndOtherFormats) {
    // The header gives item 0 a mode, days and a shift that differ from the "none" answers. An
    // index wrongly clamped to 0 would therefore show up in those three checks below.
    ASSERT_EQ(parse("#EXTM3U catchup=\"shift\" catchup-days=\"2\" tvg-shift=\"1\"\n#EXTINF:-1,A\n/a\n"), VOKRA_OK);
    // With one item the valid index is 0 alone: -1 is just below it, 1 equals the count, and
    // INT32_MAX catches arithmetic on the index that would overflow.
    for (int32_t item : {-1, 1, INT32_MAX}) {
        EXPECT_EQ(vokra_item_catchup_mode(item), VOKRA_CATCHUP_NONE) << item;
        EXPECT_EQ(vokra_item_catchup_days(item), -1) << item;
        EXPECT_EQ(vokra_item_catchup_source(item), nullptr) << item;
        EXPECT_EQ(vokra_item_catchup_correction_s(item), 0) << item;
        EXPECT_EQ(vokra_item_tvg_shift_s(item), 0) << item;
    }
    // Item 0 still answers with its real mode after the bad indexes, so the quiet answers above
    // did not come from an empty result or one the queries had disturbed.
    EXPECT_EQ(vokra_item_catchup_mode(0), VOKRA_CATCHUP_SHIFT);
    // The second parse replaces the result of the first. The mode and days checked after it must
    // be the "none" values, so nothing of the playlist's shift mode or its 2 days may carry over.
    ASSERT_EQ(parse("Radio,http://r/a\n", VOKRA_FORMAT_STREAMING_LIST), VOKRA_OK);
    // Without this check the two that follow could pass on an empty result, since an index out of
    // range gives the same answers.
    ASSERT_EQ(vokra_item_count(), 1);
    EXPECT_EQ(vokra_item_catchup_mode(0), VOKRA_CATCHUP_NONE);
    EXPECT_EQ(vokra_item_catchup_days(0), -1);
}

TEST(CatchupFields, ModeNames) {
    // Indexed by mode code, so the order here must be that of the constants, with NONE at 0 and
    // UNKNOWN last. A mode added between them needs its name here too, or the loop below compares
    // against the wrong entry and ends past the array.
    const char *names[] = {"none", "default", "append", "shift", "flussonic", "xc", "unknown"};
    for (int32_t mode = VOKRA_CATCHUP_NONE; mode <= VOKRA_CATCHUP_UNKNOWN; ++mode)
        EXPECT_EQ(str_or_null(vokra_catchup_mode_name(mode)), names[mode]);
    // One below the first code and one above the last: both give null, not "unknown", which is
    // kept for the real UNKNOWN code.
    EXPECT_EQ(vokra_catchup_mode_name(-1), nullptr);
    EXPECT_EQ(vokra_catchup_mode_name(VOKRA_CATCHUP_UNKNOWN + 1), nullptr);
}

// ---------------------------------------------------------------------------
// The extended JSON
// ---------------------------------------------------------------------------

TEST(CatchupJson, MemberOnlyForItemsWithAField) {
    // Three items cover the three outcomes: A has all five fields, B has an attribute that is not
    // a catch-up field, and C has only a mode, with a value that is not recognised.
    ASSERT_EQ(parse("#EXTM3U\n"
                    "#EXTINF:-1 catchup=\"append\" catchup-days=\"7\" catchup-source=\"?utc={utc}\" "
                    "catchup-correction=\"-1\" tvg-shift=\"-4.5\",A\nhttp://h/a\n"
                    "#EXTINF:-1 tvg-id=\"b\",B\nhttp://h/b\n"
                    "#EXTINF:-1 catchup=\"odd\",C\nhttp://h/c\n"),
              VOKRA_OK);
    // The copy gives yyjson a length to read by and keeps the text for the failure messages,
    // whatever later library calls do with their own buffer.
    const std::string ext = vokra_result_json_ext();
    yyjson_doc *doc = yyjson_read(ext.data(), ext.size(), 0);
    // yyjson_read gives null for text that is not valid JSON, so this is also the check that the
    // extended JSON is well formed. The text is printed to show where it broke.
    ASSERT_NE(doc, nullptr) << ext;
    // A JSON Pointer lookup, which gives null when a step of the path is missing. The type check
    // after it fails on null too, so a missing member is reported there and not in the reads
    // below.
    yyjson_val *a = yyjson_ptr_get(yyjson_doc_get_root(doc), "/items/0/catchup");
    ASSERT_TRUE(yyjson_is_obj(a)) << ext;
    EXPECT_STREQ(yyjson_get_str(yyjson_obj_get(a, "mode")), "append");
    EXPECT_EQ(yyjson_get_sint(yyjson_obj_get(a, "days")), 7);
    EXPECT_STREQ(yyjson_get_str(yyjson_obj_get(a, "source")), "?utc={utc}");
    // Seconds, as the typed query gives them, not the hours of the attribute: -1 * 3600 = -3600,
    // and for the shift -4.5 * 3600 = -16200.
    EXPECT_EQ(yyjson_get_sint(yyjson_obj_get(a, "correction_s")), -3600);
    EXPECT_EQ(yyjson_get_sint(yyjson_obj_get(a, "tvg_shift_s")), -16200);
    // Pins the set of members: a sixth one would pass the checks above and fail here, so adding a
    // field to the JSON means changing this number.
    EXPECT_EQ(yyjson_obj_size(a), 5u);
    // The member must be absent, not an object filled with defaults.
    EXPECT_EQ(yyjson_ptr_get(yyjson_doc_get_root(doc), "/items/1/catchup"), nullptr) << ext;
    yyjson_val *c = yyjson_ptr_get(yyjson_doc_get_root(doc), "/items/2/catchup");
    ASSERT_TRUE(yyjson_is_obj(c)) << ext;
    EXPECT_STREQ(yyjson_get_str(yyjson_obj_get(c, "mode")), "unknown");
    // One field is enough to bring out the whole object, with the others at their "none" values. A
    // missing key would read as 0 through yyjson_get_sint, so -1 also proves that the key is
    // there.
    EXPECT_EQ(yyjson_get_sint(yyjson_obj_get(c, "days")), -1);
    // True for a JSON null but false for a missing key, so the source has to be written out as
    // null.
    EXPECT_TRUE(yyjson_is_null(yyjson_obj_get(c, "source")));
    // The values a and c and their strings belong to the document and must not be read after this.
    yyjson_doc_free(doc);
    // The plain JSON must stay without the typed member. The opening brace is part of the search
    // so that a "catchup" key with a string value does not count as a match.
    EXPECT_EQ(std::string(vokra_result_json()).find("\"catchup\":{"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The URL builder
// ---------------------------------------------------------------------------

// Fixed times (UTC):
constexpr int64_t kLeapStart = 1709249400;  // 2024-02-29 23:30:00
// 5400 seconds after kLeapStart, so the programme runs across midnight from the leap day into
// March, and {duration:60} gives 90.
constexpr int64_t kLeapEnd = 1709254800;    // 2024-03-01 01:00:00 (90 minutes)
// 9000 seconds after kLeapStart, which makes {offset:60} give 150.
constexpr int64_t kLeapNow = 1709258400;    // 2024-03-01 02:00:00
// Has seconds other than 0, unlike the leap times, so a format that drops or misplaces them shows.
constexpr int64_t kYearStart = 1704060930;  // 2023-12-31 22:15:30
// 8970 seconds after kYearStart, deliberately no whole number of minutes: the xc mode has to round
// 149.5 up to 150.
constexpr int64_t kYearEnd = 1704069900;    // 2024-01-01 00:45:00 (149.5 minutes)
constexpr int64_t kYearNow = 1704070000;    // 2024-01-01 00:46:40
// The largest time the builder takes: it is accepted as an end, and one second more, by a shift or
// as the clock, is refused.
constexpr int64_t kLastSecond = 253402300799;  // 9999-12-31 23:59:59

// One call of the builder and its result. A row is either a success, with the URL in `expected`,
// or a refusal, with `expected` null; the test loop branches on that.
struct UrlCase {
    const char *name;
    // Null in the default-mode rows that succeed, because that mode builds the URL from the source
    // alone. Append puts the filled-in source behind it; shift, flussonic and xc derive the URL
    // from it.
    const char *location;
    // The template with the specifiers. Only default and append use it: the shift row that passes
    // "{foo}" expects neither that text in the URL nor a count for it.
    const char *source;
    // A plain integer, so that a row can pass a code outside the constants, such as 99.
    int32_t mode;
    // Four neighbours of one type, so swapped values in a row would compile without a word. The
    // shift is added to start and end but not to now: with -16200, 1709249400 becomes 1709233200
    // while {lutc} stays as given. The duration, end minus start, is therefore unchanged by it.
    int64_t start, end, now, shift_s;
    // When null, {catchup-id} is left in the URL and counted as unreplaced.
    const char *catchup_id;
    const char *expected;  // null: a refusal, `code`
    // Read only for a refusal. ERR_ARG stands for inputs that are wrong in themselves: no usable
    // mode, a missing source or location, an end before the start, or a time outside 1970 to 9999
    // after the shift. ERR_FORM stands for a location that flussonic or xc cannot rewrite.
    int64_t code;
    // Specifiers left in the URL as they were. Only well-formed ones count: "{foo}" does, while
    // "{b c}", "{}" and a lone "{" are ordinary text. Read only for a success, since a refusal
    // must report 0.
    int32_t unreplaced;
};

// Some results worth tracing: an offset of -400 s divided by 60 is -6.67 and rounds down to -7,
// not towards zero. A divisor of 0 or -5 makes the specifier unknown, so it is kept and counted.
// In "{{utc}}" the inner pair alone is replaced, and the outer braces stay. A shift of -101 on a
// start of 100 gives -1 and is refused, and a shift of INT64_MAX must be refused as well instead
// of wrapping round.
const UrlCase kUrlCases[] = {
    {"default: formatted times, divisions", nullptr,
     "http://a/{utc:Y-m-d_H:M:S}/{utcend:YmdHMS}?d={duration:60}&o={offset:60}&now={lutc}", VOKRA_CATCHUP_DEFAULT,
     kLeapStart, kLeapEnd, kLeapNow, 0, nullptr,
     "http://a/2024-02-29_23:30:00/20240301010000?d=90&o=150&now=1709258400", 0, 0},
    {"default: -4.5 h moves start and end, not now", nullptr,
     "{Y}{m}{d}{H}{M}{S}|{utc}|${start}|{utcend}|${end}|${now}|${timestamp}|{duration}|${duration}",
     VOKRA_CATCHUP_DEFAULT, kLeapStart, kLeapEnd, kLeapNow, -16200, nullptr,
     "20240229190000|1709233200|1709233200|1709238600|1709238600|1709258400|1709258400|5400|5400", 0, 0},
    {"default: a blank inside braces makes no specifier", nullptr, "{utc:Y-m-d H:M}", VOKRA_CATCHUP_DEFAULT, kLeapStart, kLeapEnd,
     kLeapNow, 20700, nullptr, "{utc:Y-m-d H:M}", 0, 0},
    {"default: +5.75 h, the fields", nullptr, "{utc:Y-m-d_H:M}/{utcend:d_H:M}", VOKRA_CATCHUP_DEFAULT, kLeapStart,
     kLeapEnd, kLeapNow, 20700, nullptr, "2024-03-01_05:15/01_06:45", 0, 0},
    {"default: Java letters across the year", nullptr,
     "http://j/${(b)yyyyMMddHHmmss}-${(e)yyyyMMddHHmmss}/${(b)yy.MM.dd}", VOKRA_CATCHUP_DEFAULT, kYearStart,
     kYearEnd, kYearNow, 0, nullptr, "http://j/20231231221530-20240101004500/23.12.31", 0, 0},
    {"default: +3 h moves the start into the new year", nullptr, "{utc:Y/m/d-H}|{lutc:H:M:S}",
     VOKRA_CATCHUP_DEFAULT, kYearStart, kYearEnd, kYearNow, 10800, nullptr, "2024/01/01-01|00:46:40", 0, 0},
    {"default: -1 h stays in the old year", nullptr, "{utc:Y-m-d-H}", VOKRA_CATCHUP_DEFAULT, kYearStart, kYearEnd,
     kYearNow, -3600, nullptr, "2023-12-31-21", 0, 0},
    {"default: the century leap day", nullptr, "{utc:Y-m-d}/{utcend:Y-m-d}", VOKRA_CATCHUP_DEFAULT, 951868799,
     951868800, 951868800, 0, nullptr, "2000-02-29/2000-03-01", 0, 0},
    {"default: 2100 has no leap day", nullptr, "{utc:Y-m-d}/{utcend:Y-m-d}", VOKRA_CATCHUP_DEFAULT, 4107542399,
     4107542400, 4107542400, 0, nullptr, "2100-02-28/2100-03-01", 0, 0},
    {"default: the first and the last second", nullptr, "{utc:YmdHMS}-{utcend:YmdHMS}", VOKRA_CATCHUP_DEFAULT, 0,
     kLastSecond, 0, 0, nullptr, "19700101000000-99991231235959", 0, 0},
    {"default: offsets before the start round down", nullptr, "{offset:60}|{offset}", VOKRA_CATCHUP_DEFAULT,
     kLeapStart, kLeapEnd, kLeapStart - 400, 0, nullptr, "-7|-400", 0, 0},
    {"default: catchup-id given", nullptr, "http://a/{catchup-id}/{utc}", VOKRA_CATCHUP_DEFAULT, kLeapStart,
     kLeapEnd, kLeapNow, 0, "42", "http://a/42/1709249400", 0, 0},
    {"default: unknown specifiers kept and counted", nullptr,
     "http://u/{foo}/${bar}/{utc}/{duration:0}/{utc:Yq}/{catchup-id}/${(b)yyyyMMM}/{offset:-5}", VOKRA_CATCHUP_DEFAULT,
     kLeapStart, kLeapEnd, kLeapNow, 0, nullptr,
     "http://u/{foo}/${bar}/1709249400/{duration:0}/{utc:Yq}/{catchup-id}/${(b)yyyyMMM}/{offset:-5}", 0, 7},
    {"default: braces that name nothing are text", nullptr, "a{b c}d{}e${}f{{utc}}g{", VOKRA_CATCHUP_DEFAULT,
     kLeapStart, kLeapEnd, kLeapNow, 0, nullptr, "a{b c}d{}e${}f{1709249400}g{", 0, 0},
    {"default: specifier names are case-sensitive", nullptr, "{UTC}{y}", VOKRA_CATCHUP_DEFAULT, kLeapStart, kLeapEnd,
     kLeapNow, 0, nullptr, "{UTC}{y}", 0, 2},
    {"default: format characters are never formats", nullptr, "%s%n%d{utc}%", VOKRA_CATCHUP_DEFAULT, kLeapStart,
     kLeapEnd, kLeapNow, 0, nullptr, "%s%n%d1709249400%", 0, 0},
    {"append", "http://h/live/ch1.m3u8", "?utc={utc}&lutc={lutc}", VOKRA_CATCHUP_APPEND, kLeapStart, kLeapEnd,
     kLeapNow, 0, nullptr, "http://h/live/ch1.m3u8?utc=1709249400&lutc=1709258400", 0, 0},
    {"append with a shift", "http://h/a", "&s=${start}", VOKRA_CATCHUP_APPEND, kLeapStart, kLeapEnd, kLeapNow, -16200,
     nullptr, "http://h/a&s=1709233200", 0, 0},
    {"shift: first query", "http://h/ch.m3u8", nullptr, VOKRA_CATCHUP_SHIFT, kLeapStart, kLeapEnd, kLeapNow, 0,
     nullptr, "http://h/ch.m3u8?utc=1709249400&lutc=1709258400", 0, 0},
    {"shift: more query, source unread", "http://h/ch.m3u8?token=x", "{foo}", VOKRA_CATCHUP_SHIFT, kLeapStart,
     kLeapEnd, kLeapNow, 3600, nullptr, "http://h/ch.m3u8?token=x&utc=1709253000&lutc=1709258400", 0, 0},
    {"flussonic: index.m3u8, query kept", "http://fs.example:8080/ch1/index.m3u8?token=abc", nullptr,
     VOKRA_CATCHUP_FLUSSONIC, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr,
     "http://fs.example:8080/ch1/index-1709249400-5400.m3u8?token=abc", 0, 0},
    {"flussonic: mono.m3u8", "https://f/ch/mono.m3u8", nullptr, VOKRA_CATCHUP_FLUSSONIC, kLeapStart, kLeapEnd,
     kLeapNow, 0, nullptr, "https://f/ch/mono-1709249400-5400.m3u8", 0, 0},
    {"flussonic: video.m3u8 with a shift", "http://f/a/b/video.m3u8", nullptr, VOKRA_CATCHUP_FLUSSONIC, kLeapStart,
     kLeapEnd, kLeapNow, -16200, nullptr, "http://f/a/b/video-1709233200-5400.m3u8", 0, 0},
    {"flussonic: mpegts", "http://f/ch/mpegts?t=1", nullptr, VOKRA_CATCHUP_FLUSSONIC, kYearStart, kYearEnd, kYearNow,
     0, nullptr, "http://f/ch/timeshift_abs-1704060930.ts?t=1", 0, 0},
    {"flussonic: other playlist names", "http://f/ch/playlist.m3u8", nullptr, VOKRA_CATCHUP_FLUSSONIC, kLeapStart,
     kLeapEnd, kLeapNow, 0, nullptr, nullptr, VOKRA_CATCHUP_URL_ERR_FORM, 0},
    {"flussonic: no path", "http://f", nullptr, VOKRA_CATCHUP_FLUSSONIC, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr,
     nullptr, VOKRA_CATCHUP_URL_ERR_FORM, 0},
    {"flussonic: no scheme", "f/ch/index.m3u8", nullptr, VOKRA_CATCHUP_FLUSSONIC, kLeapStart, kLeapEnd, kLeapNow, 0,
     nullptr, nullptr, VOKRA_CATCHUP_URL_ERR_FORM, 0},
    {"xc: live URL", "http://xc.example:8000/live/user/pass/1234.ts", nullptr, VOKRA_CATCHUP_XC, kLeapStart,
     kLeapEnd, kLeapNow, 0, nullptr, "http://xc.example:8000/timeshift/user/pass/90/2024-02-29:23-30/1234.ts", 0, 0},
    {"xc: short form, minutes rounded up", "http://xc/user/pass/77", nullptr, VOKRA_CATCHUP_XC, kYearStart, kYearEnd,
     kYearNow, 0, nullptr, "http://xc/timeshift/user/pass/150/2023-12-31:22-15/77.ts", 0, 0},
    {"xc: +5.75 h", "http://x/live/u/p/5.m3u8", nullptr, VOKRA_CATCHUP_XC, kLeapStart, kLeapEnd, kLeapNow, 20700,
     nullptr, "http://x/timeshift/u/p/90/2024-03-01:05-15/5.m3u8", 0, 0},
    {"xc: -4.5 h", "http://x/live/u/p/5.ts", nullptr, VOKRA_CATCHUP_XC, kLeapStart, kLeapEnd, kLeapNow, -16200,
     nullptr, "http://x/timeshift/u/p/90/2024-02-29:19-00/5.ts", 0, 0},
    {"xc: live without an extension", "http://x/live/u/p/5", nullptr, VOKRA_CATCHUP_XC, kLeapStart, kLeapEnd, kLeapNow,
     0, nullptr, nullptr, VOKRA_CATCHUP_URL_ERR_FORM, 0},
    {"xc: too few segments", "http://x/a/b", nullptr, VOKRA_CATCHUP_XC, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr,
     nullptr, VOKRA_CATCHUP_URL_ERR_FORM, 0},
    {"xc: an empty segment", "http://x/u//5.ts", nullptr, VOKRA_CATCHUP_XC, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr,
     nullptr, VOKRA_CATCHUP_URL_ERR_FORM, 0},
    {"no mode", "http://h/a", "/s", VOKRA_CATCHUP_NONE, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr, nullptr,
     VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"unknown mode", "http://h/a", "/s", VOKRA_CATCHUP_UNKNOWN, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr, nullptr,
     VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"no such code", "http://h/a", "/s", 99, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr, nullptr,
     VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"default without a source", "http://h/a", nullptr, VOKRA_CATCHUP_DEFAULT, kLeapStart, kLeapEnd, kLeapNow, 0,
     nullptr, nullptr, VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"append without a location", nullptr, "/s", VOKRA_CATCHUP_APPEND, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr,
     nullptr, VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"shift without a location", nullptr, nullptr, VOKRA_CATCHUP_SHIFT, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr,
     nullptr, VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"end before start", nullptr, "{utc}", VOKRA_CATCHUP_DEFAULT, kLeapEnd, kLeapStart, kLeapNow, 0, nullptr, nullptr,
     VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"a negative time", nullptr, "{utc}", VOKRA_CATCHUP_DEFAULT, -1, kLeapEnd, kLeapNow, 0, nullptr, nullptr,
     VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"a shift before 1970", nullptr, "{utc}", VOKRA_CATCHUP_DEFAULT, 100, 200, 300, -101, nullptr, nullptr,
     VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"a shift past the year 9999", nullptr, "{utc}", VOKRA_CATCHUP_DEFAULT, kLastSecond, kLastSecond, 0, 1, nullptr,
     nullptr, VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"a shift that overflows", nullptr, "{utc}", VOKRA_CATCHUP_DEFAULT, kLeapStart, kLeapEnd, kLeapNow, INT64_MAX,
     nullptr, nullptr, VOKRA_CATCHUP_URL_ERR_ARG, 0},
    {"a clock past the year 9999", nullptr, "{utc}", VOKRA_CATCHUP_DEFAULT, kLeapStart, kLeapEnd, kLastSecond + 1, 0,
     nullptr, nullptr, VOKRA_CATCHUP_URL_ERR_ARG, 0},
};

// Runs the rows through one call each, with a buffer larger than any expected URL, so cutting does
// not come into it; BufferSizes covers that.
TEST(CatchupUrl, BuildsFromFixedTimes) {
    for (const UrlCase &c : kUrlCases) {
        SCOPED_TRACE(c.name);
        char out[512];
        // Filled with a visible character so that a refusal which left the buffer alone would not
        // pass for an empty string, as it would with a zeroed one.
        std::memset(out, 'x', sizeof out);
        // Starts at a value no count can have, so the 0 expected in most rows must have been
        // written by the call.
        int32_t unreplaced = -1;
        // The return value carries two things: the length of the URL without its NUL, or one of
        // the ERR codes.
        const int64_t n = vokra_catchup_url(c.location, c.source, c.mode, c.start, c.end, c.now, c.shift_s,
                                            c.catchup_id, out, sizeof out, &unreplaced);
        if (c.expected == nullptr) {
            EXPECT_EQ(n, c.code);
            EXPECT_STREQ(out, "");
            EXPECT_EQ(unreplaced, 0);
            // The checks below take strlen of `expected`, which is null here.
            continue;
        }
        EXPECT_EQ(n, static_cast<int64_t>(std::strlen(c.expected)));
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(unreplaced, c.unreplaced);
    }
}

// Every size writes a cut, NUL-ended prefix and nothing past it (the
// canary after the given size stays), and returns the whole length.
TEST(CatchupUrl, BufferSizes) {
    const char *source = "http://a/{utc:Y-m-d}/{duration}";
    // 24 characters, the length that the sizes below are chosen around.
    const std::string want = "http://a/2024-02-29/5400";
    for (size_t size : {size_t{0}, size_t{1}, size_t{10}, want.size(), want.size() + 1, want.size() + 2}) {
        // One byte more than the size passed on, to hold the canary. It also keeps data() a real
        // pointer when the size is 0.
        std::vector<char> buf(size + 1, '#');
        const int64_t n = vokra_catchup_url(nullptr, source, VOKRA_CATCHUP_DEFAULT, kLeapStart, kLeapEnd, kLeapNow,
                                            0, nullptr, buf.data(), size, nullptr);
        // The length does not depend on the size, so a caller can see a cut by a result that is
        // not smaller than its buffer size, and then knows to allocate one byte more than the
        // result.
        EXPECT_EQ(n, static_cast<int64_t>(want.size())) << size;
        EXPECT_EQ(buf[size], '#') << "wrote past " << size;
        // With size 0 not even a NUL may be written, so there is no string to read, and size - 1
        // below would wrap round to a huge number.
        if (size == 0) continue;
        // One byte goes to the NUL: size 10 keeps 9 characters. The minimum matters for size 26,
        // where 25 would be more than the text has.
        const size_t kept = std::min(size - 1, want.size());
        EXPECT_EQ(std::string(buf.data()), want.substr(0, kept)) << size;
    }
    // No buffer: the length alone; a null buffer with a size is refused.
    EXPECT_EQ(vokra_catchup_url(nullptr, source, VOKRA_CATCHUP_DEFAULT, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr,
                                nullptr, 0, nullptr),
              static_cast<int64_t>(want.size()));
    // Differs from the call above only in the size, 5 instead of 0, so the refusal comes from that
    // and not from the source or the times.
    EXPECT_EQ(vokra_catchup_url(nullptr, source, VOKRA_CATCHUP_DEFAULT, kLeapStart, kLeapEnd, kLeapNow, 0, nullptr,
                                nullptr, 5, nullptr),
              VOKRA_CATCHUP_URL_ERR_ARG);
}

// A refusal leaves "" in any buffer it may write, and not a byte more.
TEST(CatchupUrl, RefusalWritesOnlyTheNul) {
    // Holds no NUL at the start, so one found afterwards was written by the call.
    char buf[4] = {'#', '#', '#', '#'};
    // The size given is 1 although the array has 4 bytes, so a write past the stated size lands in
    // memory the test can inspect. "x.mp4" is not a name the flussonic mode can rewrite, while the
    // mode and times are valid, hence ERR_FORM and not ERR_ARG.
    EXPECT_EQ(vokra_catchup_url("http://f/x.mp4", nullptr, VOKRA_CATCHUP_FLUSSONIC, kLeapStart, kLeapEnd, kLeapNow, 0,
                                nullptr, buf, 1, nullptr),
              VOKRA_CATCHUP_URL_ERR_FORM);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], '#');
}

// From an item's fields to its archive URL, the tvg-shift passed on.
TEST(CatchupUrl, FromTheItemsFields) {
    // The shift stands on the header and the rest on the item, so the URL comes out right only if
    // the fallback to the header works as well.
    ASSERT_EQ(parse("#EXTM3U tvg-shift=\"-4.5\"\n"
                    "#EXTINF:-1 catchup=\"append\" catchup-source=\"?start={utc:YmdHM}&d={duration:60}\",A\n"
                    "http://h/live/a.m3u8\n"),
              VOKRA_OK);
    char out[256];
    // The getters read the current result, so the parse has to come first and no other may run
    // before the URL is built. The shift must be passed by the caller; the builder takes no item
    // index and cannot look it up.
    const int64_t n = vokra_catchup_url(vokra_item_location(0), vokra_item_catchup_source(0),
                                        vokra_item_catchup_mode(0), kLeapStart, kLeapEnd, kLeapNow,
                                        vokra_item_tvg_shift_s(0), nullptr, out, sizeof out, nullptr);
    // The start of 23:30 moved by -4.5 h is 19:00 on the same day, and 5400 s divided by 60 gives
    // 90. The text of the source follows the location directly, so the "?" has to come from the
    // source.
    EXPECT_STREQ(out, "http://h/live/a.m3u8?start=202402291900&d=90");
    // Equal lengths show that the URL was not cut to fit the buffer.
    EXPECT_EQ(n, static_cast<int64_t>(std::strlen(out)));
}

}  // namespace
