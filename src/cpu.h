// The speed layer's switches, in one place: which vector forms a build has,
// and the one way a form for a newer instruction set is compiled and chosen.
//
// - VOKRA_SCAN_SSE2 / VOKRA_SCAN_NEON, and VOKRA_SCAN_VECTOR for either: the
//   16-byte forms of scan.h, compiled in (SSE2 on every x86-64, NEON on
//   aarch64 and on ARMv7 builds with NEON). VOKRA_NO_SIMD (the CMake option
//   VOKRA_SIMD=OFF) leaves every vector form out, on any machine.
// - VOKRA_DISPATCH: x86 forms for instruction sets the build does not assume
//   (SSSE3, AVX2), chosen at run time with cpu_has_ssse3() / cpu_has_avx2().
//   VOKRA_NO_CPU_DISPATCH (the CMake option VOKRA_CPU_DISPATCH=OFF) and
//   VOKRA_NO_SIMD leave them out. The AVX2 forms build on the SSE2 ones, so
//   they also need VOKRA_SCAN_SSE2.
// - A dispatched form is written between VOKRA_TARGET_BEGIN("isa") and
//   VOKRA_TARGET_END: every function defined there (templates and what is
//   inlined into them included) is compiled for that instruction set, the
//   rest of the file for the build's own. The caller outside the region asks
//   cpu_has_...() and calls the form or the common one.
#ifndef VOKRA_CPU_H
#define VOKRA_CPU_H

#if defined(__SSE2__) && !defined(VOKRA_NO_SIMD)
#include <emmintrin.h>
#define VOKRA_SCAN_SSE2 1
#define VOKRA_SCAN_VECTOR 1
#elif defined(__ARM_NEON) && !defined(VOKRA_NO_SIMD)
#include <arm_neon.h>
#define VOKRA_SCAN_NEON 1
#define VOKRA_SCAN_VECTOR 1
#endif

#if (defined(__x86_64__) || defined(__i386__)) && !defined(VOKRA_NO_SIMD) && !defined(VOKRA_NO_CPU_DISPATCH)
#include <immintrin.h>
#define VOKRA_DISPATCH 1

#define VOKRA_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define VOKRA_TARGET_BEGIN(isa) VOKRA_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define VOKRA_TARGET_END VOKRA_PRAGMA(clang attribute pop)
#else
#define VOKRA_TARGET_BEGIN(isa) VOKRA_PRAGMA(GCC push_options) VOKRA_PRAGMA(GCC target(isa))
#define VOKRA_TARGET_END VOKRA_PRAGMA(GCC pop_options)
#endif

namespace vokra::detail {

// Whether the machine runs the instruction set: the processor's answer,
// read once at load time by the compiler's runtime and kept there, so a
// call is a load and a test.
inline bool cpu_has_ssse3() noexcept { return __builtin_cpu_supports("ssse3"); }
inline bool cpu_has_avx2() noexcept { return __builtin_cpu_supports("avx2"); }

}  // namespace vokra::detail
#endif

#endif  // VOKRA_CPU_H
