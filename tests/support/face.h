// One face of the library to test through: the process-wide functions, or
// the twins on a parser object. This class is the one table of twins: each
// process-wide function with a twin `vokra_parser_X` has exactly one method
// X here, which calls the one or the other.
//
// How a test picks its face:
// - a helper that reads or drives a result (the record snapshot, the fuzz
//   rules, the allocation sweep, the thread tests) takes a Face as an
//   argument: Face::process_wide(), or Parser::face() / Face::object(p);
// - the main suite (tests/test_*.cpp) calls `vokra_X` as written; in its
//   vokra_tests_object build, object_face.h turns each such call into
//   `vokra_test::face().X(...)`, the Face of the test's own object.
// A twin added to the library is added here once, and spelled once more in
// object_face.h as `vokra_X` -> `face().X` (no parser names there).
#ifndef VOKRA_TEST_FACE_H
#define VOKRA_TEST_FACE_H

#include <cstddef>
#include <cstdint>

#include "vokra_engine.h"

namespace vokra_test {

class Face {
public:
    // The process-wide functions.
    static Face process_wide() { return Face(nullptr, true); }
    // The twins on `p` (a null `p` is the null object, not the process-wide face).
    static Face object(vokra_parser *p) { return Face(p, false); }

    bool is_process_wide() const { return wide_; }
    vokra_parser *parser() const { return p_; }

// The process-wide function, or its twin with the object first.
#define VOKRA_FACE_CALL(name, ...) \
    (wide_ ? vokra_##name(__VA_ARGS__) : vokra_parser_##name(p_ __VA_OPT__(, ) __VA_ARGS__))

    int32_t parse(const char *t, size_t n, int32_t f) const { return VOKRA_FACE_CALL(parse, t, n, f); }
    int32_t parse_enc(const char *t, size_t n, int32_t f, const char *e) const {
        return VOKRA_FACE_CALL(parse_enc, t, n, f, e);
    }
    int32_t parse_file(const char *path) const { return VOKRA_FACE_CALL(parse_file, path); }
    int32_t parse_file_enc(const char *path, const char *e) const { return VOKRA_FACE_CALL(parse_file_enc, path, e); }
    void clear() const { VOKRA_FACE_CALL(clear); }
    int32_t detect(const char *b, size_t n) const { return VOKRA_FACE_CALL(detect, b, n); }
    const char *result_json() const { return VOKRA_FACE_CALL(result_json); }
    const char *result_json_ext() const { return VOKRA_FACE_CALL(result_json_ext); }

    int32_t item_count() const { return VOKRA_FACE_CALL(item_count); }
    const char *item_location(int32_t i) const { return VOKRA_FACE_CALL(item_location, i); }
    const char *item_title(int32_t i) const { return VOKRA_FACE_CALL(item_title, i); }
    int32_t item_duration_ms(int32_t i) const { return VOKRA_FACE_CALL(item_duration_ms, i); }
    int32_t item_release_date(int32_t i) const { return VOKRA_FACE_CALL(item_release_date, i); }
    int32_t item_attr_count(int32_t i) const { return VOKRA_FACE_CALL(item_attr_count, i); }
    const char *item_attr_key(int32_t i, int32_t a) const { return VOKRA_FACE_CALL(item_attr_key, i, a); }
    const char *item_attr(int32_t i, const char *k) const { return VOKRA_FACE_CALL(item_attr, i, k); }
    int32_t m3u_is_imdb_date_playlist() const { return VOKRA_FACE_CALL(m3u_is_imdb_date_playlist); }
    int32_t warning_count() const { return VOKRA_FACE_CALL(warning_count); }
    const char *warning(int32_t i) const { return VOKRA_FACE_CALL(warning, i); }
    int64_t warnings_dropped() const { return VOKRA_FACE_CALL(warnings_dropped); }
    const char *last_error() const { return VOKRA_FACE_CALL(last_error); }
    int32_t last_errno() const { return VOKRA_FACE_CALL(last_errno); }
    int32_t detected_format() const { return VOKRA_FACE_CALL(detected_format); }
    const char *cue_meta(const char *k) const { return VOKRA_FACE_CALL(cue_meta, k); }
    int32_t cue_track_count() const { return VOKRA_FACE_CALL(cue_track_count); }
    const char *cue_track_field(int32_t t, const char *k) const { return VOKRA_FACE_CALL(cue_track_field, t, k); }
    int32_t cue_track_index_count(int32_t t) const { return VOKRA_FACE_CALL(cue_track_index_count, t); }
    int32_t cue_track_index_number(int32_t t, int32_t x) const {
        return VOKRA_FACE_CALL(cue_track_index_number, t, x);
    }
    int64_t cue_track_index_frames(int32_t t, int32_t x) const {
        return VOKRA_FACE_CALL(cue_track_index_frames, t, x);
    }
    int32_t cue_track_index_ms(int32_t t, int32_t x) const { return VOKRA_FACE_CALL(cue_track_index_ms, t, x); }

    // More of the result.
    int32_t item_extinf_number(int32_t i) const { return VOKRA_FACE_CALL(item_extinf_number, i); }
    int64_t item_duration_exact_ms(int32_t i) const { return VOKRA_FACE_CALL(item_duration_exact_ms, i); }
    const char *item_attr_value(int32_t i, int32_t a) const { return VOKRA_FACE_CALL(item_attr_value, i, a); }
    int32_t item_option_count(int32_t i) const { return VOKRA_FACE_CALL(item_option_count, i); }
    const char *item_option_tag(int32_t i, int32_t o) const { return VOKRA_FACE_CALL(item_option_tag, i, o); }
    const char *item_option_value(int32_t i, int32_t o) const { return VOKRA_FACE_CALL(item_option_value, i, o); }
    const char *item_group(int32_t i) const { return VOKRA_FACE_CALL(item_group, i); }
    int32_t m3u_header_attr_count() const { return VOKRA_FACE_CALL(m3u_header_attr_count); }
    const char *m3u_header_attr_key(int32_t a) const { return VOKRA_FACE_CALL(m3u_header_attr_key, a); }
    const char *m3u_header_attr_value(int32_t a) const { return VOKRA_FACE_CALL(m3u_header_attr_value, a); }
    const char *m3u_header_attr(const char *k) const { return VOKRA_FACE_CALL(m3u_header_attr, k); }
    int32_t warning_line(int32_t i) const { return VOKRA_FACE_CALL(warning_line, i); }
    int32_t cue_track_number(int32_t t) const { return VOKRA_FACE_CALL(cue_track_number, t); }
    int64_t cue_track_pregap_frames(int32_t t) const { return VOKRA_FACE_CALL(cue_track_pregap_frames, t); }
    int64_t cue_track_postgap_frames(int32_t t) const { return VOKRA_FACE_CALL(cue_track_postgap_frames, t); }
    int64_t cue_track_length_frames(int32_t t) const { return VOKRA_FACE_CALL(cue_track_length_frames, t); }
    int32_t cue_track_length_ms(int32_t t) const { return VOKRA_FACE_CALL(cue_track_length_ms, t); }
    int32_t cue_rem_count() const { return VOKRA_FACE_CALL(cue_rem_count); }
    const char *cue_rem_key(int32_t r) const { return VOKRA_FACE_CALL(cue_rem_key, r); }
    const char *cue_rem_value(int32_t r) const { return VOKRA_FACE_CALL(cue_rem_value, r); }
    const char *cue_rem(const char *k) const { return VOKRA_FACE_CALL(cue_rem, k); }
    int32_t cue_track_rem_count(int32_t t) const { return VOKRA_FACE_CALL(cue_track_rem_count, t); }
    const char *cue_track_rem_key(int32_t t, int32_t r) const { return VOKRA_FACE_CALL(cue_track_rem_key, t, r); }
    const char *cue_track_rem_value(int32_t t, int32_t r) const { return VOKRA_FACE_CALL(cue_track_rem_value, t, r); }
    const char *cue_track_rem(int32_t t, const char *k) const { return VOKRA_FACE_CALL(cue_track_rem, t, k); }

    int32_t item_catchup_mode(int32_t i) const { return VOKRA_FACE_CALL(item_catchup_mode, i); }
    int32_t item_catchup_days(int32_t i) const { return VOKRA_FACE_CALL(item_catchup_days, i); }
    const char *item_catchup_source(int32_t i) const { return VOKRA_FACE_CALL(item_catchup_source, i); }
    int64_t item_catchup_correction_s(int32_t i) const { return VOKRA_FACE_CALL(item_catchup_correction_s, i); }
    int64_t item_tvg_shift_s(int32_t i) const { return VOKRA_FACE_CALL(item_tvg_shift_s, i); }

#undef VOKRA_FACE_CALL

private:
    Face(vokra_parser *p, bool wide) : p_(p), wide_(wide) {}
    vokra_parser *p_;
    bool wide_;
};

// A parser object owned for a scope (null when vokra_parser_new failed).
class Parser {
public:
    Parser() : p_(vokra_parser_new()) {}
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;
    ~Parser() { vokra_parser_free(p_); }
    vokra_parser *get() const { return p_; }
    Face face() const { return Face::object(p_); }

private:
    vokra_parser *p_;
};

}  // namespace vokra_test

#endif  // VOKRA_TEST_FACE_H
