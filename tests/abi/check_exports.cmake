# Run by ctest as a CMake script: -DLIBRARY=<shared object> -DNM=<nm>
# -DREADELF=<readelf>. The shared object must define exactly the functions of
# the public interface as dynamic symbols, each in the version node of the
# release that brought it (besides the absolute symbols of the nodes), and
# carry the soname libvokra_engine.so.1.
cmake_minimum_required(VERSION 3.21)

# The public interface, sorted, by version node. A change here is a change
# of the ABI.
set(node_VOKRA_1
  vokra_clear
  vokra_cue_meta
  vokra_cue_track_count
  vokra_cue_track_field
  vokra_cue_track_index_count
  vokra_cue_track_index_frames
  vokra_cue_track_index_ms
  vokra_cue_track_index_number
  vokra_detect
  vokra_detected_format
  vokra_format_name
  vokra_item_attr
  vokra_item_attr_count
  vokra_item_attr_key
  vokra_item_count
  vokra_item_duration_ms
  vokra_item_location
  vokra_item_release_date
  vokra_item_title
  vokra_last_error
  vokra_m3u_is_imdb_date_playlist
  vokra_parse
  vokra_parse_enc
  vokra_parse_file
  vokra_parse_file_enc
  vokra_result_json
  vokra_warning
  vokra_warning_count)
set(node_VOKRA_1.1
  vokra_cue_rem
  vokra_cue_rem_count
  vokra_cue_rem_key
  vokra_cue_rem_value
  vokra_cue_track_length_frames
  vokra_cue_track_length_ms
  vokra_cue_track_number
  vokra_cue_track_postgap_frames
  vokra_cue_track_pregap_frames
  vokra_cue_track_rem
  vokra_cue_track_rem_count
  vokra_cue_track_rem_key
  vokra_cue_track_rem_value
  vokra_item_attr_value
  vokra_item_duration_exact_ms
  vokra_item_extinf_number
  vokra_item_group
  vokra_item_option_count
  vokra_item_option_tag
  vokra_item_option_value
  vokra_m3u_header_attr
  vokra_m3u_header_attr_count
  vokra_m3u_header_attr_key
  vokra_m3u_header_attr_value
  vokra_parser_clear
  vokra_parser_cue_meta
  vokra_parser_cue_rem
  vokra_parser_cue_rem_count
  vokra_parser_cue_rem_key
  vokra_parser_cue_rem_value
  vokra_parser_cue_track_count
  vokra_parser_cue_track_field
  vokra_parser_cue_track_index_count
  vokra_parser_cue_track_index_frames
  vokra_parser_cue_track_index_ms
  vokra_parser_cue_track_index_number
  vokra_parser_cue_track_length_frames
  vokra_parser_cue_track_length_ms
  vokra_parser_cue_track_number
  vokra_parser_cue_track_postgap_frames
  vokra_parser_cue_track_pregap_frames
  vokra_parser_cue_track_rem
  vokra_parser_cue_track_rem_count
  vokra_parser_cue_track_rem_key
  vokra_parser_cue_track_rem_value
  vokra_parser_detect
  vokra_parser_detected_format
  vokra_parser_free
  vokra_parser_item_attr
  vokra_parser_item_attr_count
  vokra_parser_item_attr_key
  vokra_parser_item_attr_value
  vokra_parser_item_count
  vokra_parser_item_duration_exact_ms
  vokra_parser_item_duration_ms
  vokra_parser_item_extinf_number
  vokra_parser_item_group
  vokra_parser_item_location
  vokra_parser_item_option_count
  vokra_parser_item_option_tag
  vokra_parser_item_option_value
  vokra_parser_item_release_date
  vokra_parser_item_title
  vokra_parser_last_error
  vokra_parser_m3u_header_attr
  vokra_parser_m3u_header_attr_count
  vokra_parser_m3u_header_attr_key
  vokra_parser_m3u_header_attr_value
  vokra_parser_m3u_is_imdb_date_playlist
  vokra_parser_new
  vokra_parser_parse
  vokra_parser_parse_enc
  vokra_parser_parse_file
  vokra_parser_parse_file_enc
  vokra_parser_result_json
  vokra_parser_result_json_ext
  vokra_parser_set_option
  vokra_parser_warning
  vokra_parser_warning_count
  vokra_parser_warning_line
  vokra_result_json_ext
  vokra_version
  vokra_warning_line)
set(node_VOKRA_1.2
  vokra_cue_meta_name
  vokra_cue_meta_name_count
  vokra_cue_track_field_name
  vokra_cue_track_field_name_count)
set(node_VOKRA_1.3
  vokra_last_errno
  vokra_parser_last_errno
  vokra_parser_parse_file_as
  vokra_parser_warnings_dropped
  vokra_warnings_dropped)
set(node_VOKRA_1.4
  vokra_catchup_mode_name
  vokra_catchup_url
  vokra_item_catchup_correction_s
  vokra_item_catchup_days
  vokra_item_catchup_mode
  vokra_item_catchup_source
  vokra_item_tvg_shift_s
  vokra_parser_item_catchup_correction_s
  vokra_parser_item_catchup_days
  vokra_parser_item_catchup_mode
  vokra_parser_item_catchup_source
  vokra_parser_item_tvg_shift_s
  vokra_parser_stream_begin
  vokra_parser_stream_bytes
  vokra_parser_stream_feed
  vokra_parser_stream_file
  vokra_parser_stream_finish
  vokra_parser_stream_items
  vokra_parser_stream_release
  vokra_parser_stream_released)
set(version_nodes VOKRA_1 VOKRA_1.1 VOKRA_1.2 VOKRA_1.3 VOKRA_1.4)
set(expected "")
foreach(node IN LISTS version_nodes)
  list(APPEND expected ${node_${node}})
endforeach()
list(SORT expected)
set(expected_soname "libvokra_engine.so.1")

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "abi: ${message}")
endfunction()

foreach(tool NM READELF)
  if(NOT ${tool})
    fail("no ${tool} given")
  endif()
endforeach()

# --- dynamic symbols ---------------------------------------------------------

execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("${NM} -D --defined-only failed (${rc}): ${err}")
endif()

set(found "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  # "<value> <type> <name>[@[@]<version>]"; the value may be blank.
  if(NOT line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ @]+)(@@?([^ ]+))?$")
    fail("cannot read the nm line '${line}'")
  endif()
  set(type "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  set(version "${CMAKE_MATCH_4}")
  if(type STREQUAL "A" AND name IN_LIST version_nodes)
    continue()
  endif()
  if(NOT type STREQUAL "T")
    fail("'${name}' is exported as a symbol of type ${type}, not as a function")
  endif()
  set(want "")
  foreach(node IN LISTS version_nodes)
    if(name IN_LIST node_${node})
      set(want "${node}")
    endif()
  endforeach()
  if(NOT want STREQUAL "" AND NOT version STREQUAL want)
    fail("'${name}' carries the version '${version}', not ${want}")
  endif()
  list(APPEND found "${name}")
endforeach()
list(SORT found)

set(missing ${expected})
if(found)
  list(REMOVE_ITEM missing ${found})
endif()
set(extra ${found})
list(REMOVE_ITEM extra ${expected})
list(LENGTH found found_count)
list(REMOVE_DUPLICATES found)
list(LENGTH found unique_count)
if(missing OR extra OR NOT found_count EQUAL unique_count)
  list(JOIN missing " " missing_text)
  list(JOIN extra " " extra_text)
  fail("the exported symbols differ from the interface\n"
       "  missing: ${missing_text}\n  not part of it: ${extra_text}\n"
       "  listing:\n${listing}")
endif()

# --- soname ------------------------------------------------------------------

execute_process(COMMAND "${READELF}" -d "${LIBRARY}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE dynamic ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("${READELF} -d failed (${rc}): ${err}")
endif()
if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[([^]\n]*)\\]")
  fail("no SONAME entry in ${LIBRARY}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL expected_soname)
  fail("SONAME is '${CMAKE_MATCH_1}', want '${expected_soname}'")
endif()

list(LENGTH expected expected_count)
message(STATUS "abi: ${expected_count} functions exported, soname ${expected_soname}")
