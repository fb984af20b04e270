// The exported C interface: the parser-object face and the process-wide
// face over one built-in object. Each function is a thin wrapper over the
// internals, which never throw (the library is built without exceptions).
#include <cstdlib>

#include "catchup.h"
#include "cue_fields.h"
#include "cue_queries.h"
#include "options.h"
#include "parse_driver.h"
#include "push_parse.h"
#include "record.h"
#include "result_json.h"
#include "vokra_engine.h"

// A parser object: one record of its own and the options of its parses.
struct vokra_parser {
    // The parse, stream and clear functions take this record by reference and fill or empty it in
    // place, while the queries read it through record(). The texts that queries hand out belong to
    // the record, so they are good only until it is next parsed into or cleared.
    vokra::detail::ParseResult result;
    // Kept beside the record and not inside it: vokra_parser_clear hands over the record alone, so
    // options that were set outlive a clear and apply to the next parse.
    vokra::detail::ParseOptions options;
};

using namespace vokra::detail;

namespace {

// The object behind the process-wide functions (static storage: starts all
// zero, which is the empty record).
vokra_parser g_builtin;

// What queries read for a null object: the empty record, which answers as
// out of range. Constant, so sharing it between threads is safe.
const ParseResult kEmptyRecord{};

// Lets a query take a null object without a check of its own: counting the items of a null object
// simply counts those of the empty record. The result is a reference, so nothing is copied. It is
// const, so functions that write to the record cannot come through here and must test p
// themselves.
const ParseResult &record(const vokra_parser *p) { return p != nullptr ? p->result : kEmptyRecord; }

// The item comes back by value, and is empty when item_at has none for the index. Callers return
// char pointers out of this local after it is gone, so those pointers must refer to storage owned
// by the record, not to memory inside the PlaylistItem.
std::optional<PlaylistItem> item_of(const vokra_parser *p, int32_t item) { return item_at(record(p), item); }

// Containers count in size_t while the C interface counts in int32_t. The cast checks nothing, so
// pass only sizes that are bound to stay within 2147483647.
int32_t count(size_t n) { return static_cast<int32_t>(n); }  // counts never pass INT32_MAX

// A view of the record's own array in the shape that attr_pair and find_attr read. It copies
// nothing and must not be kept past a call that changes the record. For a null object it is a view
// of no attributes.
Slots<ItemAttr> header_slots(const vokra_parser *p) {
    const Array<ItemAttr> &attrs = record(p).header_attrs;
    return Slots<ItemAttr>{attrs.data, attrs.size};
}

// The #EXTM3U line's attributes are one slot each.
AttrPair header_attr(const vokra_parser *p, int32_t attr) {
    Slots<ItemAttr> slots = header_slots(p);
    // With 3 attributes, 0 to 2 pass, while 3 and -1 give a pair of nulls. The key and value
    // functions can therefore return their half of the pair without a range check. The sign is
    // tested before the cast, which would turn -1 into a huge size.
    if (attr < 0 || static_cast<size_t>(attr) >= slots.size) return AttrPair{nullptr, nullptr};
    return attr_pair(slots.data, static_cast<size_t>(attr));
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Parser objects
// ---------------------------------------------------------------------------

VOKRA_API vokra_parser *vokra_parser_new(void) {
    // No constructor runs: the zeroed bytes are the empty record, just as static storage is for
    // g_builtin. Each field added to vokra_parser or to the types inside it must therefore be
    // valid when all its bytes are zero. A failed allocation returns null, which the other
    // functions accept as an object.
    return static_cast<vokra_parser *>(std::calloc(1, sizeof(vokra_parser)));
}

VOKRA_API void vokra_parser_free(vokra_parser *p) {
    // Accepts null as free() does, so a caller can pass on the result of a failed
    // vokra_parser_new.
    if (p == nullptr) return;
    // This has to come before the free: the object holds the only pointers to the storage of its
    // record, and free() runs no destructor that would release it. For the same reason a caller
    // must end an object with this function and not with a plain free().
    clear_result(p->result);
    std::free(p);
}

// Passes a null encoding, which is the one difference from vokra_parser_parse_enc. Text and length
// go on as they came, so checks on them belong to do_parse.
VOKRA_API int32_t vokra_parser_parse(vokra_parser *p, const char *text, size_t length, int32_t format) {
    return p != nullptr ? do_parse(p->result, p->options, text, length, format, nullptr) : VOKRA_ERR_ARG;
}

// A null encoding makes this the same call as vokra_parser_parse.
VOKRA_API int32_t vokra_parser_parse_enc(vokra_parser *p, const char *text, size_t length, int32_t format,
                                         const char *encoding) {
    return p != nullptr ? do_parse(p->result, p->options, text, length, format, encoding) : VOKRA_ERR_ARG;
}

// The one step of the begin, feed, finish sequence that receives the options, the format and the
// encoding. Feed and finish are given the record only, so these choices have to be made here,
// before the first bytes.
VOKRA_API int32_t vokra_parser_stream_begin(vokra_parser *p, int32_t format, const char *encoding) {
    return p != nullptr ? stream_begin(p->result, p->options, format, encoding) : VOKRA_ERR_ARG;
}

// Hands on the next run of bytes together with the record that stream_begin was given, so all the
// chunks of one stream must go to the same object.
VOKRA_API int32_t vokra_parser_stream_feed(vokra_parser *p, const char *bytes, size_t length) {
    return p != nullptr ? stream_feed(p->result, bytes, length) : VOKRA_ERR_ARG;
}

VOKRA_API int32_t vokra_parser_stream_finish(vokra_parser *p) {
    return p != nullptr ? stream_finish(p->result) : VOKRA_ERR_ARG;
}

// A null object gives 0 here and not VOKRA_ERR_ARG as in begin, feed and finish, so the result
// does not tell a caller that the object was missing.
VOKRA_API int32_t vokra_parser_stream_release(vokra_parser *p) { return p != nullptr ? stream_release(p->result) : 0; }

// The three stream counters are plain queries: they take a const object and go through record(),
// so a null object reads the counters of the empty record instead of giving an error code.
VOKRA_API int64_t vokra_parser_stream_bytes(const vokra_parser *p) { return stream_bytes(record(p)); }

VOKRA_API int64_t vokra_parser_stream_items(const vokra_parser *p) { return stream_items(record(p)); }

VOKRA_API int64_t vokra_parser_stream_released(const vokra_parser *p) { return stream_released(record(p)); }

VOKRA_API int32_t vokra_parser_stream_file(vokra_parser *p, const char *path, int32_t format, const char *encoding) {
    return p != nullptr ? stream_file(p->result, p->options, path, format, encoding) : VOKRA_ERR_ARG;
}

// The three file functions of an object share parse_file and differ only in what they fix. This
// one leaves both the format and the encoding open. None of them names a FileKind, so parse_file's
// default applies, unlike in vokra_parse_file below.
VOKRA_API int32_t vokra_parser_parse_file(vokra_parser *p, const char *path) {
    return p != nullptr ? parse_file(p->result, p->options, path, VOKRA_FORMAT_AUTO, nullptr) : VOKRA_ERR_ARG;
}

// Fixes the encoding but still leaves the format to VOKRA_FORMAT_AUTO; a caller that knows the
// format uses vokra_parser_parse_file_as.
VOKRA_API int32_t vokra_parser_parse_file_enc(vokra_parser *p, const char *path, const char *encoding) {
    return p != nullptr ? parse_file(p->result, p->options, path, VOKRA_FORMAT_AUTO, encoding) : VOKRA_ERR_ARG;
}

VOKRA_API int32_t vokra_parser_parse_file_as(vokra_parser *p, const char *path, int32_t format,
                                            const char *encoding) {
    return p != nullptr ? parse_file(p->result, p->options, path, format, encoding) : VOKRA_ERR_ARG;
}

VOKRA_API void vokra_parser_clear(vokra_parser *p) {
    // Only the record is emptied. The object and its options stay, so it can parse again at once,
    // but texts fetched from it earlier must no longer be read.
    if (p != nullptr) clear_result(p->result);
}

VOKRA_API int32_t vokra_parser_item_count(const vokra_parser *p) { return count(item_total(record(p))); }

// Null can mean two things: there is no such item, or the item has no location. A caller that must
// tell them apart compares the index with the item count first. The title and group functions work
// the same way.
VOKRA_API const char *vokra_parser_item_location(const vokra_parser *p, int32_t item) {
    std::optional<PlaylistItem> it = item_of(p, item);
    return it ? it->location : nullptr;
}

VOKRA_API const char *vokra_parser_item_title(const vokra_parser *p, int32_t item) {
    std::optional<PlaylistItem> it = item_of(p, item);
    return it ? it->title : nullptr;
}

VOKRA_API int32_t vokra_parser_item_duration_ms(const vokra_parser *p, int32_t item) {
    std::optional<PlaylistItem> it = item_of(p, item);
    // An index out of range gives 0, not the -1 that the warning line and the track number use for
    // a missing entry.
    return it ? item_duration_ms(*it) : 0;
}

VOKRA_API int32_t vokra_parser_item_release_date(const vokra_parser *p, int32_t item) {
    std::optional<PlaylistItem> it = item_of(p, item);
    // The date needs the whole record besides the item, so this is worked out by a query and not
    // read from a field of the item.
    return it ? item_release_date(record(p), *it) : 0;
}

VOKRA_API int32_t vokra_parser_item_attr_count(const vokra_parser *p, int32_t item) {
    return item_attr_count(record(p), item);
}

// Key and value are the two halves of the pair that item_attr_at returns, so the same item and
// attribute index passed to vokra_parser_item_attr_value gives the value that belongs to this key.
VOKRA_API const char *vokra_parser_item_attr_key(const vokra_parser *p, int32_t item, int32_t attr) {
    return item_attr_at(record(p), item, attr).key;
}

// Looks the attribute up by key, where the two functions that take an attribute index go by
// position.
VOKRA_API const char *vokra_parser_item_attr(const vokra_parser *p, int32_t item, const char *key) {
    return item_attr(record(p), item, key);
}

VOKRA_API int32_t vokra_parser_m3u_is_imdb_date_playlist(const vokra_parser *p) {
    return record(p).imdb_date_playlist;
}

VOKRA_API int32_t vokra_parser_warning_count(const vokra_parser *p) { return record(p).warning_count; }

VOKRA_API int64_t vokra_parser_warnings_dropped(const vokra_parser *p) { return record(p).warnings_dropped; }

VOKRA_API const char *vokra_parser_warning(const vokra_parser *p, int32_t index) {
    // The text and the line of a warning both come from warning_at. An index it has no warning for
    // gives a null text here and line -1 in vokra_parser_warning_line.
    const Warning *w = warning_at(record(p), index);
    return w != nullptr ? w->text : nullptr;
}

// A call that failed because the object was null cannot be explained here: there was no record to
// note the error in, and a null object reads as the empty record. The returned VOKRA_ERR_ARG is
// all the caller gets.
VOKRA_API const char *vokra_parser_last_error(const vokra_parser *p) { return record(p).last_error; }

VOKRA_API int32_t vokra_parser_last_errno(const vokra_parser *p) { return record(p).last_errno; }

VOKRA_API int32_t vokra_parser_detected_format(const vokra_parser *p) { return record(p).detected_format; }

// Not a pure query: detect_format receives the record for writing, which is why the object is not
// const and why a null one cannot fall back on the empty record. Since the result is a format and
// not a status, null answers VOKRA_FORMAT_UNKNOWN.
VOKRA_API int32_t vokra_parser_detect(vokra_parser *p, const char *bytes, size_t length) {
    return p != nullptr ? detect_format(p->result, p->options, bytes, length) : VOKRA_FORMAT_UNKNOWN;
}

VOKRA_API const char *vokra_parser_cue_meta(const vokra_parser *p, const char *key) {
    return cue_meta(record(p), key);
}

VOKRA_API int32_t vokra_parser_cue_track_count(const vokra_parser *p) { return count(record(p).tracks.size); }

VOKRA_API const char *vokra_parser_cue_track_field(const vokra_parser *p, int32_t track, const char *key) {
    return cue_track_field(record(p), track, key);
}

VOKRA_API int32_t vokra_parser_cue_track_index_count(const vokra_parser *p, int32_t track) {
    return cue_track_index_count(record(p), track);
}

VOKRA_API int32_t vokra_parser_cue_track_index_number(const vokra_parser *p, int32_t track, int32_t index) {
    return cue_track_index_number(record(p), track, index);
}

VOKRA_API int64_t vokra_parser_cue_track_index_frames(const vokra_parser *p, int32_t track, int32_t index) {
    return cue_track_index_frames(record(p), track, index);
}

VOKRA_API int32_t vokra_parser_cue_track_index_ms(const vokra_parser *p, int32_t track, int32_t index) {
    return cue_track_index_ms(record(p), track, index);
}

VOKRA_API const char *vokra_parser_result_json(vokra_parser *p) {
    // The builder takes the record for writing, so even this read-like call needs a non-const
    // object and should not overlap with other calls on it. A null object gets a literal that is
    // still valid JSON. The caller must not free the result.
    return p != nullptr ? build_result_json(p->result) : "{}";
}

VOKRA_API int32_t vokra_parser_item_extinf_number(const vokra_parser *p, int32_t item) {
    std::optional<PlaylistItem> it = item_of(p, item);
    return it ? it->extinf_value : 0;
}

VOKRA_API int64_t vokra_parser_item_duration_exact_ms(const vokra_parser *p, int32_t item) {
    std::optional<PlaylistItem> it = item_of(p, item);
    // Returns the stored 64-bit value as it is, while vokra_parser_item_duration_ms gets its
    // 32-bit answer from a function of the item.
    return it ? it->exact_ms : 0;
}

VOKRA_API const char *vokra_parser_item_attr_value(const vokra_parser *p, int32_t item, int32_t attr) {
    return item_attr_at(record(p), item, attr).value;
}

VOKRA_API int32_t vokra_parser_item_option_count(const vokra_parser *p, int32_t item) {
    return item_option_count(record(p), item);
}

VOKRA_API const char *vokra_parser_item_option_tag(const vokra_parser *p, int32_t item, int32_t option) {
    // The tag and the value are read from the same slot, so equal indexes in the two functions
    // describe one option. A null slot stands for an item or option that does not exist.
    const ItemOption *slot = item_option_slot(record(p), item, option);
    return slot != nullptr ? slot->tag : nullptr;
}

VOKRA_API const char *vokra_parser_item_option_value(const vokra_parser *p, int32_t item, int32_t option) {
    const ItemOption *slot = item_option_slot(record(p), item, option);
    return slot != nullptr ? slot->value : nullptr;
}

VOKRA_API const char *vokra_parser_item_group(const vokra_parser *p, int32_t item) {
    std::optional<PlaylistItem> it = item_of(p, item);
    return it ? it->group : nullptr;
}

VOKRA_API int32_t vokra_parser_m3u_header_attr_count(const vokra_parser *p) {
    // This is the same size that header_attr checks against, so the valid attribute indexes are
    // exactly 0 to this count minus 1.
    return count(record(p).header_attrs.size);
}

VOKRA_API const char *vokra_parser_m3u_header_attr_key(const vokra_parser *p, int32_t attr) {
    return header_attr(p, attr).key;
}

VOKRA_API const char *vokra_parser_m3u_header_attr_value(const vokra_parser *p, int32_t attr) {
    return header_attr(p, attr).value;
}

VOKRA_API const char *vokra_parser_m3u_header_attr(const vokra_parser *p, const char *key) {
    return find_attr(header_slots(p), key);
}

VOKRA_API int32_t vokra_parser_warning_line(const vokra_parser *p, int32_t index) {
    const Warning *w = warning_at(record(p), index);
    return w != nullptr ? w->line : -1;
}

VOKRA_API int32_t vokra_parser_cue_track_number(const vokra_parser *p, int32_t track) {
    const CueTrack *t = cue_track_at(record(p), track);
    return t != nullptr ? t->number : -1;
}

VOKRA_API int64_t vokra_parser_cue_track_pregap_frames(const vokra_parser *p, int32_t track) {
    // Pregap and postgap share one helper and differ only in the GapKind. Mixing the two up would
    // still compile and give plausible numbers.
    return cue_track_gap(record(p), track, GapKind::Pregap);
}

VOKRA_API int64_t vokra_parser_cue_track_postgap_frames(const vokra_parser *p, int32_t track) {
    return cue_track_gap(record(p), track, GapKind::Postgap);
}

VOKRA_API int64_t vokra_parser_cue_track_length_frames(const vokra_parser *p, int32_t track) {
    return cue_track_length_frames(record(p), track);
}

VOKRA_API int32_t vokra_parser_cue_track_length_ms(const vokra_parser *p, int32_t track) {
    int64_t frames = cue_track_length_frames(record(p), track);
    // A negative frame count means there is no length to give. It is turned into -1 before the
    // conversion, so frames_to_ms gets no negative input from here. At the CUE rate of 75 frames a
    // second, 150 frames are 2000 ms.
    return frames < 0 ? -1 : static_cast<int32_t>(frames_to_ms(frames));
}

// The REM helpers serve both the sheet and its tracks through one track argument, where -1 selects
// the lines of the sheet itself. The four sheet functions pass that -1 themselves, so callers
// never need to know it.
VOKRA_API int32_t vokra_parser_cue_rem_count(const vokra_parser *p) { return cue_rem_count(record(p), -1); }

VOKRA_API const char *vokra_parser_cue_rem_key(const vokra_parser *p, int32_t rem) {
    const CueRem *slot = cue_rem_at(record(p), -1, rem);
    return slot != nullptr ? slot->key : nullptr;
}

VOKRA_API const char *vokra_parser_cue_rem_value(const vokra_parser *p, int32_t rem) {
    const CueRem *slot = cue_rem_at(record(p), -1, rem);
    return slot != nullptr ? slot->value : nullptr;
}

VOKRA_API const char *vokra_parser_cue_rem(const vokra_parser *p, const char *key) {
    return cue_rem_find(record(p), -1, key);
}

// A track index below 0 would name the sheet's REM lines; it is out of range.
VOKRA_API int32_t vokra_parser_cue_track_rem_count(const vokra_parser *p, int32_t track) {
    // With two REM lines on the sheet, a track of -1 passed straight on would count those two; the
    // test makes it 0.
    return track >= 0 ? cue_rem_count(record(p), track) : 0;
}

VOKRA_API const char *vokra_parser_cue_track_rem_key(const vokra_parser *p, int32_t track, int32_t rem) {
    // The same guard as in the count, needed again because each function can be called on its own:
    // without it, track -1 would return a REM line of the sheet as if it belonged to a track.
    const CueRem *slot = track >= 0 ? cue_rem_at(record(p), track, rem) : nullptr;
    return slot != nullptr ? slot->key : nullptr;
}

VOKRA_API const char *vokra_parser_cue_track_rem_value(const vokra_parser *p, int32_t track, int32_t rem) {
    const CueRem *slot = track >= 0 ? cue_rem_at(record(p), track, rem) : nullptr;
    return slot != nullptr ? slot->value : nullptr;
}

VOKRA_API const char *vokra_parser_cue_track_rem(const vokra_parser *p, int32_t track, const char *key) {
    // A search by key needs the guard as well, or a negative track could find a key that only the
    // sheet has.
    return track >= 0 ? cue_rem_find(record(p), track, key) : nullptr;
}

VOKRA_API const char *vokra_parser_result_json_ext(vokra_parser *p) {
    // Follows the rules of vokra_parser_result_json: the object is not const because the builder
    // writes to the record, and null gives the literal.
    return p != nullptr ? build_result_json_ext(p->result) : "{}";
}

VOKRA_API int32_t vokra_parser_item_catchup_mode(const vokra_parser *p, int32_t item) {
    // The catch-up and shift functions pass the whole record and the raw index on instead of
    // fetching the item through item_of, so the answer for an index out of range is decided in
    // those queries.
    return item_catchup_mode(record(p), item);
}

VOKRA_API int32_t vokra_parser_item_catchup_days(const vokra_parser *p, int32_t item) {
    return item_catchup_days(record(p), item);
}

VOKRA_API const char *vokra_parser_item_catchup_source(const vokra_parser *p, int32_t item) {
    return item_catchup_source(record(p), item);
}

VOKRA_API int64_t vokra_parser_item_catchup_correction_s(const vokra_parser *p, int32_t item) {
    return item_catchup_correction_s(record(p), item);
}

VOKRA_API int64_t vokra_parser_item_tvg_shift_s(const vokra_parser *p, int32_t item) {
    return item_tvg_shift_s(record(p), item);
}

VOKRA_API int32_t vokra_parser_set_option(vokra_parser *p, const char *name, const char *value) {
    // Options given here reach a parse only when it starts, since do_parse, stream_begin,
    // stream_file and parse_file are what receive them. No process-wide function sets options on
    // g_builtin, so a caller who needs them has to create an object.
    return p != nullptr ? set_option(p->result, p->options, name, value) : VOKRA_ERR_ARG;
}

// ---------------------------------------------------------------------------
// The process-wide face: the same functions on the built-in object
// ---------------------------------------------------------------------------

VOKRA_API int32_t vokra_parse(const char *text, size_t length, int32_t format) {
    // The whole process shares this one record, and nothing here takes a lock. A parse replaces
    // what other callers were reading, so threads must take turns or use objects of their own. The
    // address is never null, so the null branches of the object functions do not apply on this
    // face.
    return vokra_parser_parse(&g_builtin, text, length, format);
}

VOKRA_API int32_t vokra_parse_enc(const char *text, size_t length, int32_t format, const char *encoding) {
    return vokra_parser_parse_enc(&g_builtin, text, length, format, encoding);
}

// The process-wide file entries read seekable files only, as they always
// have; the objects' also read pipes.
VOKRA_API int32_t vokra_parse_file(const char *path) {
    // Calls parse_file directly because vokra_parser_parse_file has no way to pass the FileKind. A
    // change to the object's file function therefore does not reach this one by itself.
    return parse_file(g_builtin.result, g_builtin.options, path, VOKRA_FORMAT_AUTO, nullptr, FileKind::kSeekable);
}

VOKRA_API int32_t vokra_parse_file_enc(const char *path, const char *encoding) {
    return parse_file(g_builtin.result, g_builtin.options, path, VOKRA_FORMAT_AUTO, encoding, FileKind::kSeekable);
}

// Empties the record but leaves the object, which is static and must never go to
// vokra_parser_free. Parsing again afterwards is fine.
VOKRA_API void vokra_clear(void) { vokra_parser_clear(&g_builtin); }

VOKRA_API int32_t vokra_item_count(void) { return vokra_parser_item_count(&g_builtin); }

VOKRA_API const char *vokra_item_location(int32_t item) { return vokra_parser_item_location(&g_builtin, item); }

VOKRA_API const char *vokra_item_title(int32_t item) { return vokra_parser_item_title(&g_builtin, item); }

VOKRA_API int32_t vokra_item_duration_ms(int32_t item) { return vokra_parser_item_duration_ms(&g_builtin, item); }

VOKRA_API int32_t vokra_item_release_date(int32_t item) {
    return vokra_parser_item_release_date(&g_builtin, item);
}

VOKRA_API int32_t vokra_item_attr_count(int32_t item) { return vokra_parser_item_attr_count(&g_builtin, item); }

VOKRA_API const char *vokra_item_attr_key(int32_t item, int32_t attr) {
    return vokra_parser_item_attr_key(&g_builtin, item, attr);
}

VOKRA_API const char *vokra_item_attr(int32_t item, const char *key) {
    return vokra_parser_item_attr(&g_builtin, item, key);
}

VOKRA_API int32_t vokra_m3u_is_imdb_date_playlist(void) {
    return vokra_parser_m3u_is_imdb_date_playlist(&g_builtin);
}

VOKRA_API int32_t vokra_warning_count(void) { return vokra_parser_warning_count(&g_builtin); }

VOKRA_API int64_t vokra_warnings_dropped(void) { return vokra_parser_warnings_dropped(&g_builtin); }

VOKRA_API const char *vokra_warning(int32_t index) { return vokra_parser_warning(&g_builtin, index); }

VOKRA_API const char *vokra_last_error(void) { return vokra_parser_last_error(&g_builtin); }

VOKRA_API int32_t vokra_last_errno(void) { return vokra_parser_last_errno(&g_builtin); }

VOKRA_API int32_t vokra_detected_format(void) { return vokra_parser_detected_format(&g_builtin); }

VOKRA_API const char *vokra_format_name(int32_t format) { return format_name(format); }

// Works on the shared record like a parse does, so it needs the same care between threads although
// it looks like a function of its arguments.
VOKRA_API int32_t vokra_detect(const char *bytes, size_t length) {
    return vokra_parser_detect(&g_builtin, bytes, length);
}

VOKRA_API const char *vokra_cue_meta(const char *key) { return vokra_parser_cue_meta(&g_builtin, key); }

VOKRA_API int32_t vokra_cue_track_count(void) { return vokra_parser_cue_track_count(&g_builtin); }

VOKRA_API const char *vokra_cue_track_field(int32_t track, const char *key) {
    return vokra_parser_cue_track_field(&g_builtin, track, key);
}

VOKRA_API int32_t vokra_cue_track_index_count(int32_t track) {
    return vokra_parser_cue_track_index_count(&g_builtin, track);
}

VOKRA_API int32_t vokra_cue_track_index_number(int32_t track, int32_t index) {
    return vokra_parser_cue_track_index_number(&g_builtin, track, index);
}

VOKRA_API int64_t vokra_cue_track_index_frames(int32_t track, int32_t index) {
    return vokra_parser_cue_track_index_frames(&g_builtin, track, index);
}

VOKRA_API int32_t vokra_cue_track_index_ms(int32_t track, int32_t index) {
    return vokra_parser_cue_track_index_ms(&g_builtin, track, index);
}

VOKRA_API const char *vokra_result_json(void) { return vokra_parser_result_json(&g_builtin); }

VOKRA_API const char *vokra_version(void) { return VOKRA_VERSION_STRING; }

// The count comes from a fixed table and not from a parsed sheet, so it is the same before any
// parse. Together with vokra_cue_meta_name it lets a caller walk the names by index.
VOKRA_API int32_t vokra_cue_meta_name_count(void) { return count(kCueSheetFields.size()); }

VOKRA_API const char *vokra_cue_meta_name(int32_t index) { return cue_field_key(kCueSheetFields, index); }

VOKRA_API int32_t vokra_cue_track_field_name_count(void) { return count(kCueTrackFields.size()); }

// Must read the same table as vokra_cue_track_field_name_count, or the indexes a caller walks
// would not match the names.
VOKRA_API const char *vokra_cue_track_field_name(int32_t index) { return cue_field_key(kCueTrackFields, index); }

VOKRA_API int32_t vokra_item_extinf_number(int32_t item) { return vokra_parser_item_extinf_number(&g_builtin, item); }

VOKRA_API int64_t vokra_item_duration_exact_ms(int32_t item) {
    return vokra_parser_item_duration_exact_ms(&g_builtin, item);
}

VOKRA_API const char *vokra_item_attr_value(int32_t item, int32_t attr) {
    return vokra_parser_item_attr_value(&g_builtin, item, attr);
}

VOKRA_API int32_t vokra_item_option_count(int32_t item) { return vokra_parser_item_option_count(&g_builtin, item); }

VOKRA_API const char *vokra_item_option_tag(int32_t item, int32_t option) {
    return vokra_parser_item_option_tag(&g_builtin, item, option);
}

VOKRA_API const char *vokra_item_option_value(int32_t item, int32_t option) {
    return vokra_parser_item_option_value(&g_builtin, item, option);
}

VOKRA_API const char *vokra_item_group(int32_t item) { return vokra_parser_item_group(&g_builtin, item); }

VOKRA_API int32_t vokra_m3u_header_attr_count(void) { return vokra_parser_m3u_header_attr_count(&g_builtin); }

VOKRA_API const char *vokra_m3u_header_attr_key(int32_t attr) {
    return vokra_parser_m3u_header_attr_key(&g_builtin, attr);
}

VOKRA_API const char *vokra_m3u_header_attr_value(int32_t attr) {
    return vokra_parser_m3u_header_attr_value(&g_builtin, attr);
}

VOKRA_API const char *vokra_m3u_header_attr(const char *key) { return vokra_parser_m3u_header_attr(&g_builtin, key); }

VOKRA_API int32_t vokra_warning_line(int32_t index) { return vokra_parser_warning_line(&g_builtin, index); }

VOKRA_API int32_t vokra_cue_track_number(int32_t track) { return vokra_parser_cue_track_number(&g_builtin, track); }

VOKRA_API int64_t vokra_cue_track_pregap_frames(int32_t track) {
    return vokra_parser_cue_track_pregap_frames(&g_builtin, track);
}

VOKRA_API int64_t vokra_cue_track_postgap_frames(int32_t track) {
    return vokra_parser_cue_track_postgap_frames(&g_builtin, track);
}

VOKRA_API int64_t vokra_cue_track_length_frames(int32_t track) {
    return vokra_parser_cue_track_length_frames(&g_builtin, track);
}

VOKRA_API int32_t vokra_cue_track_length_ms(int32_t track) {
    return vokra_parser_cue_track_length_ms(&g_builtin, track);
}

VOKRA_API int32_t vokra_cue_rem_count(void) { return vokra_parser_cue_rem_count(&g_builtin); }

VOKRA_API const char *vokra_cue_rem_key(int32_t rem) { return vokra_parser_cue_rem_key(&g_builtin, rem); }

VOKRA_API const char *vokra_cue_rem_value(int32_t rem) { return vokra_parser_cue_rem_value(&g_builtin, rem); }

VOKRA_API const char *vokra_cue_rem(const char *key) { return vokra_parser_cue_rem(&g_builtin, key); }

// The test for a negative track sits in the object function, so this wrapper and the three after
// it can pass the index on unchanged.
VOKRA_API int32_t vokra_cue_track_rem_count(int32_t track) {
    return vokra_parser_cue_track_rem_count(&g_builtin, track);
}

VOKRA_API const char *vokra_cue_track_rem_key(int32_t track, int32_t rem) {
    return vokra_parser_cue_track_rem_key(&g_builtin, track, rem);
}

VOKRA_API const char *vokra_cue_track_rem_value(int32_t track, int32_t rem) {
    return vokra_parser_cue_track_rem_value(&g_builtin, track, rem);
}

VOKRA_API const char *vokra_cue_track_rem(int32_t track, const char *key) {
    return vokra_parser_cue_track_rem(&g_builtin, track, key);
}

VOKRA_API const char *vokra_result_json_ext(void) { return vokra_parser_result_json_ext(&g_builtin); }

VOKRA_API int32_t vokra_item_catchup_mode(int32_t item) { return vokra_parser_item_catchup_mode(&g_builtin, item); }

VOKRA_API int32_t vokra_item_catchup_days(int32_t item) { return vokra_parser_item_catchup_days(&g_builtin, item); }

VOKRA_API const char *vokra_item_catchup_source(int32_t item) {
    return vokra_parser_item_catchup_source(&g_builtin, item);
}

VOKRA_API int64_t vokra_item_catchup_correction_s(int32_t item) {
    return vokra_parser_item_catchup_correction_s(&g_builtin, item);
}

VOKRA_API int64_t vokra_item_tvg_shift_s(int32_t item) { return vokra_parser_item_tvg_shift_s(&g_builtin, item); }

VOKRA_API const char *vokra_catchup_mode_name(int32_t mode) { return catchup_mode_name(mode); }

// Works from its arguments alone and reads no record, so it needs no earlier parse. A caller
// passes in the location, source, mode and shift, for instance as fetched from an item.
VOKRA_API int64_t vokra_catchup_url(const char *location, const char *source, int32_t mode, int64_t start,
                                    int64_t end, int64_t now, int64_t shift_s, const char *catchup_id, char *out,
                                    size_t out_size, int32_t *unreplaced) {
    // The request is filled by position, and its order is not that of the parameters: catchup_id
    // comes third here but after shift_s above. Three fields are char pointers and four are 64-bit
    // numbers, so reordering the struct could swap values, such as start and end, without a
    // compile error.
    return catchup_url(CatchupRequest{location, source, catchup_id, mode, start, end, now, shift_s}, out, out_size,
                       unreplaced);
}

}  // extern "C"
