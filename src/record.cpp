// The record's store: resetting and clearing, the kept text buffer, appending
// items and attributes, and the item queries.
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "huge_pages.h"
#include "internal.h"

namespace vokra::detail {

namespace {

constexpr const char *kFormatNames[] = {"auto", "m3u", "m3u8-hls", "streaming-list", "cue"};

void release_decoded(ParseResult &r) {
    std::free(r.decoded.text);
    r.decoded = Decoded{};
}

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
    release_pool(r.texts);
    for_each_array(r, [](auto &a) { a.release(); });
    release_json_memory(r);
    release_decoded(r);
    std::free(r.source.text);
    unpoison_memory(r.work, r.work_size);
    std::free(r.work);
    r.source = Decoded{};
    r.work = nullptr;
    r.work_size = 0;
    zero_fields(r);
}

void reset_result(ParseResult &r) noexcept {
    empty_pool(r.texts);
    for_each_array(r, [](auto &a) { a.empty(); });
    release_json_text(r);
    release_decoded(r);
    // The last working copy held the result's texts; now it is kept for
    // the next decoded text.
    keep_text_buffer(r, r.source.text, r.source.size);
    r.source = Decoded{};
    zero_fields(r);
}

char *take_text_buffer(ParseResult &r, size_t size, size_t *allocated) noexcept {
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
    char *p = static_cast<char *>(std::malloc(size));
    *allocated = p != nullptr ? size : 0;
    advise_huge_pages(p, size);
    populate_pages(p, size);
    return p;
}

void keep_text_buffer(ParseResult &r, char *p, size_t size) noexcept {
    if (p == nullptr) return;
    if (r.work != nullptr && r.work_size >= size) {
        std::free(p);
        return;
    }
    unpoison_memory(r.work, r.work_size);
    std::free(r.work);
    r.work = p;
    r.work_size = size;
    poison_memory(p, size);
}

namespace {

// One more slot of the item appended last, in the array of its kind: false
// (nothing stored) when the item has `limit` already or the array is full.
template <class T>
bool append_slot(Array<T> &slots, uint8_t &count, int limit, size_t first, const T &value) {
    if (count >= limit) return false;
    T *slot = slots.push(first, kMaxSlots);
    if (slot == nullptr) return false;
    *slot = value;
    ++count;
    return true;
}

}  // namespace

bool append_item_attr(ParseResult &r, PlaylistItem *item, const char *key, const char *value) noexcept {
    return append_slot(r.attrs, item->attr_count, kMaxAttrs, kFirstAttrCapacity, ItemAttr{key, value});
}

bool append_item_option(ParseResult &r, PlaylistItem *item, const char *tag, const char *value) noexcept {
    return append_slot(r.options, item->option_count, kMaxOptions, kFirstSmallCapacity, ItemOption{tag, value});
}

const PlaylistItem *item_at(const ParseResult &r, int32_t item) noexcept {
    return item >= 0 && static_cast<size_t>(item) < r.items.size ? &r.items[static_cast<size_t>(item)] : nullptr;
}

const ItemAttr *item_attr_slot(const ParseResult &r, int32_t item, int32_t attr) noexcept {
    const PlaylistItem *it = item_at(r, item);
    if (it == nullptr || attr < 0 || attr >= it->attr_count) return nullptr;
    return &r.attrs[it->attr_first + static_cast<size_t>(attr)];
}

const ItemOption *item_option_slot(const ParseResult &r, int32_t item, int32_t option) noexcept {
    const PlaylistItem *it = item_at(r, item);
    if (it == nullptr || option < 0 || option >= it->option_count) return nullptr;
    return &r.options[it->option_first + static_cast<size_t>(option)];
}

const char *find_attr(const ItemAttr *slots, size_t count, const char *key) noexcept {
    if (key == nullptr) return nullptr;
    for (size_t i = 0; i < count; ++i)
        if (slots[i].key != nullptr && str_ieq(slots[i].key, key)) return slots[i].value;
    return nullptr;
}

const char *item_attr(const ParseResult &r, int32_t item, const char *key) noexcept {
    const PlaylistItem *it = item_at(r, item);
    if (it == nullptr) return nullptr;
    return find_attr(r.attrs.data + it->attr_first, static_cast<size_t>(it->attr_count), key);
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
