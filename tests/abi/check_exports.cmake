# Run by ctest as a CMake script: -DLIBRARY=<shared object> -DNM=<nm>
# -DREADELF=<readelf>. The shared object must define exactly the functions of
# the public interface as dynamic symbols (besides the absolute symbol of its
# version node, VOKRA_1) and carry the soname libvokra_engine.so.1.
cmake_minimum_required(VERSION 3.21)

# The public interface, sorted. A change here is a change of the ABI.
set(expected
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
set(expected_soname "libvokra_engine.so.1")
set(version_node "VOKRA_1")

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
  if(type STREQUAL "A" AND name STREQUAL version_node)
    continue()
  endif()
  if(NOT type STREQUAL "T")
    fail("'${name}' is exported as a symbol of type ${type}, not as a function")
  endif()
  if(NOT version STREQUAL "" AND NOT version STREQUAL version_node)
    fail("'${name}' carries the version '${version}', not ${version_node}")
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
