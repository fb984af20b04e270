// The public header in a C++20 translation unit: every function keeps its C
// signature (a change here breaks hosts already built), the constants keep
// their values and are usable in constant expressions, and the calls link.
// The exit status is the number of failed checks.
#include "vokra_engine.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// Checks the header mostly while compiling: function pointer types and constant values are
// compared in static assertions, so a mismatch stops the build before anything runs. main then
// makes a few real calls on the process-wide result, each relying on the state the one before
// left. The template takes the expected type F explicitly and deduces G from the function's
// address, so a single argument is enough.
template <typename F, typename G>
constexpr bool same_signature(G) {
    // The match is exact, with no conversions: int32_t against int64_t fails, and so does a
    // function declared noexcept, since that has been part of the type since C++17.
    return std::is_same_v<F, G>;
}

using Text = const char *;
static_assert(same_signature<int32_t (*)(Text, size_t, int32_t)>(&vokra_parse));
static_assert(same_signature<int32_t (*)(Text, size_t, int32_t, Text)>(&vokra_parse_enc));
static_assert(same_signature<int32_t (*)(Text)>(&vokra_parse_file));
static_assert(same_signature<int32_t (*)(Text, Text)>(&vokra_parse_file_enc));
static_assert(same_signature<void (*)()>(&vokra_clear));
static_assert(same_signature<int32_t (*)()>(&vokra_item_count));
static_assert(same_signature<Text (*)(int32_t)>(&vokra_item_location));
static_assert(same_signature<Text (*)(int32_t)>(&vokra_item_title));
static_assert(same_signature<int32_t (*)(int32_t)>(&vokra_item_duration_ms));
static_assert(same_signature<int32_t (*)(int32_t)>(&vokra_item_release_date));
static_assert(same_signature<int32_t (*)(int32_t)>(&vokra_item_attr_count));
static_assert(same_signature<Text (*)(int32_t, int32_t)>(&vokra_item_attr_key));
static_assert(same_signature<Text (*)(int32_t, Text)>(&vokra_item_attr));
static_assert(same_signature<int32_t (*)()>(&vokra_m3u_is_imdb_date_playlist));
static_assert(same_signature<int32_t (*)()>(&vokra_warning_count));
static_assert(same_signature<Text (*)(int32_t)>(&vokra_warning));
static_assert(same_signature<Text (*)()>(&vokra_last_error));
static_assert(same_signature<int32_t (*)()>(&vokra_detected_format));
static_assert(same_signature<Text (*)(int32_t)>(&vokra_format_name));
static_assert(same_signature<int32_t (*)(Text, size_t)>(&vokra_detect));
static_assert(same_signature<Text (*)(Text)>(&vokra_cue_meta));
static_assert(same_signature<int32_t (*)()>(&vokra_cue_track_count));
static_assert(same_signature<Text (*)(int32_t, Text)>(&vokra_cue_track_field));
static_assert(same_signature<int32_t (*)(int32_t)>(&vokra_cue_track_index_count));
static_assert(same_signature<int32_t (*)(int32_t, int32_t)>(&vokra_cue_track_index_number));
// The frame query alone returns 64 bits; its neighbours for number and milliseconds return 32.
static_assert(same_signature<int64_t (*)(int32_t, int32_t)>(&vokra_cue_track_index_frames));
static_assert(same_signature<int32_t (*)(int32_t, int32_t)>(&vokra_cue_track_index_ms));
static_assert(same_signature<Text (*)()>(&vokra_result_json));

// A constexpr array accepts only constant expressions, so this line alone fails to compile if a
// status stops being one.
constexpr int32_t kStatuses[] = {VOKRA_OK, VOKRA_ERR_DECODE, VOKRA_ERR_FORMAT,
                                 VOKRA_ERR_ARG, VOKRA_ERR_IO, VOKRA_ERR_NOMEM};
// Positions are not values here: the statuses skip 2, so the third entry is 3 and the last is 6.
static_assert(kStatuses[0] == 0 && kStatuses[1] == 1 && kStatuses[2] == 3 && kStatuses[3] == 4 &&
              kStatuses[4] == 5 && kStatuses[5] == 6);
constexpr int32_t kFormats[] = {VOKRA_FORMAT_AUTO, VOKRA_FORMAT_M3U, VOKRA_FORMAT_M3U8_HLS,
                                VOKRA_FORMAT_STREAMING_LIST, VOKRA_FORMAT_CUE, VOKRA_FORMAT_UNKNOWN};
// Formats have no gap but start at -1, so each value is its position minus one.
static_assert(kFormats[0] == -1 && kFormats[1] == 0 && kFormats[2] == 1 && kFormats[3] == 2 &&
              kFormats[4] == 3 && kFormats[5] == 4);

int failures = 0;

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "c++20 host: %s\n", what);
        ++failures;
    }
}

// Null never equals anything, not even another null, so a missing text fails its check.
bool same(const char *a, const char *b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

}  // namespace

int main() {
    // The three escaped bytes are the UTF-8 form of the fullwidth comma U+FF0C, which must
    // separate name and URL as an ASCII comma does. The last escape ends at the h of http because
    // h is not a hex digit; a name starting with a to f there would be swallowed into it.
    constexpr char list[] = "Channel One\xEF\xBC\x8Chttp://tv.example/one.m3u8\n";
    check(vokra_parse(list, sizeof list - 1, VOKRA_FORMAT_AUTO) == VOKRA_OK, "parse status");
    check(vokra_detected_format() == VOKRA_FORMAT_STREAMING_LIST, "detected format");
    check(same(vokra_format_name(vokra_detected_format()), "streaming-list"), "format name");
    check(vokra_item_count() == 1 && same(vokra_item_title(0), "Channel One"), "item");
    // The left side of && runs first, so the message read on the right is the one this call left.
    check(vokra_parse_file(nullptr) == VOKRA_ERR_ARG && same(vokra_last_error(), "null path"), "null path");
    // The one item is still the channel parsed at the start of main, so the refused call must
    // return before clearing anything.
    check(vokra_item_count() == 1, "a null path keeps the result");
    vokra_clear();
    check(vokra_item_count() == 0 && same(vokra_last_error(), ""), "clear");
    return failures;
}
