// The CUE queries: the sheet's texts, and each track's texts, INDEX
// entries, gaps and REM lines, read from the record the parser filled
// (cue_sheet.cpp).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "cue_fields.h"
#include "cue_queries.h"
#include "record.h"
#include "text.h"

namespace vokra::detail {

namespace {

// The slots of track t in one of the arrays it has a run in.
template <class T>
Slots<T> track_run(const ParseResult &r, size_t t, uint32_t CueTrack::*first, const Array<T> &all) {
    size_t from = r.tracks[t].*first;
    size_t to = t + 1 < r.tracks.size ? r.tracks[t + 1].*first : all.size;
    return Slots<T>{all.data + from, to - from};
}

const CueIndex *index_at(const ParseResult &r, int32_t track, int32_t index) {
    if (cue_track_at(r, track) == nullptr || index < 0) return nullptr;
    Slots<CueIndex> run = cue_track_indices(r, static_cast<size_t>(track));
    return static_cast<size_t>(index) < run.size ? &run.data[index] : nullptr;
}

// The position of the track's first INDEX 01, or -1.
int64_t index01_frames(const ParseResult &r, size_t t) {
    Slots<CueIndex> run = cue_track_indices(r, t);
    for (size_t i = 0; i < run.size; ++i)
        if (run.data[i].number == 1) return run.data[i].total_frames();
    return -1;
}

}  // namespace

const CueTrack *cue_track_at(const ParseResult &r, int32_t track) noexcept {
    return track >= 0 && static_cast<size_t>(track) < r.tracks.size ? &r.tracks[static_cast<size_t>(track)] : nullptr;
}

Slots<CueIndex> cue_track_indices(const ParseResult &r, size_t t) noexcept {
    return track_run(r, t, &CueTrack::index_first, r.indices);
}

Slots<CueRem> cue_track_rems(const ParseResult &r, size_t t) noexcept {
    return track_run(r, t, &CueTrack::rem_first, r.rems);
}

// The gaps are in track order: the track's are found by bisection.
int64_t cue_track_gap(const ParseResult &r, int32_t track, GapKind kind) noexcept {
    if (cue_track_at(r, track) == nullptr) return -1;
    auto t = static_cast<uint32_t>(track);
    const CueGap *gap =
        std::partition_point(r.gaps.begin(), r.gaps.end(), [t](const CueGap &g) { return g.track < t; });
    for (; gap != r.gaps.end() && gap->track == t; ++gap)
        if (gap->kind == kind) return gap->frames;
    return -1;
}

// From INDEX 01 to the next track's INDEX 01 when both tracks come from the
// same FILE line; -1 otherwise (and for a next INDEX 01 that lies before).
int64_t cue_track_length_frames(const ParseResult &r, int32_t track) noexcept {
    const CueTrack *t = cue_track_at(r, track);
    const CueTrack *next = track < INT32_MAX ? cue_track_at(r, track + 1) : nullptr;
    if (t == nullptr || next == nullptr || next->file_serial != t->file_serial) return -1;
    auto at = static_cast<size_t>(track);
    int64_t from = index01_frames(r, at), to = index01_frames(r, at + 1);
    if (from < 0 || to < from) return -1;
    return to - from;
}

const CueRem *cue_rem_at(const ParseResult &r, int32_t track, int32_t rem) noexcept {
    if (rem < 0 || rem >= cue_rem_count(r, track)) return nullptr;
    size_t first = track < 0 ? 0 : cue_track_at(r, track)->rem_first;
    return &r.rems[first + static_cast<size_t>(rem)];
}

int32_t cue_rem_count(const ParseResult &r, int32_t track) noexcept {
    if (track < 0) return r.cue.rem_count;
    if (cue_track_at(r, track) == nullptr) return 0;
    return static_cast<int32_t>(cue_track_rems(r, static_cast<size_t>(track)).size);
}

const char *cue_rem_find(const ParseResult &r, int32_t track, const char *key) noexcept {
    if (key == nullptr) return nullptr;
    for (int32_t i = 0, n = cue_rem_count(r, track); i < n; ++i) {
        const CueRem *rem = cue_rem_at(r, track, i);
        if (rem->key != nullptr && str_ieq(rem->key, key)) return rem->value;
    }
    return nullptr;
}

const char *cue_meta(const ParseResult &r, const char *key) noexcept {
    if (key == nullptr) return nullptr;
    for (const CueFieldRow &k : kCueSheetFields)
        if (str_ieq(key, k.key)) return r.cue.*(k.sheet);
    return nullptr;
}

const char *cue_track_field(const ParseResult &r, int32_t track, const char *key) noexcept {
    const CueTrack *t = cue_track_at(r, track);
    if (t == nullptr || key == nullptr) return nullptr;
    for (const CueFieldRow &k : kCueTrackFields)
        if (str_ieq(key, k.key)) return cue_track_text(r, *t, k.track);
    return nullptr;
}

int32_t cue_track_index_count(const ParseResult &r, int32_t track) noexcept {
    if (cue_track_at(r, track) == nullptr) return 0;
    return static_cast<int32_t>(cue_track_indices(r, static_cast<size_t>(track)).size);
}

int32_t cue_track_index_number(const ParseResult &r, int32_t track, int32_t index) noexcept {
    const CueIndex *x = index_at(r, track, index);
    return x != nullptr ? x->number : -1;
}

int64_t cue_track_index_frames(const ParseResult &r, int32_t track, int32_t index) noexcept {
    const CueIndex *x = index_at(r, track, index);
    return x != nullptr ? x->total_frames() : -1;
}

// Milliseconds, rounded down; a position of 2^31 ms or more does not fit the
// int32 result and is clamped to INT32_MAX.
int32_t cue_track_index_ms(const ParseResult &r, int32_t track, int32_t index) noexcept {
    const CueIndex *x = index_at(r, track, index);
    if (x == nullptr || x->total_frames() < 0) return -1;
    return static_cast<int32_t>(frames_to_ms(x->total_frames()));
}

}  // namespace vokra::detail
