// The interposed allocator. The definitions below take the place of glibc's
// malloc family for the whole process (the executable's symbols come first),
// including the calls libc makes internally, and forward to glibc's own
// entry points. Single-threaded by design: the library starts no threads and
// the test runs in one.
#include "fault_alloc.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *ptr, size_t size);
void __libc_free(void *ptr);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
}

namespace {

bool g_armed = false;
bool g_persistent = false;
bool g_reached = false;
uint64_t g_target = 0;
uint64_t g_calls = 0;
int64_t g_live = 0;
size_t g_largest = 0;

void note(size_t size) {
    if (size > g_largest) g_largest = size;
}

// Counts one allocation call; true when this one is to fail.
bool should_fail() {
    if (!g_armed) return false;
    uint64_t n = ++g_calls;
    if (n == g_target) {
        g_reached = true;
        return true;
    }
    return g_persistent && n > g_target;
}

void *failed() {
    errno = ENOMEM;
    return nullptr;
}

void *counted(void *p) {
    if (p != nullptr) ++g_live;
    return p;
}

bool valid_alignment(size_t alignment) {
    return alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment % sizeof(void *) == 0;
}

}  // namespace

namespace fault {

void arm(uint64_t n, Mode mode) {
    g_target = n;
    g_persistent = mode == Mode::Persistent;
    g_calls = 0;
    g_reached = false;
    g_armed = true;
}

void disarm() { g_armed = false; }

bool reached() { return g_reached; }

uint64_t calls() { return g_calls; }

int64_t live() { return g_live; }

size_t largest() { return g_largest; }

void forget_largest() { g_largest = 0; }

}  // namespace fault

extern "C" {

void *malloc(size_t size) noexcept {
    note(size);
    if (should_fail()) return failed();
    return counted(__libc_malloc(size));
}

void free(void *ptr) noexcept {
    if (ptr == nullptr) return;
    --g_live;
    __libc_free(ptr);
}

void *calloc(size_t count, size_t size) noexcept {
    if (size != 0 && count <= SIZE_MAX / size) note(count * size);
    if (should_fail()) return failed();
    return counted(__libc_calloc(count, size));
}

void *realloc(void *ptr, size_t size) noexcept {
    if (ptr == nullptr) return malloc(size);
    if (size == 0) {  // glibc frees the block and returns null
        --g_live;
        return __libc_realloc(ptr, 0);
    }
    note(size);
    if (should_fail()) return failed();  // the old block stays as it was
    return __libc_realloc(ptr, size);
}

void *reallocarray(void *ptr, size_t count, size_t size) noexcept {
    if (size != 0 && count > SIZE_MAX / size) return failed();
    return realloc(ptr, count * size);
}

void *memalign(size_t alignment, size_t size) noexcept {
    if (should_fail()) return failed();
    return counted(__libc_memalign(alignment, size));
}

void *aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void **out, size_t alignment, size_t size) noexcept {
    if (!valid_alignment(alignment)) return EINVAL;
    if (should_fail()) return ENOMEM;
    void *p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    ++g_live;
    *out = p;
    return 0;
}

void *valloc(size_t size) noexcept {
    if (should_fail()) return failed();
    return counted(__libc_valloc(size));
}

void *pvalloc(size_t size) noexcept {
    if (should_fail()) return failed();
    return counted(__libc_pvalloc(size));
}

}  // extern "C"
