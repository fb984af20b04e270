// The one way the record owns an array: a growable run of trivially
// copyable elements with checked growth. Emptying keeps the capacity for the
// next parse; releasing frees it. Unused capacity is poisoned in
// AddressSanitizer builds, so that a host reading through a stale pointer is
// told instead of reading whatever the next parse put there.
#ifndef VOKRA_ARRAY_H
#define VOKRA_ARRAY_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "huge_pages.h"
#include "poison.h"

namespace vokra::detail {

template <class T>
struct Array {
    static_assert(std::is_trivially_copyable_v<T>);

    T *data;
    size_t size;
    size_t capacity;
    size_t ready;  // the pages of the elements below this one are provided

    T &operator[](size_t i) const noexcept { return data[i]; }
    T *begin() const noexcept { return data; }
    T *end() const noexcept { return data + size; }

    // Appends one zeroed element and returns it; null when `limit` elements
    // are stored already or the array cannot grow (it is kept as it was).
    // The first growth makes room for `first`, later ones double.
    T *push(size_t first, size_t limit = SIZE_MAX) noexcept {
        if (size >= limit) return nullptr;
        if (size == capacity && !grow(capacity == 0 ? first : capacity * 2)) return nullptr;
        T *slot = data + size++;
        if (size > ready) provide();
        unpoison_memory(slot, sizeof(T));
        std::memset(static_cast<void *>(slot), 0, sizeof(T));
        return slot;
    }

    // Appends n elements left for the caller to fill and returns the first;
    // null (nothing appended) when the array cannot grow to hold them.
    T *extend(size_t n, size_t first, size_t limit = SIZE_MAX) noexcept {
        if (n > limit || size > limit - n) return nullptr;
        if (size + n > capacity) {
            size_t wanted = capacity == 0 ? first : capacity * 2;
            while (wanted < size + n) wanted = wanted > SIZE_MAX / 2 ? SIZE_MAX : wanted * 2;
            if (!grow(wanted)) return nullptr;
        }
        T *slots = data + size;
        unpoison_memory(slots, n * sizeof(T));
        size += n;
        if (size > ready) provide();
        return slots;
    }

    // Makes room for `wanted` elements in one step; false (nothing changed)
    // when that cannot be had. Room that is never written costs address
    // space only, not memory.
    bool reserve(size_t wanted) noexcept { return wanted <= capacity || grow(wanted); }

    // Forgets the elements, keeps the memory for the next parse.
    void empty() noexcept {
        size = 0;
        poison_memory(data, capacity * sizeof(T));
    }

    void release() noexcept {
        unpoison_memory(data, capacity * sizeof(T));
        std::free(data);
        *this = Array{};
    }

private:
    // A large array asks for its pages in steps of 64 KiB ahead of the
    // writes: one call per step instead of a page fault per page. Pages stay
    // provided while the memory is kept, so later parses ask for nothing.
    void provide() noexcept {
        constexpr size_t kStep = size_t{64} * 1024 / sizeof(T);
        constexpr size_t kLarge = size_t{1024} * 1024;
        size_t next = capacity - size > kStep ? size + kStep : capacity;
        if (capacity >= kLarge / sizeof(T)) populate_pages(data + ready, (next - ready) * sizeof(T));
        ready = next;
    }

    bool grow(size_t wanted) noexcept {
        if (wanted <= capacity || wanted > SIZE_MAX / sizeof(T)) return false;
        unpoison_memory(data, capacity * sizeof(T));
        void *p = std::realloc(data, wanted * sizeof(T));
        if (p == nullptr) {
            poison_memory(data + size, (capacity - size) * sizeof(T));
            return false;
        }
        data = static_cast<T *>(p);
        capacity = wanted;
        poison_memory(data + size, (capacity - size) * sizeof(T));
        return true;
    }
};

}  // namespace vokra::detail

#endif  // VOKRA_ARRAY_H
