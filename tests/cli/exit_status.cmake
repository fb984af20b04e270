# Runs the tool on INPUT and checks that its exit status is WANT.
execute_process(COMMAND "${VOKRA}" "${INPUT}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL WANT)
  message(FATAL_ERROR "vokra ${INPUT}: exit status ${rc}, expected ${WANT}")
endif()
