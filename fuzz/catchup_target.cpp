// The fuzz target "catchup" (harness.h): vokra_catchup_url on random
// templates, locations and times, into buffers of every size with a guard
// after them, and the catch-up fields of the items of a random M3U text,
// each face against the other, fed back into the builder. A broken rule
// prints what broke and aborts.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "face.h"
#include "harness.h"
#include "vokra_engine.h"

namespace vokra_fuzz {

namespace {

constexpr size_t kHead = 24;              // the leading bytes that choose the call
constexpr size_t kGuard = 16;             // guard bytes after every out buffer
constexpr unsigned char kCanary = 0xA5;
constexpr int32_t kMaxItems = 32;         // items of the text fed to the builder
constexpr int64_t kMaxHoursS = int64_t{1000000000000} * 3600 + 3600;  // the fields' bound, rounding included

// Little-endian unsigned of n bytes of the head.
uint64_t bytes_le(const uint8_t *p, size_t n) {
    uint64_t v = 0;
    for (size_t i = n; i > 0; --i) v = v << 8 | p[i - 1];
    return v;
}

struct Call {
    const char *location, *source, *id;
    int32_t mode;
    int64_t start, end, now, shift_s;
};

int64_t build(const Call &c, char *out, size_t size, int32_t *unreplaced) {
    return vokra_catchup_url(c.location, c.source, c.mode, c.start, c.end, c.now, c.shift_s, c.id, out, size,
                             unreplaced);
}

// One call into a buffer of `size` bytes (none when `null_out`), and the
// rules every answer keeps: the guard stays, a refusal leaves "" and counts
// nothing, the size query, a buffer of the whole length and the cut text
// agree, and the modes' own shapes hold.
void check_call(const Call &c, size_t size, bool null_out) {
    std::vector<char> buf(size + kGuard, static_cast<char>(kCanary));
    int32_t unreplaced = -1;
    const int64_t n = build(c, null_out ? nullptr : buf.data(), null_out ? 0 : size, &unreplaced);
    for (size_t i = null_out ? 0 : size; i < buf.size(); ++i)
        CHECK(static_cast<unsigned char>(buf[i]) == kCanary, "wrote byte %zu of a %zu-byte buffer", i, size);
    if (null_out) size = 0;
    CHECK(n >= 0 || n == VOKRA_CATCHUP_URL_ERR_ARG || n == VOKRA_CATCHUP_URL_ERR_FORM, "answer %" PRId64, n);
    CHECK(unreplaced >= 0, "unreplaced %d", unreplaced);
    if (n < 0) {
        CHECK(unreplaced == 0, "a refusal counted %d specifiers", unreplaced);
        CHECK(size == 0 || buf[0] == '\0', "a refusal left text");
        return;
    }
    int32_t again = -1;
    CHECK(build(c, nullptr, 0, &again) == n && again == unreplaced, "the size query disagrees");
    std::vector<char> whole(static_cast<size_t>(n) + 1 + kGuard, static_cast<char>(kCanary));
    CHECK(build(c, whole.data(), static_cast<size_t>(n) + 1, &again) == n && again == unreplaced,
          "the whole buffer disagrees");
    CHECK(std::strlen(whole.data()) == static_cast<size_t>(n), "length %zu, answer %" PRId64,
          std::strlen(whole.data()), n);
    for (size_t i = static_cast<size_t>(n) + 1; i < whole.size(); ++i)
        CHECK(static_cast<unsigned char>(whole[i]) == kCanary, "wrote past the whole buffer");
    if (size != 0) {
        const size_t kept = std::min(size - 1, static_cast<size_t>(n));
        CHECK(std::memcmp(buf.data(), whole.data(), kept) == 0 && buf[kept] == '\0', "the cut text differs");
    }
    const std::string url = whole.data();
    const bool rewrites = c.mode == VOKRA_CATCHUP_SHIFT || c.mode == VOKRA_CATCHUP_FLUSSONIC || c.mode == VOKRA_CATCHUP_XC;
    CHECK(!rewrites || unreplaced == 0, "mode %d counted specifiers", c.mode);
    if (c.mode == VOKRA_CATCHUP_APPEND || c.mode == VOKRA_CATCHUP_SHIFT)
        CHECK(url.compare(0, std::strlen(c.location), c.location) == 0, "the location does not open the URL");
    if (c.mode == VOKRA_CATCHUP_DEFAULT && std::strchr(c.source, '{') == nullptr)
        CHECK(url == c.source, "a template without specifiers changed");
}

// The five fields of every item agree between the faces and keep their
// ranges; each item's URL passes check_call.
void check_items(const std::string &text, const Call &base, size_t size) {
    vokra_test::Parser parser;
    if (parser.get() == nullptr) return;
    const vokra_test::Face wide = vokra_test::Face::process_wide(), object = parser.face();
    const int32_t status = wide.parse(text.data(), text.size(), VOKRA_FORMAT_M3U);
    CHECK(object.parse(text.data(), text.size(), VOKRA_FORMAT_M3U) == status, "the faces parse apart");
    const int32_t total = wide.item_count(), count = std::min(total, kMaxItems);
    for (int32_t i : {-1, total}) {
        CHECK(wide.item_catchup_mode(i) == VOKRA_CATCHUP_NONE && wide.item_catchup_days(i) == -1 &&
                  wide.item_catchup_source(i) == nullptr && wide.item_catchup_correction_s(i) == 0 &&
                  wide.item_tvg_shift_s(i) == 0,
              "item %d out of range answers", i);
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t mode = wide.item_catchup_mode(i), days = wide.item_catchup_days(i);
        const char *source = wide.item_catchup_source(i);
        const int64_t correction = wide.item_catchup_correction_s(i), shift = wide.item_tvg_shift_s(i);
        CHECK(mode == object.item_catchup_mode(i) && days == object.item_catchup_days(i) &&
                  correction == object.item_catchup_correction_s(i) && shift == object.item_tvg_shift_s(i),
              "item %d: the faces' fields differ", i);
        const char *other = object.item_catchup_source(i);
        CHECK((source == nullptr) == (other == nullptr) && (source == nullptr || std::strcmp(source, other) == 0),
              "item %d: the faces' sources differ", i);
        CHECK(mode >= VOKRA_CATCHUP_NONE && mode <= VOKRA_CATCHUP_UNKNOWN, "item %d: mode %d", i, mode);
        CHECK(vokra_catchup_mode_name(mode) != nullptr, "mode %d has no name", mode);
        CHECK(days >= -1, "item %d: days %d", i, days);
        CHECK(source == nullptr || source[0] != '\0', "item %d: an empty source", i);
        CHECK(correction >= -kMaxHoursS && correction <= kMaxHoursS && shift >= -kMaxHoursS && shift <= kMaxHoursS,
              "item %d: hours out of bounds", i);
        Call c = base;
        c.location = wide.item_location(i);
        c.source = source;
        c.mode = mode;
        c.shift_s = correction + shift;  // each within 2^62: no overflow
        c.id = wide.item_attr(i, "tvg-id");
        check_call(c, size, false);
    }
    wide.clear();
}

}  // namespace

// Head (24 bytes, zeros when short): [0] the mode (its low 3 bits; 7 is no
// code; bit 3: the items' own modes only), [1] the buffer size (255: no
// buffer), [2] flags (bits 0-2: null location, source, id; bit 3: the shift
// as a raw 64-bit number), [3..7] the start, [8..10] the duration, [11..14]
// the clock after the start (signed), [15..22] the shift in minutes (two
// bytes, signed) or raw. Then "location\nsource\nid\n" and, after them, an
// M3U text whose items are fed to the builder as well.
void target_catchup(const uint8_t *data, size_t size) {
    uint8_t head[kHead] = {};
    const size_t skip = std::min(size, kHead);
    std::memcpy(head, data, skip);
    const std::string rest(reinterpret_cast<const char *>(data) + skip, size - skip);
    std::vector<std::string> line(3);
    size_t at = 0;
    for (std::string &l : line) {
        size_t end = rest.find('\n', at);
        if (end == std::string::npos) end = rest.size();
        l = rest.substr(at, end - at);
        at = std::min(rest.size(), end + 1);
    }
    Call c{};
    c.location = (head[2] & 1) != 0 ? nullptr : line[0].c_str();
    c.source = (head[2] & 2) != 0 ? nullptr : line[1].c_str();
    c.id = (head[2] & 4) != 0 ? nullptr : line[2].c_str();
    c.mode = head[0] & 7;
    c.start = static_cast<int64_t>(bytes_le(head + 3, 5));
    c.end = c.start + static_cast<int64_t>(bytes_le(head + 8, 3));
    c.now = c.start + static_cast<int32_t>(static_cast<uint32_t>(bytes_le(head + 11, 4)));
    c.shift_s = (head[2] & 8) != 0 ? static_cast<int64_t>(bytes_le(head + 15, 8))
                                   : int64_t{static_cast<int16_t>(bytes_le(head + 15, 2))} * 60;
    const size_t out_size = head[1] == 0xFF ? 0 : head[1];
    if ((head[0] & 8) == 0) check_call(c, out_size, head[1] == 0xFF);
    check_items(rest, c, out_size);
}

}  // namespace vokra_fuzz
