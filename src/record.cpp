// The record's store: resetting and clearing, the kept text buffer, appending
// items and attributes, and the item queries.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "decode.h"
#include "huge_pages.h"
#include "push_parse.h"
#include "record.h"
#include "result_json.h"

namespace vokra::detail {

namespace {

constexpr const char *kFormatNames[] = {"auto", "m3u", "m3u8-hls", "streaming-list", "cue"};

// Zeroes the fields as `f = ResultFields{}` would, but of the warning slots
// only those in use: warnf fills the next slot only, so the ones past the
// count are still zero from the last time, and the 8 KB of slots a parse
// seldom uses cost nothing.
void zero_fields(ResultFields &f) {
    constexpr size_t kSlots = offsetof(ResultFields, warnings);
    constexpr size_t kAfterSlots = kSlots + sizeof f.warnings;
    auto *bytes = reinterpret_cast<unsigned char *>(&f);
    size_t used = static_cast<size_t>(f.warning_count) * sizeof(Warning);
    std::memset(bytes, 0, kSlots + used);
    std::memset(bytes + kAfterSlots, 0, sizeof f - kAfterSlots);
}

}  // namespace

void clear_result(ParseResult &r) noexcept {
    end_stream(r);
    release_pool(r.texts);
    for_each_array(r, [](auto &a) { a.release(); });
    release_json_memory(r);
    release_converter_pins(r.pins);
    release_text_buffer(r.source.text, r.source.size);
    release_text_buffer(r.work, r.work_size);
    r.source = Decoded{};
    r.work = nullptr;
    r.work_size = 0;
    zero_fields(r);
}

void reset_result(ParseResult &r) noexcept {
    end_stream(r);
    empty_pool(r.texts);
    for_each_array(r, [](auto &a) { a.empty(); });
    release_json_text(r);
    // The last working copy held the result's texts; now it is kept for
    // the next decoded text.
    keep_text_buffer(r, r.source.text, r.source.size);
    r.source = Decoded{};
    zero_fields(r);
}

char *take_text_buffer(ParseResult &r, size_t size, size_t *allocated, size_t populate) noexcept {
    if (r.work != nullptr && r.work_size >= size) {
        char *p = r.work;
        *allocated = r.work_size;
        // Only what is asked for: the rest stays poisoned, so a stale text
        // of the last parse that lay there is still reported.
        unpoison_memory(p, size);
        r.work = nullptr;
        r.work_size = 0;
        return p;
    }
    // A kept buffer too small for this one would only stay resident beside
    // it (as the buffer of a failed step of the chain would): it goes first.
    release_text_buffer(r.work, r.work_size);
    r.work = nullptr;
    r.work_size = 0;
    char *p = static_cast<char *>(std::malloc(size));
    *allocated = p != nullptr ? size : 0;
    advise_huge_pages(p, size);
    populate_pages(p, populate < size ? populate : size);
    return p;
}

void keep_text_buffer(ParseResult &r, char *p, size_t size) noexcept {
    if (p == nullptr) return;
    if (r.work != nullptr && r.work_size >= size) {
        release_text_buffer(p, size);
        return;
    }
    release_text_buffer(r.work, r.work_size);
    r.work = p;
    r.work_size = size;
    poison_memory(p, size);
}

void release_text_buffer(char *p, size_t size) noexcept {
    unpoison_memory(p, size);
    std::free(p);
}

bool append_item_option(ParseResult &r, const char *tag, const char *value) noexcept {
    ItemOption *slot = r.options.push(kFirstSmallCapacity, kMaxSlots);
    if (slot == nullptr) return false;
    // Items are counted in int32_t, so the index fits.
    *slot = ItemOption{tag, value, static_cast<uint32_t>(r.items.size - 1)};
    return true;
}

std::optional<PlaylistItem> item_at(const ParseResult &r, int32_t item) noexcept {
    if (!item_in_range(r, item)) return std::nullopt;
    return item_value(r, static_cast<size_t>(item));
}

// A track's item has no attributes.
Slots<ItemAttr> item_attr_slots(const ParseResult &r, size_t item) noexcept {
    if (r.track_items) return Slots<ItemAttr>{nullptr, 0};
    size_t first = r.items[item].attr_first;
    size_t end = item + 1 < r.items.size ? r.items[item + 1].attr_first : r.attrs.size;
    return Slots<ItemAttr>{r.attrs.data + first, end - first};
}

// One slot per attribute, but two for a group-title from #EXTGRP, the last.
int32_t attr_count(Slots<ItemAttr> slots) noexcept {
    size_t n = slots.size;
    if (n >= 2 && slots.data[n - 2].text == kGroupTitleKey) --n;
    return static_cast<int32_t>(n);
}

int32_t item_attr_count(const ParseResult &r, int32_t item) noexcept {
    return item_in_range(r, item) ? attr_count(item_attr_slots(r, static_cast<size_t>(item))) : 0;
}

AttrPair item_attr_at(const ParseResult &r, int32_t item, int32_t attr) noexcept {
    if (attr < 0 || attr >= item_attr_count(r, item)) return AttrPair{nullptr, nullptr};
    return attr_pair(item_attr_slots(r, static_cast<size_t>(item)).data, static_cast<size_t>(attr));
}

// The lines are in item order: the item's run is found by bisection.
Slots<ItemOption> item_options(const ParseResult &r, size_t item) noexcept {
    auto index = static_cast<uint32_t>(item);
    const ItemOption *first = std::partition_point(r.options.begin(), r.options.end(),
                                                   [index](const ItemOption &o) { return o.item < index; });
    const ItemOption *end = std::partition_point(first, static_cast<const ItemOption *>(r.options.end()),
                                                 [index](const ItemOption &o) { return o.item == index; });
    return Slots<ItemOption>{first, static_cast<size_t>(end - first)};
}

int32_t item_option_count(const ParseResult &r, int32_t item) noexcept {
    if (!item_in_range(r, item)) return 0;
    return static_cast<int32_t>(item_options(r, static_cast<size_t>(item)).size);
}

const ItemOption *item_option_slot(const ParseResult &r, int32_t item, int32_t option) noexcept {
    if (!item_in_range(r, item) || option < 0) return nullptr;
    Slots<ItemOption> lines = item_options(r, static_cast<size_t>(item));
    return static_cast<size_t>(option) < lines.size ? &lines.data[option] : nullptr;
}

const char *find_attr(Slots<ItemAttr> slots, const char *key) noexcept {
    if (key == nullptr) return nullptr;
    for (int32_t i = 0, n = attr_count(slots); i < n; ++i) {
        AttrPair pair = attr_pair(slots.data, static_cast<size_t>(i));
        if (str_ieq(pair.key, key)) return pair.value;
    }
    return nullptr;
}

const char *item_attr(const ParseResult &r, int32_t item, const char *key) noexcept {
    if (!item_in_range(r, item)) return nullptr;
    return find_attr(item_attr_slots(r, static_cast<size_t>(item)), key);
}

const Warning *warning_at(const ParseResult &r, int32_t index) noexcept {
    return index >= 0 && index < r.warning_count ? &r.warnings[index] : nullptr;
}

const char *format_name(int32_t format) noexcept {
    if (format < -1 || format > 3) return "unknown";
    return kFormatNames[format + 1];
}

// The product is only formed when it cannot overflow; a total that large is
// far outside the 32-bit range anyway.
int64_t frames_to_ms(int64_t total_frames) noexcept {
    constexpr int64_t kMsPerSecond = 1000;
    if (total_frames > INT64_MAX / kMsPerSecond) return INT32_MAX;
    if (total_frames < INT64_MIN / kMsPerSecond) return INT32_MIN;
    int64_t ms = total_frames * kMsPerSecond / kFramesPerSecond;
    if (ms > INT32_MAX) return INT32_MAX;
    if (ms < INT32_MIN) return INT32_MIN;
    return ms;
}

}  // namespace vokra::detail
