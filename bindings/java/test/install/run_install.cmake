# The Java binding's install test, run by ctest as a CMake script (arguments:
# see bindings/java/CMakeLists.txt). Installs the library and the component
# "java" into WORK_DIR/prefix (each with a manifest of its own, so that the
# consumer test's install of the same tree does not collide with it), checks
# that the JNI library's run path is relative to itself, then compiles and
# runs InstalledHost with only the installed jar and -Djava.library.path,
# the loader's path unset, and checks that it parsed the sample with the
# native libraries of the prefix.
cmake_minimum_required(VERSION 3.21)

set(prefix "${WORK_DIR}/prefix")
set(jni "${prefix}/${JNIDIR}/libvokra_jni.so")
set(jar "${prefix}/${JARDIR}/vokra.jar")

set(STEPS_NAME java.install)
include("${CMAKE_CURRENT_LIST_DIR}/../../../../cmake/vokra_test_steps.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/classes")

foreach(component Unspecified java)
  install_tree("${prefix}" --component ${component})
endforeach()
foreach(file "${jni}" "${jar}")
  if(NOT EXISTS "${file}")
    fail("not installed: ${file}")
  endif()
endforeach()

if(READELF)
  step("readelf -d" "${READELF}" -d "${jni}")
  string(REGEX MATCH "\\((RUNPATH|RPATH)\\)[^\n]*" runpath "${step_output}")
  expect_contains("the run path of ${jni}" "${runpath}" "[$ORIGIN")
  string(FIND "${runpath}" "${BUILD_DIR}" at)
  if(NOT at EQUAL -1)
    fail("the installed ${jni} still has the build tree in its run path: ${runpath}")
  endif()
endif()

step("javac" "${JAVAC}" -cp "${jar}" -d "${WORK_DIR}/classes" "${HOST}")
step("java" "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH
     "${JAVA}" "-Djava.library.path=${prefix}/${JNIDIR}" -cp "${jar}:${WORK_DIR}/classes"
     InstalledHost "${SAMPLE}")
expect_contains("the host's output" "${step_output}" "status=OK format=m3u items=3 first=Example News")
foreach(lib "${prefix}/${JNIDIR}/libvokra_jni.so" "${prefix}/${LIBDIR}/libvokra_engine.so")
  expect_contains("the host's mapped libraries" "${step_output}" "mapped=${lib}")
endforeach()
