// The CUE sheet parser and the CUE queries. Not written yet.
#include "internal.h"

namespace vokra::detail {

int32_t parse_cue_sheet(char *text, size_t length) noexcept {
    (void)text;
    (void)length;
    g_result.detected_format = VOKRA_FORMAT_CUE;
    return VOKRA_OK;
}

void free_cue_sheet(CueSheet *sheet) noexcept { (void)sheet; }

const char *cue_meta(const char *) noexcept { return nullptr; }
int32_t cue_track_count() noexcept { return 0; }
const char *cue_track_field(int32_t, const char *) noexcept { return nullptr; }
int32_t cue_track_index_count(int32_t) noexcept { return 0; }
int32_t cue_track_index_number(int32_t, int32_t) noexcept { return -1; }
int64_t cue_track_index_frames(int32_t, int32_t) noexcept { return -1; }
int32_t cue_track_index_ms(int32_t, int32_t) noexcept { return -1; }

}  // namespace vokra::detail
