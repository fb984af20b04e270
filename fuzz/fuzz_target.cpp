// A libFuzzer entry point for one target of harness.h, chosen when building
// with VOKRA_FUZZ_TARGET set to its function (target_parse, ...).
#include <cstddef>
#include <cstdint>

#include "harness.h"

#ifndef VOKRA_FUZZ_TARGET
#error "VOKRA_FUZZ_TARGET names the target function"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vokra_fuzz::VOKRA_FUZZ_TARGET(data, size);
    return 0;
}
