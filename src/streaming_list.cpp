// The streaming-list parser ("name,URL" lines). Not written yet.
#include "internal.h"

namespace vokra::detail {

int32_t parse_streaming_list(char *text, size_t length) noexcept {
    (void)text;
    (void)length;
    g_result.detected_format = VOKRA_FORMAT_STREAMING_LIST;
    return VOKRA_OK;
}

}  // namespace vokra::detail
