// The two JSON documents of the current result as yyjson's mutable document
// and writer make them from the public queries: the reference the library's
// own writer must match byte for byte. Header-only, so that a suite built on
// the object face (object_face.h, included before this) reads the object's
// queries and the fuzz harness the process-wide ones.
#ifndef VOKRA_TEST_JSON_REFERENCE_H
#define VOKRA_TEST_JSON_REFERENCE_H

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include <yyjson.h>

#include "vokra_engine.h"

namespace vokra_test::json_reference {

// A document, freed with its holder; its strings point into the result.
class Doc {
public:
    // The null argument picks yyjson's default allocator, which uses malloc and free. Each value
    // made through this document lives in its pool and goes when the document is freed, so callers
    // hold bare pointers and release none of them.
    Doc() : doc_(yyjson_mut_doc_new(nullptr)) {}
    // A copy would hold the same document pointer and free it a second time, so copying and
    // assignment are ruled out and the helpers take the holder by reference.
    Doc(const Doc &) = delete;
    Doc &operator=(const Doc &) = delete;
    ~Doc() { yyjson_mut_doc_free(doc_); }

    // A new object or array stays detached until it is added to a parent or passed to write(); one
    // that is never attached is missing from the text but is still freed with the document.
    yyjson_mut_val *obj() const { return yyjson_mut_obj(doc_); }
    yyjson_mut_val *arr() const { return yyjson_mut_arr(doc_); }
    // yyjson appends the member at the end without looking for an equal name, so the order of
    // calls is the order of members in the output, and a repeated name gives two members.
    // Reordering calls in the functions below changes the bytes. The name is not copied either, so
    // it must stay valid until write() has run.
    void add(yyjson_mut_val *o, const char *name, yyjson_mut_val *v) const {
        yyjson_mut_obj_add(o, yyjson_mut_str(doc_, name), v);
    }
    // yyjson_mut_str gives no value for a null string, and adding no value does nothing, so a null
    // here leaves the whole member out. Use text_or_null where the member must appear regardless.
    void text(yyjson_mut_val *o, const char *name, const char *s) const { add(o, name, yyjson_mut_str(doc_, s)); }
    void text_or_null(yyjson_mut_val *o, const char *name, const char *s) const {
        add(o, name, s != nullptr ? yyjson_mut_str(doc_, s) : yyjson_mut_null(doc_));
    }
    void number(yyjson_mut_val *o, const char *name, int64_t v) const { add(o, name, yyjson_mut_sint(doc_, v)); }
    void flag(yyjson_mut_val *o, const char *name, bool v) const { add(o, name, yyjson_mut_bool(doc_, v)); }
    yyjson_mut_val *str(const char *s) const { return yyjson_mut_str(doc_, s); }

    // The compact text with the writer's defaults; "{}" when it refuses
    // (a string that is not strict UTF-8).
    std::string write(yyjson_mut_val *root) const {
        // The writer starts from the document's root, so the tree must be attached before writing.
        // The strings are read at this point, which means the result must not be parsed over or
        // cleared between building the tree and this call.
        yyjson_mut_doc_set_root(doc_, root);
        char *s = yyjson_mut_write(doc_, 0, nullptr);
        std::string out = s != nullptr ? s : "{}";
        // The text comes from yyjson's default allocator and belongs to the caller. It is released
        // after being copied into the string; after a refusal the pointer is null, which free
        // accepts.
        std::free(s);
        return out;
    }

private:
    yyjson_mut_doc *doc_;
};

// [{"<a>": ..., "<b>": ...}, ...] of `count` slots.
template <class A, class B>
yyjson_mut_val *pairs(const Doc &d, int32_t count, const char *a, const char *b, A first, B second) {
    // The accessors take a slot number and return a C string. A null from either becomes JSON null
    // and the slot is kept, so the array has as many entries as the count says: two slots where
    // the second has no value give [{"key":"a","value":"1"},{"key":"b","value":null}]. A count of
    // zero gives [].
    yyjson_mut_val *arr = d.arr();
    for (int32_t k = 0; k < count; ++k) {
        yyjson_mut_val *o = d.obj();
        d.text_or_null(o, a, first(k));
        d.text_or_null(o, b, second(k));
        yyjson_mut_arr_append(arr, o);
    }
    return arr;
}

// Both documents share this builder, but the plain one names the index number "n" and the extended
// one "number". With "n", a single index numbered 1 at 150 frames and 2000 ms gives
// [{"n":1,"frames":150,"ms":2000}].
inline yyjson_mut_val *indices(const Doc &d, int32_t t, const char *number_name) {
    yyjson_mut_val *arr = d.arr();
    for (int32_t x = 0; x < vokra_cue_track_index_count(t); ++x) {
        yyjson_mut_val *o = d.obj();
        d.number(o, number_name, vokra_cue_track_index_number(t, x));
        d.number(o, "frames", vokra_cue_track_index_frames(t, x));
        d.number(o, "ms", vokra_cue_track_index_ms(t, x));
        yyjson_mut_arr_append(arr, o);
    }
    return arr;
}

// vokra_result_json.
inline std::string plain() {
    Doc d;
    yyjson_mut_val *root = d.obj();
    // The format name depends on its argument alone, so vokra_format_name has no redirection in
    // object_face.h; the detected format passed to it does come from the chosen face.
    d.text(root, "format", vokra_format_name(vokra_detected_format()));
    d.number(root, "item_count", vokra_item_count());
    d.flag(root, "imdb_date_playlist", vokra_m3u_is_imdb_date_playlist() != 0);
    yyjson_mut_val *items = d.arr();
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        yyjson_mut_val *o = d.obj();
        const char *title = vokra_item_title(i), *location = vokra_item_location(i);
        // The plain document writes a missing title or location as an empty string, so here it
        // can't be told from one that is present but empty. The extended document keeps the two
        // apart with null.
        d.text(o, "title", title != nullptr ? title : "");
        d.text(o, "location", location != nullptr ? location : "");
        d.number(o, "duration_ms", vokra_item_duration_ms(i));
        // Zero stands for no release date and drops the member here, while the extended document
        // writes the zero.
        if (int32_t date = vokra_item_release_date(i); date != 0) d.number(o, "release_date", date);
        // The object depends on the count alone: no attributes means no "attrs" member, but if
        // each slot were skipped for a null key or value, an empty object would still be written.
        if (vokra_item_attr_count(i) != 0) {
            yyjson_mut_val *attrs = d.obj();
            for (int32_t a = 0; a < vokra_item_attr_count(i); ++a) {
                const char *key = vokra_item_attr_key(i, a), *value = vokra_item_attr_value(i, a);
                // Attribute keys become member names in slot order. A key that occurs twice is
                // written twice, since the add does not merge equal names.
                if (key != nullptr && value != nullptr) d.text(attrs, key, value);
            }
            d.add(o, "attrs", attrs);
        }
        yyjson_mut_arr_append(items, o);
    }
    d.add(root, "items", items);
    // The "cue" member exists just for a result detected as CUE; for other formats it is left out,
    // not written as null.
    if (vokra_detected_format() == VOKRA_FORMAT_CUE) {
        yyjson_mut_val *cue = d.obj();
        // The test is for null, not for emptiness, so a TITLE that is present but empty is still
        // written as "".
        if (const char *s = vokra_cue_meta("TITLE")) d.text(cue, "title", s);
        if (const char *s = vokra_cue_meta("PERFORMER")) d.text(cue, "performer", s);
        yyjson_mut_val *tracks = d.arr();
        for (int32_t t = 0; t < vokra_cue_track_count(); ++t) {
            yyjson_mut_val *o = d.obj();
            d.number(o, "number", vokra_cue_track_number(t));
            if (const char *s = vokra_cue_track_field(t, "TITLE")) d.text(o, "title", s);
            if (const char *s = vokra_cue_track_field(t, "FILE")) d.text(o, "file", s);
            d.add(o, "indices", indices(d, t, "n"));
            yyjson_mut_arr_append(tracks, o);
        }
        d.add(cue, "tracks", tracks);
        d.add(root, "cue", cue);
    }
    // Without warnings the member is absent. Here a warning is a bare string, while the extended
    // document pairs each with its line and writes an empty array when there are none.
    if (vokra_warning_count() != 0) {
        yyjson_mut_val *warnings = d.arr();
        for (int32_t w = 0; w < vokra_warning_count(); ++w)
            if (const char *s = vokra_warning(w)) yyjson_mut_arr_append(warnings, d.str(s));
        d.add(root, "warnings", warnings);
    }
    return d.write(root);
}

// vokra_result_json_ext, for a result whose last parse call returned `status`.
inline std::string extended(int32_t status) {
    Doc d;
    yyjson_mut_val *root = d.obj();
    // The status is handed in by the caller because none of the queries used here reports it; a
    // value from a different parse call would make the comparison fail.
    d.number(root, "status", status);
    d.text(root, "format", vokra_format_name(vokra_detected_format()));
    d.number(root, "detected_format", vokra_detected_format());
    d.text(root, "last_error", vokra_last_error());
    d.number(root, "item_count", vokra_item_count());
    d.flag(root, "imdb_date_playlist", vokra_m3u_is_imdb_date_playlist() != 0);
    // An array of pairs keeps order, repeated keys and null values. The accessors are wrapped in
    // lambdas because the macros in object_face.h replace a name only where a parenthesis follows
    // it: a bare function name passed as an argument would still read the process-wide result in
    // the object suite.
    d.add(root, "header_attributes",
          pairs(d, vokra_m3u_header_attr_count(), "key", "value", [](int32_t k) { return vokra_m3u_header_attr_key(k); },
                [](int32_t k) { return vokra_m3u_header_attr_value(k); }));
    yyjson_mut_val *items = d.arr();
    for (int32_t i = 0; i < vokra_item_count(); ++i) {
        yyjson_mut_val *o = d.obj();
        d.text_or_null(o, "title", vokra_item_title(i));
        d.text_or_null(o, "location", vokra_item_location(i));
        d.number(o, "duration_ms", vokra_item_duration_ms(i));
        d.number(o, "duration_exact_ms", vokra_item_duration_exact_ms(i));
        d.number(o, "extinf_number", vokra_item_extinf_number(i));
        d.number(o, "release_date", vokra_item_release_date(i));
        d.text_or_null(o, "group", vokra_item_group(i));
        d.add(o, "attributes",
              pairs(d, vokra_item_attr_count(i), "key", "value", [i](int32_t k) { return vokra_item_attr_key(i, k); },
                    [i](int32_t k) { return vokra_item_attr_value(i, k); }));
        d.add(o, "options",
              pairs(d, vokra_item_option_count(i), "tag", "value",
                    [i](int32_t k) { return vokra_item_option_tag(i, k); },
                    [i](int32_t k) { return vokra_item_option_value(i, k); }));
        const int32_t mode = vokra_item_catchup_mode(i), days = vokra_item_catchup_days(i);
        const char *source = vokra_item_catchup_source(i);
        const int64_t correction = vokra_item_catchup_correction_s(i), shift = vokra_item_tvg_shift_s(i);
        // The object is written as soon as one of the five values differs from its unset state.
        // Zero days counts as set and a negative number as unset, so mode none with days 0 gets a
        // "catchup" member, while mode none with days -1, no source and two zero offsets gets
        // none.
        if (mode != VOKRA_CATCHUP_NONE || days >= 0 || source != nullptr || correction != 0 || shift != 0) {
            yyjson_mut_val *c = d.obj();
            d.text(c, "mode", vokra_catchup_mode_name(mode));
            d.number(c, "days", days);
            d.text_or_null(c, "source", source);
            d.number(c, "correction_s", correction);
            d.number(c, "tvg_shift_s", shift);
            d.add(o, "catchup", c);
        }
        yyjson_mut_arr_append(items, o);
    }
    d.add(root, "items", items);
    if (vokra_detected_format() == VOKRA_FORMAT_CUE) {
        yyjson_mut_val *cue = d.obj();
        // The list's element type is deduced from the first entry, which is why that one spells
        // std::pair and the others can be bare braces. The order of entries is the order of
        // members, and a key without a value is written as null.
        for (auto [name, key] : {std::pair{"title", "TITLE"}, {"performer", "PERFORMER"},
                                 {"songwriter", "SONGWRITER"}, {"catalog", "CATALOG"}, {"cdtextfile", "CDTEXTFILE"}})
            d.text_or_null(cue, name, vokra_cue_meta(key));
        d.add(cue, "rems",
              pairs(d, vokra_cue_rem_count(), "key", "value", [](int32_t k) { return vokra_cue_rem_key(k); },
                    [](int32_t k) { return vokra_cue_rem_value(k); }));
        yyjson_mut_val *tracks = d.arr();
        for (int32_t t = 0; t < vokra_cue_track_count(); ++t) {
            yyjson_mut_val *o = d.obj();
            d.number(o, "number", vokra_cue_track_number(t));
            // Each pair is the JSON name followed by the key that the track query takes. A field
            // that is missing gives null, so each track has the same members in the same order.
            for (auto [name, key] : {std::pair{"title", "TITLE"}, {"performer", "PERFORMER"},
                                     {"songwriter", "SONGWRITER"}, {"isrc", "ISRC"}, {"file", "FILE"},
                                     {"flags", "FLAGS"}, {"datatype", "DATATYPE"}})
                d.text_or_null(o, name, vokra_cue_track_field(t, key));
            d.number(o, "pregap_frames", vokra_cue_track_pregap_frames(t));
            d.number(o, "postgap_frames", vokra_cue_track_postgap_frames(t));
            d.number(o, "length_frames", vokra_cue_track_length_frames(t));
            d.number(o, "length_ms", vokra_cue_track_length_ms(t));
            d.add(o, "rems",
                  pairs(d, vokra_cue_track_rem_count(t), "key", "value",
                        [t](int32_t k) { return vokra_cue_track_rem_key(t, k); },
                        [t](int32_t k) { return vokra_cue_track_rem_value(t, k); }));
            d.add(o, "indices", indices(d, t, "number"));
            yyjson_mut_arr_append(tracks, o);
        }
        d.add(cue, "tracks", tracks);
        d.add(root, "cue", cue);
    }
    // Unlike the "cue" member above, this array is written even when empty.
    yyjson_mut_val *warnings = d.arr();
    for (int32_t w = 0; w < vokra_warning_count(); ++w) {
        yyjson_mut_val *o = d.obj();
        d.text_or_null(o, "text", vokra_warning(w));
        d.number(o, "line", vokra_warning_line(w));
        yyjson_mut_arr_append(warnings, o);
    }
    d.add(root, "warnings", warnings);
    d.number(root, "warnings_dropped", vokra_warnings_dropped());
    return d.write(root);
}

}  // namespace vokra_test::json_reference

#endif  // VOKRA_TEST_JSON_REFERENCE_H
