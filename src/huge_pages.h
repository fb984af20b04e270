// Large buffers ask the kernel for transparent huge pages where it offers
// them on request: a fresh 10 MB buffer then costs a handful of page faults
// instead of thousands. Only advice: where the kernel or the platform has no
// such pages nothing changes.
#ifndef VOKRA_HUGE_PAGES_H
#define VOKRA_HUGE_PAGES_H

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vokra::detail {

inline constexpr size_t kHugePage = size_t{2} * 1024 * 1024;

#if defined(__linux__)
// Gives `advice` for the whole pages of `page` bytes that lie inside
// [p, p + n), when the range is at least `least` bytes.
inline void advise_pages(void *p, size_t n, uintptr_t page, size_t least, int advice) noexcept {
    if (p == nullptr || n < least) return;
    auto start = reinterpret_cast<uintptr_t>(p);
    uintptr_t first = (start + page - 1) & ~(page - 1);
    uintptr_t last = (start + n) & ~(page - 1);
    if (last > first) madvise(reinterpret_cast<void *>(first), last - first, advice);
}
#endif

// Advises the whole huge pages that lie inside [p, p + n).
inline void advise_huge_pages(void *p, size_t n) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    advise_pages(p, n, kHugePage, 2 * kHugePage, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

// Advises huge pages for an array that is filled from its start and may
// stay far below its room: only past its first 2 MiB, so that a small result
// keeps its small pages, and one that reaches the huge pages leaves at most
// one of them partly unused, less than the 2 MiB of small pages before them.
inline void advise_huge_pages_past_first(void *p, size_t n) noexcept {
    if (p == nullptr || n <= kHugePage) return;
    advise_huge_pages(static_cast<char *>(p) + kHugePage, n - kHugePage);
}

// Provides the pages of [p, p + n) now, in one call, for a buffer that is
// about to be written whole: one call instead of a page fault per page.
// Only a request: where the kernel has no such call the writes fault as usual.
inline void populate_pages(void *p, size_t n) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t kPage = 4096;
    advise_pages(p, n, kPage, 16 * kPage, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)n;
#endif
}

}  // namespace vokra::detail

#endif  // VOKRA_HUGE_PAGES_H
