// Included by tests/test_util.h. How the main suite (tests/test_*.cpp)
// picks its face: it calls the process-wide functions `vokra_X` as written,
// and the build chooses. vokra_tests compiles the calls as they are;
// vokra_tests_object defines VOKRA_TEST_OBJECT_FACE, and then each call
// `vokra_X(...)` below becomes `vokra_test::face().X(...)`: the Face
// (support/face.h) of a parser object of the test's own, a fresh one for
// each test (see object_face.cpp), so both faces pass the same tables.
// Which twin X stands for is said once, in Face; this list only spells
// `vokra_X` as `face().X` for every method of Face that has one.
#ifndef VOKRA_TEST_OBJECT_FACE_H
#define VOKRA_TEST_OBJECT_FACE_H

#include "vokra_engine.h"

#ifdef VOKRA_TEST_OBJECT_FACE

// Before the redirections, so that Face itself calls the real functions.
#include "face.h"

namespace vokra_test {
// The Face of the current test's object, made on first use and freed when
// the test ends.
Face face();
}  // namespace vokra_test

#define vokra_parse(...) vokra_test::face().parse(__VA_ARGS__)
#define vokra_parse_enc(...) vokra_test::face().parse_enc(__VA_ARGS__)
#define vokra_parse_file(...) vokra_test::face().parse_file(__VA_ARGS__)
#define vokra_parse_file_enc(...) vokra_test::face().parse_file_enc(__VA_ARGS__)
#define vokra_clear(...) vokra_test::face().clear(__VA_ARGS__)
#define vokra_item_count(...) vokra_test::face().item_count(__VA_ARGS__)
#define vokra_item_location(...) vokra_test::face().item_location(__VA_ARGS__)
#define vokra_item_title(...) vokra_test::face().item_title(__VA_ARGS__)
#define vokra_item_duration_ms(...) vokra_test::face().item_duration_ms(__VA_ARGS__)
#define vokra_item_release_date(...) vokra_test::face().item_release_date(__VA_ARGS__)
#define vokra_item_attr_count(...) vokra_test::face().item_attr_count(__VA_ARGS__)
#define vokra_item_attr_key(...) vokra_test::face().item_attr_key(__VA_ARGS__)
#define vokra_item_attr(...) vokra_test::face().item_attr(__VA_ARGS__)
#define vokra_m3u_is_imdb_date_playlist(...) vokra_test::face().m3u_is_imdb_date_playlist(__VA_ARGS__)
#define vokra_warning_count(...) vokra_test::face().warning_count(__VA_ARGS__)
#define vokra_warning(...) vokra_test::face().warning(__VA_ARGS__)
#define vokra_warnings_dropped(...) vokra_test::face().warnings_dropped(__VA_ARGS__)
#define vokra_last_error(...) vokra_test::face().last_error(__VA_ARGS__)
#define vokra_last_errno(...) vokra_test::face().last_errno(__VA_ARGS__)
#define vokra_detected_format(...) vokra_test::face().detected_format(__VA_ARGS__)
#define vokra_detect(...) vokra_test::face().detect(__VA_ARGS__)
#define vokra_cue_meta(...) vokra_test::face().cue_meta(__VA_ARGS__)
#define vokra_cue_track_count(...) vokra_test::face().cue_track_count(__VA_ARGS__)
#define vokra_cue_track_field(...) vokra_test::face().cue_track_field(__VA_ARGS__)
#define vokra_cue_track_index_count(...) vokra_test::face().cue_track_index_count(__VA_ARGS__)
#define vokra_cue_track_index_number(...) vokra_test::face().cue_track_index_number(__VA_ARGS__)
#define vokra_cue_track_index_frames(...) vokra_test::face().cue_track_index_frames(__VA_ARGS__)
#define vokra_cue_track_index_ms(...) vokra_test::face().cue_track_index_ms(__VA_ARGS__)
#define vokra_result_json(...) vokra_test::face().result_json(__VA_ARGS__)
#define vokra_item_extinf_number(...) vokra_test::face().item_extinf_number(__VA_ARGS__)
#define vokra_item_duration_exact_ms(...) vokra_test::face().item_duration_exact_ms(__VA_ARGS__)
#define vokra_item_attr_value(...) vokra_test::face().item_attr_value(__VA_ARGS__)
#define vokra_item_option_count(...) vokra_test::face().item_option_count(__VA_ARGS__)
#define vokra_item_option_tag(...) vokra_test::face().item_option_tag(__VA_ARGS__)
#define vokra_item_option_value(...) vokra_test::face().item_option_value(__VA_ARGS__)
#define vokra_item_group(...) vokra_test::face().item_group(__VA_ARGS__)
#define vokra_m3u_header_attr_key(...) vokra_test::face().m3u_header_attr_key(__VA_ARGS__)
#define vokra_m3u_header_attr_value(...) vokra_test::face().m3u_header_attr_value(__VA_ARGS__)
#define vokra_m3u_header_attr(...) vokra_test::face().m3u_header_attr(__VA_ARGS__)
#define vokra_warning_line(...) vokra_test::face().warning_line(__VA_ARGS__)
#define vokra_cue_track_number(...) vokra_test::face().cue_track_number(__VA_ARGS__)
#define vokra_cue_track_pregap_frames(...) vokra_test::face().cue_track_pregap_frames(__VA_ARGS__)
#define vokra_cue_track_postgap_frames(...) vokra_test::face().cue_track_postgap_frames(__VA_ARGS__)
#define vokra_cue_track_length_frames(...) vokra_test::face().cue_track_length_frames(__VA_ARGS__)
#define vokra_cue_track_length_ms(...) vokra_test::face().cue_track_length_ms(__VA_ARGS__)
#define vokra_cue_rem_key(...) vokra_test::face().cue_rem_key(__VA_ARGS__)
#define vokra_cue_rem_value(...) vokra_test::face().cue_rem_value(__VA_ARGS__)
#define vokra_cue_rem(...) vokra_test::face().cue_rem(__VA_ARGS__)
#define vokra_cue_track_rem_count(...) vokra_test::face().cue_track_rem_count(__VA_ARGS__)
#define vokra_cue_track_rem_key(...) vokra_test::face().cue_track_rem_key(__VA_ARGS__)
#define vokra_cue_track_rem_value(...) vokra_test::face().cue_track_rem_value(__VA_ARGS__)
#define vokra_cue_track_rem(...) vokra_test::face().cue_track_rem(__VA_ARGS__)
#define vokra_m3u_header_attr_count(...) vokra_test::face().m3u_header_attr_count(__VA_ARGS__)
#define vokra_cue_rem_count(...) vokra_test::face().cue_rem_count(__VA_ARGS__)
#define vokra_result_json_ext(...) vokra_test::face().result_json_ext(__VA_ARGS__)
#define vokra_item_catchup_mode(...) vokra_test::face().item_catchup_mode(__VA_ARGS__)
#define vokra_item_catchup_days(...) vokra_test::face().item_catchup_days(__VA_ARGS__)
#define vokra_item_catchup_source(...) vokra_test::face().item_catchup_source(__VA_ARGS__)
#define vokra_item_catchup_correction_s(...) vokra_test::face().item_catchup_correction_s(__VA_ARGS__)
#define vokra_item_tvg_shift_s(...) vokra_test::face().item_tvg_shift_s(__VA_ARGS__)

#endif  // VOKRA_TEST_OBJECT_FACE

#endif  // VOKRA_TEST_OBJECT_FACE_H
