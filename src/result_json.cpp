// The whole result as one compact JSON text: a yyjson mutable document built
// from the record, member by member in the order of the documents below, and
// written by yyjson's writer with its default flags.
//
// Every string of the document is a text that lives until the next clear of
// the record (the working copy, the text pool, the error buffer, literals),
// so none is copied into the document. The writer refuses the whole text when
// a string is not strict UTF-8 (an overlong form, a surrogate, a code point
// above U+10FFFF, a cut sequence).
//
// Memory: the document and the text come from an arena that the record
// keeps (json_memory) from one build to the next and that goes with
// vokra_clear; each kind of text (plain, extended) has an arena of its own,
// so that building one leaves the other's text in place. A build starts it empty, so that a warm build reuses the pages
// of the last one; when the last build took more than one chunk, they are
// replaced by one that holds it all. While no text lives the arena is
// poisoned, and while one does, everything but the text is.
//
// Outcomes: a refused string, or an allocation that fails (the arena notes
// it, whichever builder or writer call asked), gives "{}" and no text; there
// is no partial document.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <yyjson.h>

#include "catchup.h"
#include "cue_fields.h"
#include "cue_queries.h"
#include "huge_pages.h"
#include "poison.h"
#include "record.h"
#include "result_json.h"
#include "vokra_engine.h"

namespace vokra::detail {

namespace {

// Returned when no text is written; lives as long as the library.
constexpr const char kEmptyDocument[] = "{}";

// ---------------------------------------------------------------------------
// The arena
// ---------------------------------------------------------------------------

constexpr size_t kAlign = 16;
constexpr size_t kFirstChunk = size_t{64} * 1024;

// The head of a chunk; `capacity` bytes follow it.
struct alignas(kAlign) Chunk {
    Chunk *next;
    size_t capacity;
};

char *bytes_of(Chunk &c) { return reinterpret_cast<char *>(&c + 1); }

struct JsonArena {
    yyjson_alc alc;      // the arena's calls, for yyjson
    Chunk *chunks;       // the newest first
    char *cur, *end;     // the free room of the newest chunk
    char *last;          // the newest block, which may grow in place
    size_t used;         // bytes handed out by this build
    size_t want;         // bytes the next build asks of its first chunk
    size_t values;       // the values of the last build's document
    bool failed;         // some request of this build found no memory
};

size_t round_up(size_t n) { return (n + (kAlign - 1)) & ~(kAlign - 1); }

template <class F>
void for_each_chunk(const JsonArena &a, F f) {
    for (Chunk *c = a.chunks; c != nullptr; c = c->next) f(*c);
}

void free_chunks(JsonArena &a) {
    for (Chunk *c = a.chunks; c != nullptr;) {
        Chunk *next = c->next;
        unpoison_memory(bytes_of(*c), c->capacity);
        std::free(c);
        c = next;
    }
    a.chunks = nullptr;
    a.cur = a.end = a.last = nullptr;
}

// A new newest chunk with room for n bytes: the size the arena wants, or at
// least as much as it holds already, or when that finds no memory just n.
bool add_chunk(JsonArena &a, size_t n) {
    size_t held = 0;
    for_each_chunk(a, [&](const Chunk &c) { held += c.capacity; });
    const size_t limit = SIZE_MAX / 2 - sizeof(Chunk);
    if (n > limit) return false;
    size_t capacity = std::min(std::max({n, a.want, held, kFirstChunk}), limit);
    auto *c = static_cast<Chunk *>(std::malloc(sizeof(Chunk) + capacity));
    if (c == nullptr && capacity > n) {
        capacity = n;
        c = static_cast<Chunk *>(std::malloc(sizeof(Chunk) + capacity));
    }
    if (c == nullptr) return false;
    advise_huge_pages(c, sizeof(Chunk) + capacity);
    c->next = a.chunks;
    c->capacity = capacity;
    a.chunks = c;
    a.cur = bytes_of(*c);
    a.end = a.cur + capacity;
    return true;
}

void *arena_malloc(void *ctx, size_t size) {
    auto &a = *static_cast<JsonArena *>(ctx);
    if (size > SIZE_MAX - kAlign) {
        a.failed = true;
        return nullptr;
    }
    const size_t n = round_up(size);
    if (static_cast<size_t>(a.end - a.cur) < n && !add_chunk(a, n)) {
        a.failed = true;
        return nullptr;
    }
    char *p = a.cur;
    a.cur += n;
    a.used += n;
    a.last = p;
    return p;
}

// The newest block grows (or shrinks) where it is while its chunk has room;
// any other moves to a new block.
void *arena_realloc(void *ctx, void *ptr, size_t old_size, size_t size) {
    auto &a = *static_cast<JsonArena *>(ctx);
    if (ptr != nullptr && ptr == a.last && size <= SIZE_MAX - kAlign &&
        static_cast<size_t>(a.end - a.last) >= round_up(size)) {
        char *next = a.last + round_up(size);
        a.used = a.used - static_cast<size_t>(a.cur - a.last) + round_up(size);
        a.cur = next;
        return ptr;
    }
    void *p = arena_malloc(ctx, size);
    if (p != nullptr && ptr != nullptr) std::memcpy(p, ptr, std::min(old_size, size));
    return p;
}

// Blocks go with the arena's next build.
void arena_free(void *, void *) {}

// The kinds of text, each the index of its text and arena in the record.
enum JsonKind : size_t { kPlainJson, kExtendedJson, kJsonKinds };
static_assert(kJsonKinds == sizeof ParseResult::json_memory / sizeof(void *));

// The record's arena of one kind, made on its first build; null when it
// cannot be.
JsonArena *arena_of(ParseResult &r, JsonKind kind) {
    auto *a = static_cast<JsonArena *>(r.json_memory[kind]);
    if (a == nullptr) {
        a = static_cast<JsonArena *>(std::calloc(1, sizeof(JsonArena)));
        if (a == nullptr) return nullptr;
        a->alc = yyjson_alc{arena_malloc, arena_realloc, arena_free, a};
        r.json_memory[kind] = a;
    }
    return a;
}

// Empties the arena for a build. Chunks of the last build that were more
// than one go, and their total is asked of one chunk when the build needs
// memory; a first build asks for about what the document of the input takes.
void begin_build(JsonArena &a, const ParseResult &r) {
    if (a.chunks != nullptr && a.chunks->next != nullptr) {
        a.want = std::max(a.want, a.used);
        free_chunks(a);
    }
    if (a.chunks == nullptr && a.want == 0)
        a.want = r.source.length <= SIZE_MAX / 8 ? 6 * r.source.length : 0;
    for_each_chunk(a, [](Chunk &c) { unpoison_memory(bytes_of(c), c.capacity); });
    if (a.chunks != nullptr) {
        a.cur = bytes_of(*a.chunks);
        a.end = a.cur + a.chunks->capacity;
    }
    a.last = nullptr;
    a.used = 0;
    a.failed = false;
}

// Poisons everything of the arena but `keep` bytes at `text`.
void poison_except(JsonArena &a, const char *text, size_t keep) {
    for_each_chunk(a, [&](Chunk &c) {
        const char *begin = bytes_of(c), *end = begin + c.capacity;
        if (text != nullptr && text >= begin && text < end) {
            poison_memory(begin, static_cast<size_t>(text - begin));
            poison_memory(text + keep, static_cast<size_t>(end - (text + keep)));
        } else {
            poison_memory(begin, c.capacity);
        }
    });
}

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

// The builder's calls over one document. A call whose memory fails adds
// nothing; the arena has noted the failure, so no text comes of the build.
// The values the calls make are counted, so that the next build asks yyjson
// for as many in one go instead of pools that double. Every call is inlined
// where it is made, so that yyjson's inline builders see the literal member
// names there: their lengths, and that they need no escapes, are then known
// when the library is compiled.
class Doc {
public:
    Doc(yyjson_mut_doc *doc, size_t &values) : doc_(doc), values_(values) {}

    [[gnu::always_inline]] yyjson_mut_val *obj() const { return made(1, yyjson_mut_obj(doc_)); }

    // Members under literal names.
    [[gnu::always_inline]] void text(yyjson_mut_val *o, const char *name, const char *s) const {
        made(2, yyjson_mut_obj_add_str(doc_, o, name, s));
    }
    [[gnu::always_inline]] void text_or_null(yyjson_mut_val *o, const char *name, const char *s) const {
        if (s != nullptr) text(o, name, s);
        else made(2, yyjson_mut_obj_add_null(doc_, o, name));
    }
    // An optional text: the member exists only when the text is set.
    [[gnu::always_inline]] void text_if_set(yyjson_mut_val *o, const char *name, const char *s) const {
        if (s != nullptr) text(o, name, s);
    }
    [[gnu::always_inline]] void number(yyjson_mut_val *o, const char *name, int64_t v) const {
        made(2, yyjson_mut_obj_add_sint(doc_, o, name, v));
    }
    [[gnu::always_inline]] void flag(yyjson_mut_val *o, const char *name, bool v) const {
        made(2, yyjson_mut_obj_add_bool(doc_, o, name, v));
    }
    [[gnu::always_inline]] yyjson_mut_val *add_obj(yyjson_mut_val *o, const char *name) const {
        return made(2, yyjson_mut_obj_add_obj(doc_, o, name));
    }
    [[gnu::always_inline]] yyjson_mut_val *add_arr(yyjson_mut_val *o, const char *name) const {
        return made(2, yyjson_mut_obj_add_arr(doc_, o, name));
    }

    // A member whose name is a text of the record.
    [[gnu::always_inline]] void pair(yyjson_mut_val *o, const char *name, const char *s) const {
        made(2, yyjson_mut_obj_add(o, yyjson_mut_str(doc_, name), yyjson_mut_str(doc_, s)));
    }
    [[gnu::always_inline]] void append_text(yyjson_mut_val *a, const char *s) const {
        made(1, yyjson_mut_arr_add_str(doc_, a, s));
    }
    [[gnu::always_inline]] yyjson_mut_val *append_obj(yyjson_mut_val *a) const {
        return made(1, yyjson_mut_arr_add_obj(doc_, a));
    }

private:
    template <class T>
    [[gnu::always_inline]] T made(size_t n, T outcome) const {
        values_ += n;
        return outcome;
    }

    yyjson_mut_doc *doc_;
    size_t &values_;
};

// ---------------------------------------------------------------------------
// The document of vokra_result_json
// ---------------------------------------------------------------------------

// Attributes in slot order; repeated keys stay repeated members.
void build_attrs(const Doc &d, yyjson_mut_val *item, Slots<ItemAttr> slots) {
    yyjson_mut_val *attrs = d.add_obj(item, "attrs");
    for (int32_t i = 0, n = attr_count(slots); i < n; ++i) {
        AttrPair pair = attr_pair(slots.data, static_cast<size_t>(i));
        d.pair(attrs, pair.key, pair.value);
    }
}

void build_item(const Doc &d, yyjson_mut_val *items, const ParseResult &r, size_t index) {
    const PlaylistItem item = item_value(r, index);
    yyjson_mut_val *o = d.append_obj(items);
    // An absent title or location is written as "".
    d.text(o, "title", item.title != nullptr ? item.title : "");
    d.text(o, "location", item.location != nullptr ? item.location : "");
    d.number(o, "duration_ms", item_duration_ms(item));
    if (int32_t date = item_release_date(r, item); date != 0) d.number(o, "release_date", date);
    Slots<ItemAttr> slots = item_attr_slots(r, index);
    if (slots.size != 0) build_attrs(d, o, slots);
}

// The INDEX entries of a track; the number goes under "n" in the first
// document and under "number" in the extended one. Inlined, as the builders
// below that take member names, so that the names stay literals.
[[gnu::always_inline]] inline void build_indices(const Doc &d, yyjson_mut_val *track, const ParseResult &r, size_t t, const char *number_name) {
    yyjson_mut_val *list = d.add_arr(track, "indices");
    Slots<CueIndex> run = cue_track_indices(r, t);
    for (size_t i = 0; i < run.size; ++i) {
        const CueIndex &index = run.data[i];
        yyjson_mut_val *o = d.append_obj(list);
        d.number(o, number_name, index.number);
        d.number(o, "frames", index.total_frames());
        d.number(o, "ms", frames_to_ms(index.total_frames()));
    }
}

void build_cue(const Doc &d, yyjson_mut_val *root, const ParseResult &r) {
    yyjson_mut_val *cue = d.add_obj(root, "cue");
    d.text_if_set(cue, "title", r.cue.title);
    d.text_if_set(cue, "performer", r.cue.performer);
    yyjson_mut_val *tracks = d.add_arr(cue, "tracks");
    for (size_t t = 0; t < r.tracks.size; ++t) {
        const CueTrack &track = r.tracks[t];
        yyjson_mut_val *o = d.append_obj(tracks);
        d.number(o, "number", track.number);
        d.text_if_set(o, "title", cue_track_text(r, track, CueField::Title));
        d.text_if_set(o, "file", cue_track_file(r, track));
        build_indices(d, o, r, t, "n");
    }
}

void build_document(const Doc &d, yyjson_mut_val *root, const ParseResult &r) {
    d.text(root, "format", format_name(r.detected_format));
    d.number(root, "item_count", static_cast<int64_t>(item_total(r)));
    d.flag(root, "imdb_date_playlist", r.imdb_date_playlist != 0);
    yyjson_mut_val *items = d.add_arr(root, "items");
    for (size_t i = 0, n = item_total(r); i < n; ++i) build_item(d, items, r, i);
    if (r.detected_format == VOKRA_FORMAT_CUE) build_cue(d, root, r);
    // Warnings from the first to the last stored; a slot whose copy failed
    // holds no text and is skipped.
    if (r.warning_count != 0) {
        yyjson_mut_val *warnings = d.add_arr(root, "warnings");
        for (int32_t i = 0; i < r.warning_count; ++i)
            if (r.warnings[i].text != nullptr) d.append_text(warnings, r.warnings[i].text);
    }
}

// ---------------------------------------------------------------------------
// The extended document: every field a query answers. Texts that are absent
// are null; lists of pairs are arrays of objects, so that no member name
// repeats and repeated keys survive any JSON reader.
// ---------------------------------------------------------------------------

// [{"<first>": ..., "<second>": ...}, ...] of `count` rows, under `name`.
template <class Row>
[[gnu::always_inline]] inline void build_pairs(const Doc &d, yyjson_mut_val *o, const char *name, const Row *rows, size_t count,
                 const char *first, const char *Row::*a, const char *second, const char *Row::*b) {
    yyjson_mut_val *list = d.add_arr(o, name);
    for (size_t i = 0; i < count; ++i) {
        yyjson_mut_val *row = d.append_obj(list);
        d.text_or_null(row, first, rows[i].*a);
        d.text_or_null(row, second, rows[i].*b);
    }
}

void build_rems(const Doc &d, yyjson_mut_val *o, Slots<CueRem> rems) {
    build_pairs(d, o, "rems", rems.data, rems.size, "key", &CueRem::key, "value", &CueRem::value);
}

// [{"key": ..., "value": ...}, ...] of the attributes in the slots.
[[gnu::always_inline]] inline void build_attr_pairs(const Doc &d, yyjson_mut_val *o, const char *name, Slots<ItemAttr> slots) {
    yyjson_mut_val *list = d.add_arr(o, name);
    for (int32_t i = 0, n = attr_count(slots); i < n; ++i) {
        AttrPair pair = attr_pair(slots.data, static_cast<size_t>(i));
        yyjson_mut_val *row = d.append_obj(list);
        d.text_or_null(row, "key", pair.key);
        d.text_or_null(row, "value", pair.value);
    }
}

// The item's catch-up fields (catchup.cpp), only when one of them answers
// something other than its "none": mode none, days -1, no source, no
// correction, no shift.
void build_catchup(const Doc &d, yyjson_mut_val *o, const ParseResult &r, size_t index) {
    const auto i = static_cast<int32_t>(index);  // items are counted in int32_t
    const int32_t mode = item_catchup_mode(r, i), days = item_catchup_days(r, i);
    const char *source = item_catchup_source(r, i);
    const int64_t correction = item_catchup_correction_s(r, i), shift = item_tvg_shift_s(r, i);
    if (mode == VOKRA_CATCHUP_NONE && days < 0 && source == nullptr && correction == 0 && shift == 0) return;
    yyjson_mut_val *c = d.add_obj(o, "catchup");
    d.text(c, "mode", catchup_mode_name(mode));
    d.number(c, "days", days);
    d.text_or_null(c, "source", source);
    d.number(c, "correction_s", correction);
    d.number(c, "tvg_shift_s", shift);
}

void build_item_ext(const Doc &d, yyjson_mut_val *items, const ParseResult &r, size_t index) {
    const PlaylistItem item = item_value(r, index);
    yyjson_mut_val *o = d.append_obj(items);
    d.text_or_null(o, "title", item.title);
    d.text_or_null(o, "location", item.location);
    d.number(o, "duration_ms", item_duration_ms(item));
    d.number(o, "duration_exact_ms", item.exact_ms);
    d.number(o, "extinf_number", item.extinf_value);
    d.number(o, "release_date", item_release_date(r, item));
    d.text_or_null(o, "group", item.group);
    build_attr_pairs(d, o, "attributes", item_attr_slots(r, index));
    Slots<ItemOption> options = item_options(r, index);
    build_pairs(d, o, "options", options.data, options.size, "tag", &ItemOption::tag, "value", &ItemOption::value);
    build_catchup(d, o, r, index);
}

void build_track_ext(const Doc &d, yyjson_mut_val *tracks, const ParseResult &r, size_t t) {
    const CueTrack &track = r.tracks[t];
    yyjson_mut_val *o = d.append_obj(tracks);
    d.number(o, "number", track.number);
    for (const CueFieldRow &m : kCueTrackFields) d.text_or_null(o, m.member, cue_track_text(r, track, m.track));
    d.number(o, "pregap_frames", cue_track_gap(r, static_cast<int32_t>(t), GapKind::Pregap));
    d.number(o, "postgap_frames", cue_track_gap(r, static_cast<int32_t>(t), GapKind::Postgap));
    int64_t length = cue_track_length_frames(r, static_cast<int32_t>(t));
    d.number(o, "length_frames", length);
    d.number(o, "length_ms", length < 0 ? -1 : frames_to_ms(length));
    build_rems(d, o, cue_track_rems(r, t));
    build_indices(d, o, r, t, "number");
}

void build_cue_ext(const Doc &d, yyjson_mut_val *root, const ParseResult &r) {
    yyjson_mut_val *cue = d.add_obj(root, "cue");
    for (const CueFieldRow &m : kCueSheetFields) d.text_or_null(cue, m.member, r.cue.*(m.sheet));
    build_rems(d, cue, Slots<CueRem>{r.rems.data, static_cast<size_t>(r.cue.rem_count)});
    yyjson_mut_val *tracks = d.add_arr(cue, "tracks");
    for (size_t t = 0; t < r.tracks.size; ++t) build_track_ext(d, tracks, r, t);
}

void build_document_ext(const Doc &d, yyjson_mut_val *root, const ParseResult &r) {
    d.number(root, "status", r.status);
    d.text(root, "format", format_name(r.detected_format));
    d.number(root, "detected_format", r.detected_format);
    d.text(root, "last_error", r.last_error);
    d.number(root, "item_count", static_cast<int64_t>(item_total(r)));
    d.flag(root, "imdb_date_playlist", r.imdb_date_playlist != 0);
    build_attr_pairs(d, root, "header_attributes", Slots<ItemAttr>{r.header_attrs.data, r.header_attrs.size});
    yyjson_mut_val *items = d.add_arr(root, "items");
    for (size_t i = 0, n = item_total(r); i < n; ++i) build_item_ext(d, items, r, i);
    if (r.detected_format == VOKRA_FORMAT_CUE) build_cue_ext(d, root, r);
    yyjson_mut_val *warnings = d.add_arr(root, "warnings");
    for (int32_t i = 0; i < r.warning_count; ++i) {
        yyjson_mut_val *o = d.append_obj(warnings);
        d.text_or_null(o, "text", r.warnings[i].text);
        d.number(o, "line", r.warnings[i].line);
    }
    d.number(root, "warnings_dropped", r.warnings_dropped);
}

}  // namespace

namespace {

// Releases the text of one kind; its memory stays in the arena.
void release_text_of(ParseResult &r, JsonKind kind) {
    if (auto *a = static_cast<JsonArena *>(r.json_memory[kind])) poison_except(*a, nullptr, 0);
    r.json_text[kind] = nullptr;
}

}  // namespace

void release_json_text(ParseResult &r) noexcept {
    for (size_t kind = 0; kind < kJsonKinds; ++kind) release_text_of(r, static_cast<JsonKind>(kind));
}

void release_json_memory(ParseResult &r) noexcept {
    release_json_text(r);
    for (void *&memory : r.json_memory) {
        if (auto *a = static_cast<JsonArena *>(memory)) {
            free_chunks(*a);
            std::free(a);
        }
        memory = nullptr;
    }
}

namespace {

// Builds a document with `build` in the record's arena of `kind` and writes
// it there as the record's JSON text of that kind.
const char *write_json(ParseResult &r, JsonKind kind,
                       void (*build)(const Doc &, yyjson_mut_val *, const ParseResult &)) {
    release_text_of(r, kind);
    JsonArena *a = arena_of(r, kind);
    if (a == nullptr) return kEmptyDocument;
    begin_build(*a, r);
    char *text = nullptr;
    size_t length = 0;
    if (yyjson_mut_doc *doc = yyjson_mut_doc_new(&a->alc)) {
        // Room for the values of the last build, and for the pool's head.
        if (a->values != 0) yyjson_mut_doc_set_val_pool_size(doc, a->values + 2);
        size_t values = 0;
        Doc d(doc, values);
        if (yyjson_mut_val *root = d.obj()) {
            yyjson_mut_doc_set_root(doc, root);
            build(d, root, r);
            a->values = values;
            if (!a->failed) text = yyjson_mut_write_opts(doc, 0, &a->alc, &length, nullptr);
        }
        yyjson_mut_doc_free(doc);
    }
    if (a->failed) text = nullptr;
    poison_except(*a, text, text != nullptr ? length + 1 : 0);
    r.json_text[kind] = text;
    return text != nullptr ? text : kEmptyDocument;
}

}  // namespace

const char *build_result_json(ParseResult &r) noexcept { return write_json(r, kPlainJson, build_document); }

const char *build_result_json_ext(ParseResult &r) noexcept {
    return write_json(r, kExtendedJson, build_document_ext);
}

}  // namespace vokra::detail
