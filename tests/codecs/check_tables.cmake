# Runs the table generator and fails when its output differs from the
# committed src/codec_tables.h. EMULATOR: the words that run a program of
# the target (a cross build), or none.
execute_process(COMMAND ${EMULATOR} "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generator failed (${rc})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUTPUT}" "${COMMITTED}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what the generator writes now; regenerate it:\n"
                      "  ${GENERATOR} ${COMMITTED}")
endif()
