// The format codes the bench programs take by name on their command lines.
#ifndef VOKRA_BENCH_FORMAT_CODE_H
#define VOKRA_BENCH_FORMAT_CODE_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vokra_engine.h"

namespace vokra_bench {

// "auto", "m3u", "streaming", "cue", or a code as a number.
inline int32_t format_code(const char *name) {
    struct {
        const char *name;
        int32_t code;
    } const table[] = {{"auto", VOKRA_FORMAT_AUTO}, {"m3u", VOKRA_FORMAT_M3U},
                       {"streaming", VOKRA_FORMAT_STREAMING_LIST}, {"cue", VOKRA_FORMAT_CUE}};
    for (const auto &row : table)
        if (std::strcmp(name, row.name) == 0) return row.code;
    return static_cast<int32_t>(std::strtol(name, nullptr, 10));
}

}  // namespace vokra_bench

#endif  // VOKRA_BENCH_FORMAT_CODE_H
