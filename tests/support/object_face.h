// Included by tests/test_util.h. With VOKRA_TEST_OBJECT_FACE defined (the
// vokra_tests_object build of the main suite), the suites written against
// the process-wide functions run every call on a parser object of their own
// instead (a fresh one for each test, see object_face.cpp), so both faces
// pass the same tables.
#ifndef VOKRA_TEST_OBJECT_FACE_H
#define VOKRA_TEST_OBJECT_FACE_H

#include "vokra_engine.h"

#ifdef VOKRA_TEST_OBJECT_FACE

namespace vokra_test {
// The current test's object, made on first use and freed when the test ends.
vokra_parser *face();
}  // namespace vokra_test

// Each macro puts the test's object in front of the caller's arguments: vokra_item_attr(0, "k")
// becomes vokra_parser_item_attr(vokra_test::face(), 0, "k"). vokra_engine.h has to be included
// above this point, or its own declarations would be rewritten too.
#define vokra_parse(...) vokra_parser_parse(vokra_test::face(), __VA_ARGS__)
// The preprocessor matches whole names, so the macro for vokra_parse leaves vokra_parse_enc alone
// and each function needs its own line.
#define vokra_parse_enc(...) vokra_parser_parse_enc(vokra_test::face(), __VA_ARGS__)
#define vokra_parse_file(...) vokra_parser_parse_file(vokra_test::face(), __VA_ARGS__)
#define vokra_parse_file_enc(...) vokra_parser_parse_file_enc(vokra_test::face(), __VA_ARGS__)
// Functions without arguments take an empty parameter list, since an empty __VA_ARGS__ would leave
// a comma before the closing bracket. Clearing does not replace the object: calls after it still
// go to the same one until the test ends.
#define vokra_clear() vokra_parser_clear(vokra_test::face())
#define vokra_item_count() vokra_parser_item_count(vokra_test::face())
// The object is freed at the end of the test, so a string pointer that leads into its result must
// not be kept for a later test.
#define vokra_item_location(...) vokra_parser_item_location(vokra_test::face(), __VA_ARGS__)
// Arguments are expanded as well, so in vokra_item_title(vokra_item_count() - 1) both calls reach
// the same object.
#define vokra_item_title(...) vokra_parser_item_title(vokra_test::face(), __VA_ARGS__)
#define vokra_item_duration_ms(...) vokra_parser_item_duration_ms(vokra_test::face(), __VA_ARGS__)
#define vokra_item_release_date(...) vokra_parser_item_release_date(vokra_test::face(), __VA_ARGS__)
#define vokra_item_attr_count(...) vokra_parser_item_attr_count(vokra_test::face(), __VA_ARGS__)
#define vokra_item_attr_key(...) vokra_parser_item_attr_key(vokra_test::face(), __VA_ARGS__)
#define vokra_item_attr(...) vokra_parser_item_attr(vokra_test::face(), __VA_ARGS__)
#define vokra_m3u_is_imdb_date_playlist() vokra_parser_m3u_is_imdb_date_playlist(vokra_test::face())
// face() is run anew by each call but returns one pointer throughout a test, which is how a query
// sees the result of the parse before it.
#define vokra_warning_count() vokra_parser_warning_count(vokra_test::face())
#define vokra_warning(...) vokra_parser_warning(vokra_test::face(), __VA_ARGS__)
#define vokra_last_error() vokra_parser_last_error(vokra_test::face())
// In vokra_format_name(vokra_detected_format()) only the inner call is redirected; the name lookup
// has no macro here and takes no object.
#define vokra_detected_format() vokra_parser_detected_format(vokra_test::face())
#define vokra_detect(...) vokra_parser_detect(vokra_test::face(), __VA_ARGS__)
// Names built by token pasting are scanned again, so a call made by VOKRA_FACE_CALL in face.h is
// redirected too when that header is read after these macros.
#define vokra_cue_meta(...) vokra_parser_cue_meta(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_count() vokra_parser_cue_track_count(vokra_test::face())
#define vokra_cue_track_field(...) vokra_parser_cue_track_field(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_index_count(...) vokra_parser_cue_track_index_count(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_index_number(...) vokra_parser_cue_track_index_number(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_index_frames(...) vokra_parser_cue_track_index_frames(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_index_ms(...) vokra_parser_cue_track_index_ms(vokra_test::face(), __VA_ARGS__)
// Only a name followed by a bracket is replaced; taking the address of the function still gives
// the process-wide one.
#define vokra_result_json() vokra_parser_result_json(vokra_test::face())
// More of the result.
#define vokra_item_extinf_number(...) vokra_parser_item_extinf_number(vokra_test::face(), __VA_ARGS__)
// This and the queries below are also read by json_reference.h, which therefore describes the
// object's result when it is included after this header.
#define vokra_item_duration_exact_ms(...) vokra_parser_item_duration_exact_ms(vokra_test::face(), __VA_ARGS__)
#define vokra_item_attr_value(...) vokra_parser_item_attr_value(vokra_test::face(), __VA_ARGS__)
#define vokra_item_option_count(...) vokra_parser_item_option_count(vokra_test::face(), __VA_ARGS__)
#define vokra_item_option_tag(...) vokra_parser_item_option_tag(vokra_test::face(), __VA_ARGS__)
#define vokra_item_option_value(...) vokra_parser_item_option_value(vokra_test::face(), __VA_ARGS__)
#define vokra_item_group(...) vokra_parser_item_group(vokra_test::face(), __VA_ARGS__)
#define vokra_m3u_header_attr_key(...) vokra_parser_m3u_header_attr_key(vokra_test::face(), __VA_ARGS__)
#define vokra_m3u_header_attr_value(...) vokra_parser_m3u_header_attr_value(vokra_test::face(), __VA_ARGS__)
#define vokra_m3u_header_attr(...) vokra_parser_m3u_header_attr(vokra_test::face(), __VA_ARGS__)
#define vokra_warning_line(...) vokra_parser_warning_line(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_number(...) vokra_parser_cue_track_number(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_pregap_frames(...) vokra_parser_cue_track_pregap_frames(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_postgap_frames(...) vokra_parser_cue_track_postgap_frames(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_length_frames(...) vokra_parser_cue_track_length_frames(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_length_ms(...) vokra_parser_cue_track_length_ms(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_rem_key(...) vokra_parser_cue_rem_key(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_rem_value(...) vokra_parser_cue_rem_value(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_rem(...) vokra_parser_cue_rem(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_rem_count(...) vokra_parser_cue_track_rem_count(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_rem_key(...) vokra_parser_cue_track_rem_key(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_rem_value(...) vokra_parser_cue_track_rem_value(vokra_test::face(), __VA_ARGS__)
#define vokra_cue_track_rem(...) vokra_parser_cue_track_rem(vokra_test::face(), __VA_ARGS__)
// The counts have to be redirected together with their key and value queries, or a loop would take
// its bound from one result and its entries from another.
#define vokra_m3u_header_attr_count() vokra_parser_m3u_header_attr_count(vokra_test::face())
#define vokra_cue_rem_count() vokra_parser_cue_rem_count(vokra_test::face())
// A new process-wide function used by the shared suites needs a line in this list: without one it
// would still compile, but would act on the process-wide result while the parse went to the
// object.
#define vokra_result_json_ext() vokra_parser_result_json_ext(vokra_test::face())

#endif  // VOKRA_TEST_OBJECT_FACE

#endif  // VOKRA_TEST_OBJECT_FACE_H
