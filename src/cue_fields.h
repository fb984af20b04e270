// The texts of a CUE sheet that are named by key: one table, read by the
// parser's keyword table (src/cue_sheet.cpp), the key queries, the extended
// JSON text (src/result_json.cpp) and the name queries of the public header
// (vokra_cue_meta_name, vokra_cue_track_field_name), which the bindings and
// the tool read. A new text is one row here and its place in the record (a
// CueSheet member or a CueField).
#ifndef VOKRA_CUE_FIELDS_H
#define VOKRA_CUE_FIELDS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "record.h"

namespace vokra::detail {

// Where a text belongs: to the sheet (the lines before the first TRACK) or
// to each track.
enum class CueLevel : uint8_t { Sheet, Track };

struct CueFieldRow {
    const char *key;     // upper case: the key of the queries
    const char *member;  // the member name in the extended JSON text
    CueLevel level;
    // True when the text is the value of a line whose keyword is the key,
    // quotes stripped; the others come from the FILE, TRACK and FLAGS lines.
    bool value_line;
    const char *CueSheet::*sheet;  // Sheet: the text in the record
    CueField track;                // Track: the text of the track
};

// Each level in the order of its queries and of the JSON members.
inline constexpr CueFieldRow kCueFields[] = {
    {"TITLE", "title", CueLevel::Sheet, true, &CueSheet::title, {}},
    {"PERFORMER", "performer", CueLevel::Sheet, true, &CueSheet::performer, {}},
    {"SONGWRITER", "songwriter", CueLevel::Sheet, true, &CueSheet::songwriter, {}},
    {"CATALOG", "catalog", CueLevel::Sheet, true, &CueSheet::catalog, {}},
    {"CDTEXTFILE", "cdtextfile", CueLevel::Sheet, true, &CueSheet::cdtextfile, {}},
    {"TITLE", "title", CueLevel::Track, true, nullptr, CueField::Title},
    {"PERFORMER", "performer", CueLevel::Track, true, nullptr, CueField::Performer},
    {"SONGWRITER", "songwriter", CueLevel::Track, true, nullptr, CueField::Songwriter},
    {"ISRC", "isrc", CueLevel::Track, true, nullptr, CueField::Isrc},
    {"FILE", "file", CueLevel::Track, false, nullptr, CueField::File},
    {"FLAGS", "flags", CueLevel::Track, false, nullptr, CueField::Flags},
    {"DATATYPE", "datatype", CueLevel::Track, false, nullptr, CueField::Datatype},
};

constexpr bool same_text(const char *a, const char *b) {
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr size_t text_length(const char *s) {
    size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

constexpr size_t cue_field_count(CueLevel level) {
    size_t n = 0;
    for (const CueFieldRow &row : kCueFields) n += row.level == level ? 1u : 0u;
    return n;
}

// The rows of one level, in table order.
template <CueLevel Level>
constexpr std::array<CueFieldRow, cue_field_count(Level)> cue_fields_of() {
    std::array<CueFieldRow, cue_field_count(Level)> out{};
    size_t n = 0;
    for (const CueFieldRow &row : kCueFields)
        if (row.level == Level) out[n++] = row;
    return out;
}

inline constexpr auto kCueSheetFields = cue_fields_of<CueLevel::Sheet>();
inline constexpr auto kCueTrackFields = cue_fields_of<CueLevel::Track>();

inline constexpr size_t kNoCueField = std::size(kCueFields);

// The row (of kCueFields) of a level with this key, or kNoCueField. Rows go
// by number, not by address: the undefined-behaviour sanitizer makes a
// compiler refuse an address compared in a constant expression.
constexpr size_t cue_field_row(CueLevel level, const char *key) {
    for (size_t i = 0; i < std::size(kCueFields); ++i)
        if (kCueFields[i].level == level && same_text(kCueFields[i].key, key)) return i;
    return kNoCueField;
}

// Every key is upper case and names one row of each level at most, and each
// level's rows say their own kind of text.
constexpr bool cue_fields_are_well_formed() {
    for (size_t i = 0; i < std::size(kCueFields); ++i) {
        const CueFieldRow &row = kCueFields[i];
        if (cue_field_row(row.level, row.key) != i) return false;
        if ((row.level == CueLevel::Sheet) != (row.sheet != nullptr)) return false;
        for (const char *c = row.key; *c != '\0'; ++c)
            if (*c < 'A' || *c > 'Z') return false;
    }
    return true;
}
static_assert(cue_fields_are_well_formed(), "a CUE key is repeated at one level, or not upper case");

// The key of row `index` of a level (0-based, in table order); null out of
// range.
template <size_t N>
const char *cue_field_key(const std::array<CueFieldRow, N> &rows, int32_t index) noexcept {
    return index >= 0 && static_cast<size_t>(index) < N ? rows[static_cast<size_t>(index)].key : nullptr;
}

}  // namespace vokra::detail

#endif  // VOKRA_CUE_FIELDS_H
