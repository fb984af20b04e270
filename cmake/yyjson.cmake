# yyjson, which builds and writes the JSON texts, as the target
# yyjson::yyjson: one the including project already has; else, unless a
# source is given, an installed yyjson (its CMake package, else pkg-config);
# else its source (VOKRA_YYJSON_SOURCE, or Debian's tarball downloaded from
# VOKRA_YYJSON_URL or the mirror VOKRA_DEBIAN_MIRROR names,
# cmake/vokra_source.cmake) built here as a static library with this build's
# toolchain and flags, inside libvokra_engine (VOKRA_YYJSON_BUILT is then ON).
set(VOKRA_YYJSON_SOURCE "" CACHE FILEPATH
    "yyjson source to build instead of an installed yyjson: a source folder, or Debian's yyjson_0.10.0+ds.orig.tar.xz")
set(VOKRA_YYJSON_URL "" CACHE STRING
    "Where to download the yyjson source when none is installed or given (default: VOKRA_DEBIAN_MIRROR's)")
set(_yyjson_sha256 ae6fde69a193e10afab426ef13f113d6903446405f9db9ee98bfb572bd6c961a)
set(VOKRA_YYJSON_BUILT OFF)

if(TARGET yyjson::yyjson)
  return()
endif()
if(NOT VOKRA_YYJSON_SOURCE)
  find_package(yyjson CONFIG QUIET)
  # Not on Android: a pkg-config found there is the build machine's, and
  # would answer with the machine's own yyjson.
  if(NOT TARGET yyjson::yyjson AND NOT ANDROID)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(YYJSON QUIET IMPORTED_TARGET yyjson)
    endif()
    if(TARGET PkgConfig::YYJSON)
      add_library(yyjson::yyjson ALIAS PkgConfig::YYJSON)
    endif()
  endif()
  if(TARGET yyjson::yyjson)
    return()
  endif()
elseif(NOT EXISTS "${VOKRA_YYJSON_SOURCE}")
  message(FATAL_ERROR "VOKRA_YYJSON_SOURCE: no yyjson source at ${VOKRA_YYJSON_SOURCE}")
endif()

set(_yyjson_url "${VOKRA_YYJSON_URL}")
if(NOT _yyjson_url)
  vokra_debian_url(pool/main/y/yyjson/yyjson_0.10.0%2bds.orig.tar.xz _yyjson_url)
endif()
vokra_source(yyjson "${VOKRA_YYJSON_SOURCE}" "${_yyjson_url}" ${_yyjson_sha256} _yyjson_src)
if(NOT _yyjson_src)
  message(FATAL_ERROR
    "yyjson not found: ${_yyjson_src_WHY}. Install the package libyyjson-dev "
    "(scripts/setup.sh does), point CMAKE_PREFIX_PATH at a yyjson installation, "
    "give its source with -DVOKRA_YYJSON_SOURCE=FOLDER-OR-TARBALL, or name a Debian mirror "
    "to download it from with -DVOKRA_DEBIAN_MIRROR=http://HOST/debian.")
endif()
if(NOT EXISTS "${_yyjson_src}/src/yyjson.c" OR NOT EXISTS "${_yyjson_src}/src/yyjson.h")
  message(FATAL_ERROR "vokra: ${_yyjson_src} is not a yyjson source tree (no src/yyjson.c and src/yyjson.h)")
endif()
message(STATUS "vokra: yyjson built from ${_yyjson_src}")
# One C file. Its symbols stay inside libvokra_engine (the version script
# exports only the vokra_ functions).
add_library(vokra_yyjson STATIC "${_yyjson_src}/src/yyjson.c")
set_target_properties(vokra_yyjson PROPERTIES
  POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
target_include_directories(vokra_yyjson SYSTEM PUBLIC "${_yyjson_src}/src")
add_library(yyjson::yyjson ALIAS vokra_yyjson)
set(VOKRA_YYJSON_BUILT ON)
