// Manual poisoning of memory the library keeps for reuse but that nothing
// may read (AddressSanitizer builds only; elsewhere the calls vanish).
#ifndef VOKRA_POISON_H
#define VOKRA_POISON_H

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VOKRA_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOKRA_POISONING 1
#endif
#endif

#ifdef VOKRA_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace vokra::detail {

inline void poison_memory(const void *p, size_t n) noexcept {
#ifdef VOKRA_POISONING
    if (p != nullptr && n != 0) ASAN_POISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

inline void unpoison_memory(const void *p, size_t n) noexcept {
#ifdef VOKRA_POISONING
    if (p != nullptr && n != 0) ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
#endif
}

}  // namespace vokra::detail

#endif  // VOKRA_POISON_H
