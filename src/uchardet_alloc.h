// Included first in every uchardet source (cmake/uchardet.cmake): turns its
// new-expressions into calls of a non-throwing allocation function, so that a
// failed allocation yields the null that uchardet's code tests for, and the
// library never sees an exception. The function (src/encoding_detect.cpp)
// also notes the failure, so that a detection short of memory is reported as
// such instead of answering from a partial set of probers.
#ifndef VOKRA_UCHARDET_ALLOC_H
#define VOKRA_UCHARDET_ALLOC_H

#ifdef __cplusplus
// The headers uchardet includes, before the macro below exists.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum VokraDetectorAlloc { vokra_detector_alloc };

void *operator new(std::size_t size, VokraDetectorAlloc) noexcept;
void *operator new[](std::size_t size, VokraDetectorAlloc) noexcept;

#ifndef VOKRA_DETECTOR_ALLOC_DEFINITION
#define new new (vokra_detector_alloc)
#endif
#endif

#endif  // VOKRA_UCHARDET_ALLOC_H
