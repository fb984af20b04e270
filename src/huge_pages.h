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

// Advises the whole huge pages that lie inside [p, p + n).
inline void advise_huge_pages(void *p, size_t n) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p == nullptr || n < 2 * kHugePage) return;
    auto start = reinterpret_cast<uintptr_t>(p);
    uintptr_t first = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    uintptr_t last = (start + n) & ~(uintptr_t{kHugePage} - 1);
    if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

// Provides the pages of [p, p + n) now, in one call, for a buffer that is
// about to be written whole: one call instead of a page fault per page.
// Only a request: where the kernel has no such call the writes fault as usual.
inline void populate_pages(void *p, size_t n) noexcept {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr uintptr_t kPage = 4096;
    if (p == nullptr || n < 16 * kPage) return;
    auto start = reinterpret_cast<uintptr_t>(p);
    uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
    uintptr_t last = (start + n) & ~(kPage - 1);
    if (last > first) madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)n;
#endif
}

}  // namespace vokra::detail

#endif  // VOKRA_HUGE_PAGES_H
