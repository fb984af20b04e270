# Helpers of the test scripts ctest runs with cmake -P (tests/consumer,
# bindings/java/test/install). A script sets STEPS_NAME, the word its failure
# messages begin with, before including this file.

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${STEPS_NAME}: ${message}")
endfunction()

# step(NAME cmd...): runs a command; fails the test with its output unless it
# exits with 0. The standard output is left in step_output.
function(step name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("${name} failed (${rc}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_contains what text needle)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    fail("${what} does not contain '${needle}':\n${text}")
  endif()
endfunction()

# install_tree(PREFIX [ARGS...]): cmake --install of BUILD_DIR (in the
# configuration CONFIG, when given) into PREFIX, with any further arguments.
function(install_tree prefix)
  set(config_args "")
  if(CONFIG)
    set(config_args --config "${CONFIG}")
  endif()
  step("cmake --install ${ARGN}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
       ${config_args} ${ARGN})
endfunction()
