// The whole result as one compact JSON text, built as a yyjson mutable
// document and written by yyjson's writer.
//
// Every string value and member name refers to a text that outlives the
// document (the record's texts, literals, the format names), so nothing is
// copied into the document. The outcome of single creations is not checked:
// yyjson's builders accept null and then add nothing, so a value or container
// that could not be created simply drops out, with everything that would have
// gone into it, and the rest of the document follows in its usual order.
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <yyjson.h>

#include "internal.h"

namespace vokra::detail {

namespace {

// Returned when the writer yields no text; lives as long as the library.
constexpr const char kEmptyDocument[] = "{}";

// Appends the member `name` (a literal) with `value`; left out when the
// name, the value or the object could not be created.
void add(yyjson_mut_doc *doc, yyjson_mut_val *obj, const char *name, yyjson_mut_val *value) {
    yyjson_mut_obj_add(obj, yyjson_mut_str(doc, name), value);
}

void add_text(yyjson_mut_doc *doc, yyjson_mut_val *obj, const char *name, const char *text) {
    add(doc, obj, name, yyjson_mut_str(doc, text));
}

// An optional text: the member exists only when the text is set.
void add_text_if_set(yyjson_mut_doc *doc, yyjson_mut_val *obj, const char *name, const char *text) {
    if (text != nullptr) add_text(doc, obj, name, text);
}

void add_int(yyjson_mut_doc *doc, yyjson_mut_val *obj, const char *name, int64_t value) {
    add(doc, obj, name, yyjson_mut_sint(doc, value));
}

// Attribute slots in slot order; repeated keys stay repeated members, and a
// slot whose key or value copy failed is skipped.
yyjson_mut_val *build_attrs(yyjson_mut_doc *doc, const ParseResult &r, const PlaylistItem &item) {
    yyjson_mut_val *attrs = yyjson_mut_obj(doc);
    const ItemAttr *slots = r.attrs.data + item.attr_first;
    for (int32_t i = 0; i < item.attr_count; ++i) {
        const ItemAttr &slot = slots[i];
        if (slot.key == nullptr || slot.value == nullptr) continue;
        yyjson_mut_obj_add(attrs, yyjson_mut_str(doc, slot.key), yyjson_mut_str(doc, slot.value));
    }
    return attrs;
}

yyjson_mut_val *build_item(yyjson_mut_doc *doc, const ParseResult &r, const PlaylistItem &item) {
    yyjson_mut_val *obj = yyjson_mut_obj(doc);
    // An absent title or location is written as "".
    add_text(doc, obj, "title", item.title != nullptr ? item.title : "");
    add_text(doc, obj, "location", item.location != nullptr ? item.location : "");
    add_int(doc, obj, "duration_ms", item_duration_ms(item));
    if (int32_t date = item_release_date(r, item); date != 0) add_int(doc, obj, "release_date", date);
    if (item.attr_count != 0) add(doc, obj, "attrs", build_attrs(doc, r, item));
    return obj;
}

// An INDEX entry; its number goes under `number_name` ("n" in the first
// document, "number" in the extended one).
yyjson_mut_val *build_index(yyjson_mut_doc *doc, const CueIndex &index, const char *number_name = "n") {
    yyjson_mut_val *obj = yyjson_mut_obj(doc);
    add_int(doc, obj, number_name, index.number);
    add_int(doc, obj, "frames", index.time.total_frames);
    add_int(doc, obj, "ms", frames_to_ms(index.time.total_frames));
    return obj;
}

yyjson_mut_val *build_track(yyjson_mut_doc *doc, const ParseResult &r, const CueTrack &track) {
    yyjson_mut_val *obj = yyjson_mut_obj(doc);
    add_int(doc, obj, "number", track.number);
    add_text_if_set(doc, obj, "title", track.title);
    add_text_if_set(doc, obj, "file", track.file);
    yyjson_mut_val *indices = yyjson_mut_arr(doc);
    for (int32_t i = 0; i < track.index_count; ++i)
        yyjson_mut_arr_append(indices, build_index(doc, r.indices[track.index_first + static_cast<size_t>(i)]));
    add(doc, obj, "indices", indices);
    return obj;
}

yyjson_mut_val *build_cue(yyjson_mut_doc *doc, const ParseResult &r) {
    yyjson_mut_val *obj = yyjson_mut_obj(doc);
    add_text_if_set(doc, obj, "title", r.cue.title);
    add_text_if_set(doc, obj, "performer", r.cue.performer);
    yyjson_mut_val *tracks = yyjson_mut_arr(doc);
    for (const CueTrack &track : r.tracks) yyjson_mut_arr_append(tracks, build_track(doc, r, track));
    add(doc, obj, "tracks", tracks);
    return obj;
}

// Warnings from the first to the last stored; a slot whose copy failed holds
// no text and is skipped.
yyjson_mut_val *build_warnings(yyjson_mut_doc *doc, const ParseResult &r) {
    yyjson_mut_val *arr = yyjson_mut_arr(doc);
    for (int32_t i = 0; i < r.warning_count; ++i)
        if (r.warnings[i].text != nullptr) yyjson_mut_arr_append(arr, yyjson_mut_str(doc, r.warnings[i].text));
    return arr;
}

void build_document(yyjson_mut_doc *doc, const ParseResult &r) {
    yyjson_mut_val *root = yyjson_mut_obj(doc);
    yyjson_mut_doc_set_root(doc, root);
    add_text(doc, root, "format", format_name(r.detected_format));
    add_int(doc, root, "item_count", static_cast<int64_t>(r.items.size));
    add(doc, root, "imdb_date_playlist", yyjson_mut_bool(doc, r.imdb_date_playlist != 0));
    // The array goes into the root before it is filled, so that "items"
    // keeps its place right after "imdb_date_playlist".
    yyjson_mut_val *items = yyjson_mut_arr(doc);
    add(doc, root, "items", items);
    for (const PlaylistItem &item : r.items) yyjson_mut_arr_append(items, build_item(doc, r, item));
    if (r.detected_format == VOKRA_FORMAT_CUE) add(doc, root, "cue", build_cue(doc, r));
    if (r.warning_count != 0) add(doc, root, "warnings", build_warnings(doc, r));
}

// ---------------------------------------------------------------------------
// The extended document: every field a query answers. Texts that are absent
// are null; lists of pairs are arrays of objects, so that no member name
// repeats and repeated keys survive any JSON reader.
// ---------------------------------------------------------------------------

void add_text_or_null(yyjson_mut_doc *doc, yyjson_mut_val *obj, const char *name, const char *text) {
    add(doc, obj, name, text != nullptr ? yyjson_mut_str(doc, text) : yyjson_mut_null(doc));
}

// [{"<first>": ..., "<second>": ...}, ...] of `count` records of type T.
template <class T, class F>
yyjson_mut_val *build_pairs(yyjson_mut_doc *doc, const T *rows, size_t count, const char *first, const char *second,
                            F fields) {
    yyjson_mut_val *arr = yyjson_mut_arr(doc);
    for (size_t i = 0; i < count; ++i) {
        auto [a, b] = fields(rows[i]);
        yyjson_mut_val *obj = yyjson_mut_obj(doc);
        add_text_or_null(doc, obj, first, a);
        add_text_or_null(doc, obj, second, b);
        yyjson_mut_arr_append(arr, obj);
    }
    return arr;
}

std::pair<const char *, const char *> attr_fields(const ItemAttr &a) { return {a.key, a.value}; }
std::pair<const char *, const char *> option_fields(const ItemOption &o) { return {o.tag, o.value}; }
std::pair<const char *, const char *> rem_fields(const CueRem &rem) { return {rem.key, rem.value}; }

yyjson_mut_val *build_item_ext(yyjson_mut_doc *doc, const ParseResult &r, const PlaylistItem &item) {
    yyjson_mut_val *obj = yyjson_mut_obj(doc);
    add_text_or_null(doc, obj, "title", item.title);
    add_text_or_null(doc, obj, "location", item.location);
    add_int(doc, obj, "duration_ms", item_duration_ms(item));
    add_int(doc, obj, "duration_exact_ms", item.exact_ms);
    add_int(doc, obj, "extinf_number", item.extinf_value);
    add_int(doc, obj, "release_date", item_release_date(r, item));
    add_text_or_null(doc, obj, "group", item.group);
    add(doc, obj, "attrs",
        build_pairs(doc, r.attrs.data + item.attr_first, static_cast<size_t>(item.attr_count), "key", "value",
                    attr_fields));
    add(doc, obj, "options",
        build_pairs(doc, r.options.data + item.option_first, static_cast<size_t>(item.option_count), "tag", "value",
                    option_fields));
    return obj;
}

yyjson_mut_val *build_track_ext(yyjson_mut_doc *doc, const ParseResult &r, int32_t number) {
    const CueTrack &track = r.tracks[static_cast<size_t>(number)];
    yyjson_mut_val *obj = yyjson_mut_obj(doc);
    add_int(doc, obj, "number", track.number);
    add_text_or_null(doc, obj, "title", track.title);
    add_text_or_null(doc, obj, "performer", track.performer);
    add_text_or_null(doc, obj, "songwriter", track.songwriter);
    add_text_or_null(doc, obj, "isrc", track.isrc);
    add_text_or_null(doc, obj, "file", track.file);
    add_text_or_null(doc, obj, "flags", track.flags);
    add_text_or_null(doc, obj, "datatype", track.datatype);
    add_int(doc, obj, "pregap_frames", cue_gap_frames(track.pregap));
    add_int(doc, obj, "postgap_frames", cue_gap_frames(track.postgap));
    int64_t length = cue_track_length_frames(r, number);
    add_int(doc, obj, "length_frames", length);
    add_int(doc, obj, "length_ms", length < 0 ? -1 : frames_to_ms(length));
    add(doc, obj, "rems",
        build_pairs(doc, r.rems.data + track.rem_first, static_cast<size_t>(track.rem_count), "key", "value",
                    rem_fields));
    yyjson_mut_val *indices = yyjson_mut_arr(doc);
    for (int32_t i = 0; i < track.index_count; ++i)
        yyjson_mut_arr_append(indices,
                              build_index(doc, r.indices[track.index_first + static_cast<size_t>(i)], "number"));
    add(doc, obj, "indices", indices);
    return obj;
}

yyjson_mut_val *build_cue_ext(yyjson_mut_doc *doc, const ParseResult &r) {
    yyjson_mut_val *obj = yyjson_mut_obj(doc);
    add_text_or_null(doc, obj, "title", r.cue.title);
    add_text_or_null(doc, obj, "performer", r.cue.performer);
    add_text_or_null(doc, obj, "songwriter", r.cue.songwriter);
    add_text_or_null(doc, obj, "catalog", r.cue.catalog);
    add_text_or_null(doc, obj, "cdtextfile", r.cue.cdtextfile);
    add(doc, obj, "rems", build_pairs(doc, r.rems.data, static_cast<size_t>(r.cue.rem_count), "key", "value", rem_fields));
    yyjson_mut_val *tracks = yyjson_mut_arr(doc);
    for (size_t t = 0; t < r.tracks.size; ++t) yyjson_mut_arr_append(tracks, build_track_ext(doc, r, static_cast<int32_t>(t)));
    add(doc, obj, "tracks", tracks);
    return obj;
}

void build_document_ext(yyjson_mut_doc *doc, const ParseResult &r) {
    yyjson_mut_val *root = yyjson_mut_obj(doc);
    yyjson_mut_doc_set_root(doc, root);
    add_int(doc, root, "status", r.status);
    add_text(doc, root, "format", format_name(r.detected_format));
    add_int(doc, root, "detected_format", r.detected_format);
    add_text(doc, root, "last_error", r.last_error);
    add_int(doc, root, "item_count", static_cast<int64_t>(r.items.size));
    add(doc, root, "imdb_date_playlist", yyjson_mut_bool(doc, r.imdb_date_playlist != 0));
    add(doc, root, "header_attrs",
        build_pairs(doc, r.header_attrs.data, r.header_attrs.size, "key", "value", attr_fields));
    yyjson_mut_val *items = yyjson_mut_arr(doc);
    add(doc, root, "items", items);
    for (const PlaylistItem &item : r.items) yyjson_mut_arr_append(items, build_item_ext(doc, r, item));
    if (r.detected_format == VOKRA_FORMAT_CUE) add(doc, root, "cue", build_cue_ext(doc, r));
    yyjson_mut_val *warnings = yyjson_mut_arr(doc);
    for (int32_t i = 0; i < r.warning_count; ++i) {
        yyjson_mut_val *w = yyjson_mut_obj(doc);
        add_text_or_null(doc, w, "text", r.warnings[i].text);
        add_int(doc, w, "line", r.warnings[i].line);
        yyjson_mut_arr_append(warnings, w);
    }
    add(doc, root, "warnings", warnings);
}

// The document and the text are built in memory of one allocator that the
// record keeps until vokra_clear, so that building again reuses the memory of
// the last build instead of asking the system for fresh pages. Without it
// (it could not be made) the platform allocator serves, as it does inside the
// allocator anyway.
yyjson_alc *json_allocator(ParseResult &r) {
    auto *alc = static_cast<yyjson_alc *>(r.json_memory);
    if (alc == nullptr) {
        alc = yyjson_alc_dyn_new();
        r.json_memory = alc;
    }
    return alc;
}

}  // namespace

void release_json_text(ParseResult &r) noexcept {
    if (r.json_text != nullptr) {
        auto *alc = static_cast<yyjson_alc *>(r.json_memory);
        if (r.json_text_in_memory && alc != nullptr) alc->free(alc->ctx, r.json_text);
        else std::free(r.json_text);
    }
    r.json_text = nullptr;
    r.json_text_in_memory = false;
}

void release_json_memory(ParseResult &r) noexcept {
    release_json_text(r);
    if (auto *alc = static_cast<yyjson_alc *>(r.json_memory)) yyjson_alc_dyn_free(alc);
    r.json_memory = nullptr;
}

namespace {

// Builds a document with `build` and writes it as the record's JSON text.
const char *write_json(ParseResult &r, void (*build)(yyjson_mut_doc *, const ParseResult &)) {
    release_json_text(r);
    const yyjson_alc *alc = json_allocator(r);
    // Without a document or a root object the writer yields nothing; it also
    // refuses any string that is not strict UTF-8.
    yyjson_mut_doc *doc = yyjson_mut_doc_new(alc);
    if (doc != nullptr) build(doc, r);
    r.json_text = yyjson_mut_write_opts(doc, 0, alc, nullptr, nullptr);
    r.json_text_in_memory = alc != nullptr;
    yyjson_mut_doc_free(doc);
    return r.json_text != nullptr ? r.json_text : kEmptyDocument;
}

}  // namespace

const char *build_result_json(ParseResult &r) noexcept { return write_json(r, build_document); }

const char *build_result_json_ext(ParseResult &r) noexcept { return write_json(r, build_document_ext); }

}  // namespace vokra::detail
