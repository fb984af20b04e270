// Private header: the CUE queries behind the C interface.
#ifndef VOKRA_CUE_QUERIES_H
#define VOKRA_CUE_QUERIES_H

#include <cstddef>
#include <cstdint>

#include "record.h"

namespace vokra::detail {

// The CUE queries, with the out-of-range answers of the public header.
const char *cue_meta(const ParseResult &r, const char *key) noexcept;
const char *cue_track_field(const ParseResult &r, int32_t track, const char *key) noexcept;
int32_t cue_track_index_count(const ParseResult &r, int32_t track) noexcept;
int32_t cue_track_index_number(const ParseResult &r, int32_t track, int32_t index) noexcept;
int64_t cue_track_index_frames(const ParseResult &r, int32_t track, int32_t index) noexcept;
int32_t cue_track_index_ms(const ParseResult &r, int32_t track, int32_t index) noexcept;
const CueTrack *cue_track_at(const ParseResult &r, int32_t track) noexcept;
// The INDEX entries and the REM lines of track t.
Slots<CueIndex> cue_track_indices(const ParseResult &r, size_t t) noexcept;
Slots<CueRem> cue_track_rems(const ParseResult &r, size_t t) noexcept;
// A gap of a track in frames, -1 when it has none.
int64_t cue_track_gap(const ParseResult &r, int32_t track, GapKind kind) noexcept;
int64_t cue_track_length_frames(const ParseResult &r, int32_t track) noexcept;
// REM slots: of the sheet for track -1, else of that track; null when out of range.
const CueRem *cue_rem_at(const ParseResult &r, int32_t track, int32_t rem) noexcept;
int32_t cue_rem_count(const ParseResult &r, int32_t track) noexcept;
const char *cue_rem_find(const ParseResult &r, int32_t track, const char *key) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_CUE_QUERIES_H
