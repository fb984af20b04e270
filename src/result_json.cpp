// The whole result as one JSON text. Not written yet.
#include "internal.h"

namespace vokra::detail {

const char *build_result_json() noexcept { return "{}"; }

}  // namespace vokra::detail
