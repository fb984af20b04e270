# Install rules: the public header, the shared library with its SONAME links,
# the vokra tool, a pkg-config file and a CMake package (also exported from the
# build tree, so a consumer can point vokra_engine_DIR at a build directory).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VOKRA_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/vokra_engine" CACHE STRING
    "Where the CMake package files go, relative to the prefix")

install(TARGETS vokra_engine EXPORT vokra_engine-targets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/include/vokra_engine.h"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

# vokra_origin_rpath(TARGET DIR): TARGET, installed into DIR, finds the
# library in the installed tree relative to itself, wherever the tree is put
# (when both folders are relative to the prefix).
function(vokra_origin_rpath target dir)
  if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" AND NOT IS_ABSOLUTE "${dir}")
    file(RELATIVE_PATH _to_lib "/_/${dir}" "/_/${CMAKE_INSTALL_LIBDIR}")
    string(REGEX REPLACE "/$" "" _to_lib "${_to_lib}")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${_to_lib}")
  endif()
endfunction()

if(TARGET vokra)
  vokra_origin_rpath(vokra "${CMAKE_INSTALL_BINDIR}")
  install(TARGETS vokra RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES "${PROJECT_SOURCE_DIR}/tools/vokra.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${PROJECT_SOURCE_DIR}/tools/vokra.bash-completion"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME vokra)
endif()

# --- the Java binding --------------------------------------------------------

# The jar goes into share/java (the Debian convention), the JNI library into
# LIBDIR/jni: out of the linker's search path (nothing links against it),
# and on Debian's default java.library.path when LIBDIR is the multiarch
# lib/<triplet> of /usr. It finds libvokra_engine one folder up through its
# run path ($ORIGIN/..). Both are the install component "java".
set(VOKRA_INSTALL_JNIDIR "${CMAKE_INSTALL_LIBDIR}/jni" CACHE STRING
    "Where the JNI library of the Java binding goes, relative to the prefix")
set(VOKRA_INSTALL_JARDIR "${CMAKE_INSTALL_DATADIR}/java" CACHE STRING
    "Where the jar of the Java binding goes, relative to the prefix")

# Called by bindings/java once its jar and JNI library exist.
function(vokra_install_java jar_target jni_target)
  vokra_origin_rpath(${jni_target} "${VOKRA_INSTALL_JNIDIR}")
  install(TARGETS ${jni_target} LIBRARY DESTINATION "${VOKRA_INSTALL_JNIDIR}" COMPONENT java)
  install_jar(${jar_target} DESTINATION "${VOKRA_INSTALL_JARDIR}" COMPONENT java)
endfunction()

# --- CMake package -----------------------------------------------------------

install(EXPORT vokra_engine-targets
  NAMESPACE vokra_engine::
  FILE vokra_engine-targets.cmake
  DESTINATION "${VOKRA_INSTALL_CMAKEDIR}")
export(EXPORT vokra_engine-targets
  NAMESPACE vokra_engine::
  FILE "${PROJECT_BINARY_DIR}/vokra_engine-targets.cmake")

configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/vokra_engine-config.cmake.in"
  "${PROJECT_BINARY_DIR}/vokra_engine-config.cmake"
  INSTALL_DESTINATION "${VOKRA_INSTALL_CMAKEDIR}")
# One ABI per major version; the pointer size must match as well.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/vokra_engine-config-version.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/vokra_engine-config.cmake"
  "${PROJECT_BINARY_DIR}/vokra_engine-config-version.cmake"
  DESTINATION "${VOKRA_INSTALL_CMAKEDIR}")

# --- pkg-config --------------------------------------------------------------

# The paths in the .pc file are relative to the file itself when the install
# folders are relative to the prefix, so `cmake --install --prefix` anywhere
# gives a working file.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VOKRA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(VOKRA_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(VOKRA_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH _vokra_pc_up "/_/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/_")
  string(REGEX REPLACE "/$" "" _vokra_pc_up "${_vokra_pc_up}")
  set(VOKRA_PC_PREFIX "\${pcfiledir}/${_vokra_pc_up}")
  set(VOKRA_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(VOKRA_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()

# yyjson and the converter are private to the shared library: they matter
# only to a static link (pkg-config --static). yyjson is named as a package
# when it has a .pc file, else as a plain library, and not at all when it
# was built into the library; a converter built into the C library needs
# nothing.
set(VOKRA_PC_REQUIRES_PRIVATE "")
set(VOKRA_PC_LIBS_PRIVATE "")
if(NOT VOKRA_YYJSON_BUILT)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(_VOKRA_YYJSON_PC QUIET yyjson)
  endif()
  if(_VOKRA_YYJSON_PC_FOUND)
    set(VOKRA_PC_REQUIRES_PRIVATE "yyjson")
  else()
    string(APPEND VOKRA_PC_LIBS_PRIVATE " -lyyjson")
  endif()
endif()
if(NOT Iconv_IS_BUILT_IN)
  foreach(_lib IN LISTS Iconv_LIBRARIES)
    get_filename_component(_name "${_lib}" NAME_WE)
    string(REGEX REPLACE "^lib" "" _name "${_name}")
    string(APPEND VOKRA_PC_LIBS_PRIVATE " -l${_name}")
  endforeach()
endif()
string(STRIP "${VOKRA_PC_LIBS_PRIVATE}" VOKRA_PC_LIBS_PRIVATE)

configure_file("${PROJECT_SOURCE_DIR}/cmake/vokra_engine.pc.in"
               "${PROJECT_BINARY_DIR}/vokra_engine.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/vokra_engine.pc"
        DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
