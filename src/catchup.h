// Private header: IPTV catch-up (archive) and time shift: the typed fields
// an M3U item's attributes (or the #EXTM3U line's) give, and the builder of
// archive URLs (catchup.cpp). Every call only reads: the fields are read
// from the attribute texts at query time, and the builder is a pure
// function of its arguments.
#ifndef VOKRA_CATCHUP_H
#define VOKRA_CATCHUP_H

#include <cstddef>
#include <cstdint>

#include "record.h"

namespace vokra::detail {

// The typed fields, with the answers of the public header for an item out
// of range or without the field.
int32_t item_catchup_mode(const ParseResult &r, int32_t item) noexcept;
int32_t item_catchup_days(const ParseResult &r, int32_t item) noexcept;
const char *item_catchup_source(const ParseResult &r, int32_t item) noexcept;
int64_t item_catchup_correction_s(const ParseResult &r, int32_t item) noexcept;
int64_t item_tvg_shift_s(const ParseResult &r, int32_t item) noexcept;

// "none", "default", ... for the VOKRA_CATCHUP_* codes; null for any other.
const char *catchup_mode_name(int32_t mode) noexcept;

// What one archive URL is made of (see vokra_catchup_url).
struct CatchupRequest {
    const char *location;
    const char *source;
    const char *catchup_id;
    int32_t mode;
    int64_t start, end, now, shift_s;
};

// The URL's length (out gets at most out_size bytes, NUL included), or a
// negative code; *unreplaced (when not null) the specifiers left as written.
int64_t catchup_url(const CatchupRequest &q, char *out, size_t out_size, int32_t *unreplaced) noexcept;

}  // namespace vokra::detail

#endif  // VOKRA_CATCHUP_H
