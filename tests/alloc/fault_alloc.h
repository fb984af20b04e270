// An allocator interposed in this test binary: every malloc-family call of the
// process (the library, libc's own iconv and stdio, yyjson) passes through it
// and on to glibc's allocator. It keeps a count of live allocations and, when
// armed, makes one allocation call fail by countdown.
#ifndef VOKRA_FAULT_ALLOC_H
#define VOKRA_FAULT_ALLOC_H

#include <cstddef>
#include <cstdint>

namespace fault {

enum class Mode {
    Transient,   // only the n-th call fails
    Persistent,  // the n-th call and every later one fail
};

// Counts allocation calls from now on; call n (1-based) fails as `mode` says.
void arm(uint64_t n, Mode mode);

// Stops failing and counting.
void disarm();

// Whether the armed run reached call n (so at least one call failed).
bool reached();

// Allocation calls seen since the last arm().
uint64_t calls();

// Allocations made and not yet freed, over the life of the process.
int64_t live();

// The largest size one allocation call asked for since the last
// forget_largest() (or the start of the process).
size_t largest();
void forget_largest();

}  // namespace fault

#endif  // VOKRA_FAULT_ALLOC_H
