# The consumer test, run by ctest as a CMake script (arguments: see
# CMakeLists.txt beside this file). Steps:
#   1. cmake --install the build tree into WORK_DIR/prefix;
#   2. check the installed files: header, library with its SONAME links,
#      pkg-config file, CMake package, the vokra tool when it is built
#      (which must run);
#   3. build examples/host_c.c with the flags pkg-config gives for the prefix,
#      run it on examples/sample.m3u and compare its output with
#      host_c.expected;
#   4. configure examples/ as a project of its own with CMAKE_PREFIX_PATH set
#      to the prefix, build host_cpp, run it and check what it prints; build
#      host_threads, run it on the sample and the fixtures of tests/data and
#      compare its output with host_threads.expected.
#   The programs run under EMULATOR (its words, if any) in a cross build.
cmake_minimum_required(VERSION 3.21)

set(prefix "${WORK_DIR}/prefix")
set(libdir "${prefix}/${LIBDIR}")
set(sample "${EXAMPLES_DIR}/sample.m3u")

set(STEPS_NAME consumer)
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/vokra_test_steps.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# --- 1. install ----------------------------------------------------------------

install_tree("${prefix}")

# --- 2. the installed files --------------------------------------------------

foreach(file "${INCLUDEDIR}/vokra_engine.h" "${LIBDIR}/pkgconfig/vokra_engine.pc"
             "${CMAKEDIR}/vokra_engine-config.cmake"
             "${CMAKEDIR}/vokra_engine-config-version.cmake"
             "${CMAKEDIR}/vokra_engine-targets.cmake")
  if(NOT EXISTS "${prefix}/${file}")
    fail("not installed: ${file}")
  endif()
endforeach()

# libvokra_engine.so -> .so.<major> -> .so.<version>, the last a real file.
set(link "${libdir}/libvokra_engine.so")
foreach(target "libvokra_engine.so.${SOVERSION}" "libvokra_engine.so.${VERSION}")
  if(NOT IS_SYMLINK "${link}")
    fail("${link} is not a symbolic link")
  endif()
  file(READ_SYMLINK "${link}" points_to)
  if(NOT points_to STREQUAL target)
    fail("${link} points to '${points_to}', not '${target}'")
  endif()
  set(link "${libdir}/${target}")
endforeach()
if(IS_SYMLINK "${link}" OR NOT EXISTS "${link}")
  fail("${link} is not a regular file")
endif()

# The tool (when built) finds the installed library by its run path, with no
# help.
if(TOOL)
  if(NOT EXISTS "${prefix}/${BINDIR}/vokra")
    fail("not installed: ${BINDIR}/vokra")
  endif()
  step("installed vokra" ${EMULATOR} "${prefix}/${BINDIR}/vokra" "${sample}")
  expect_contains("vokra output" "${step_output}" "\"item_count\":3")
endif()

# --- 3. the C host through pkg-config ------------------------------------------

set(pc_env "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${libdir}/pkgconfig")
step("pkg-config --modversion" ${pc_env} "${PKG_CONFIG}" --modversion vokra_engine)
string(STRIP "${step_output}" pc_version)
if(NOT pc_version STREQUAL VERSION)
  fail("pkg-config reports version '${pc_version}', not '${VERSION}'")
endif()
step("pkg-config --cflags" ${pc_env} "${PKG_CONFIG}" --cflags vokra_engine)
separate_arguments(pc_cflags UNIX_COMMAND "${step_output}")
step("pkg-config --libs" ${pc_env} "${PKG_CONFIG}" --libs vokra_engine)
separate_arguments(pc_libs UNIX_COMMAND "${step_output}")

separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
set(strict -std=c99 -Wall -Wextra -Wpedantic -Werror)
step("compiling host_c.c" "${C_COMPILER}" ${c_flags} ${strict} ${pc_cflags}
     -c "${EXAMPLES_DIR}/host_c.c" -o "${WORK_DIR}/host_c.o")
# With sanitizers the C++ driver links, so that the C++ parts of a sanitizer
# runtime the library was built against are there too.
set(linker "${C_COMPILER}")
set(link_flags ${c_flags})
if(C_FLAGS MATCHES "-fsanitize")
  set(linker "${CXX_COMPILER}")
  set(link_flags ${cxx_flags})
endif()
step("linking host_c" "${linker}" ${link_flags} "${WORK_DIR}/host_c.o" ${pc_libs}
     -o "${WORK_DIR}/host_c")
step("running host_c" "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${libdir}"
     ${EMULATOR} "${WORK_DIR}/host_c" "${sample}")
file(READ "${EXPECTED_C}" expected)
string(REPLACE "@VERSION@" "${VERSION}" expected "${expected}")
if(NOT step_output STREQUAL expected)
  fail("host_c printed:\n${step_output}\nexpected:\n${expected}")
endif()

# --- 4. the C++ host through the CMake package ---------------------------------

set(cpp_dir "${WORK_DIR}/host_cpp")
set(toolchain_args "")
if(TOOLCHAIN_FILE)
  set(toolchain_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
endif()
set(build_type "${CONFIG}")
if(NOT build_type)
  set(build_type Release)
endif()
step("configuring examples/" "${CMAKE_COMMAND}" -S "${EXAMPLES_DIR}" -B "${cpp_dir}"
     -G "${GENERATOR}" ${toolchain_args}
     "-DCMAKE_BUILD_TYPE=${build_type}"
     "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
     "-DCMAKE_CXX_FLAGS=${CXX_FLAGS} -Wall -Wextra -Wpedantic -Werror"
     "-DCMAKE_PREFIX_PATH=${prefix}")
# The package must have come from the prefix, not from anywhere else.
file(STRINGS "${cpp_dir}/CMakeCache.txt" found_dir REGEX "^vokra_engine_DIR:")
string(REGEX REPLACE "^[^=]*=" "" found_dir "${found_dir}")
if(NOT found_dir STREQUAL "${prefix}/${CMAKEDIR}")
  fail("find_package(vokra_engine) found '${found_dir}', not '${prefix}/${CMAKEDIR}'")
endif()
step("building host_cpp" "${CMAKE_COMMAND}" --build "${cpp_dir}" --config "${build_type}")
set(host_cpp "${cpp_dir}/host_cpp")
if(NOT EXISTS "${host_cpp}")
  set(host_cpp "${cpp_dir}/${build_type}/host_cpp")
endif()
# The build tree's run path leads to the installed library.
step("running host_cpp" ${EMULATOR} "${host_cpp}" "${sample}")
expect_contains("host_cpp output" "${step_output}" "vokra_engine ${VERSION} (header version ")
expect_contains("host_cpp output" "${step_output}" "format: m3u\n")
expect_contains("host_cpp output" "${step_output}" "{\"format\":\"m3u\",\"item_count\":3,")
expect_contains("host_cpp output" "${step_output}" "\"title\":\"Café Radio\"")

# The threaded host: one object per playlist, printed in the order given.
set(host_threads "${cpp_dir}/host_threads")
if(NOT EXISTS "${host_threads}")
  set(host_threads "${cpp_dir}/${build_type}/host_threads")
endif()
step("running host_threads" ${EMULATOR} "${host_threads}" "${sample}" "${DATA_DIR}/album.cue"
     "${DATA_DIR}/streaming.txt" "${DATA_DIR}/media.m3u8" "${DATA_DIR}/gbk.m3u" "${sample}")
file(READ "${EXPECTED_THREADS}" expected)
if(NOT step_output STREQUAL expected)
  fail("host_threads printed:\n${step_output}\nexpected:\n${expected}")
endif()
