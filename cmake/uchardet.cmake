# The statistical encoding detector behind the "auto" encoding name: uchardet
# 0.0.8, built from Debian's source package as a static library inside this
# build, with this build's compilers, toolchain file and flags. The detector
# reads the confidences of uchardet's prober groups, which no release
# exports, so it needs the source, not a system library. The source is the
# tarball (or unpacked folder) at VOKRA_UCHARDET_SOURCE, where
# scripts/setup.sh puts it, else the tarball downloaded from VOKRA_UCHARDET_URL
# or the Debian mirror VOKRA_DEBIAN_MIRROR names (cmake/vokra_source.cmake). Defines the target vokra_uchardet and leaves
# VOKRA_DETECT_ENCODING ON, or sets it OFF: when the option is OFF, or AUTO
# without a source (with a one-line notice). ON without one stops with a message.
set(VOKRA_UCHARDET_SOURCE "/var/cache/vokra/uchardet_0.0.8.orig.tar.xz" CACHE FILEPATH
    "uchardet 0.0.8 source: Debian's uchardet_0.0.8.orig.tar.xz, or its unpacked folder")
set(VOKRA_UCHARDET_URL "" CACHE STRING
    "Where to download the uchardet 0.0.8 source when VOKRA_UCHARDET_SOURCE is not there (default: VOKRA_DEBIAN_MIRROR's)")
set(_uchardet_sha256 e97a60cfc00a1c147a674b097bb1422abd9fa78a2d9ce3f3fdcc2e78a34ac5f0)

string(TOUPPER "${VOKRA_DETECT_ENCODING}" _uchardet_mode)
if(NOT _uchardet_mode STREQUAL "AUTO" AND NOT VOKRA_DETECT_ENCODING)
  set(VOKRA_DETECT_ENCODING OFF)
  return()
endif()
set(_uchardet_url "${VOKRA_UCHARDET_URL}")
if(NOT _uchardet_url)
  vokra_debian_url(pool/main/u/uchardet/uchardet_0.0.8.orig.tar.xz _uchardet_url)
endif()
vokra_source(uchardet "${VOKRA_UCHARDET_SOURCE}" "${_uchardet_url}" ${_uchardet_sha256} _uchardet_src)
if(NOT _uchardet_src AND _uchardet_mode STREQUAL "AUTO")
  message(NOTICE "vokra: no uchardet 0.0.8 source (${_uchardet_src_WHY}); "
    "building without the encoding detector (\"auto\" runs the fixed chain)")
  set(VOKRA_DETECT_ENCODING OFF)
  return()
endif()
if(NOT _uchardet_src)
  message(FATAL_ERROR
    "VOKRA_DETECT_ENCODING is ON but the uchardet 0.0.8 source cannot be had: "
    "${_uchardet_src_WHY}. scripts/setup.sh fetches Debian's source package "
    "(uchardet, from the pinned trixie suite; the binary libuchardet-dev cannot serve, "
    "see docs/encoding-detection.md). Point VOKRA_UCHARDET_SOURCE at the tarball or its "
    "folder, VOKRA_DEBIAN_MIRROR at a Debian mirror or VOKRA_UCHARDET_URL at a copy, "
    "or configure with -DVOKRA_DETECT_ENCODING=OFF (\"auto\" then runs the fixed chain).")
endif()
set(VOKRA_DETECT_ENCODING ON)

include(ExternalProject)
set(_uchardet_prefix "${CMAKE_BINARY_DIR}/uchardet")
set(_uchardet_lib "${_uchardet_prefix}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}uchardet${CMAKE_STATIC_LIBRARY_SUFFIX}")
# Like the library, it is built without exceptions (it throws none); it
# keeps its RTTI, which the sanitizers' vptr check of a derived class needs.
# Its new and delete are renamed in the archive to the detector's
# own allocation functions (src/encoding_detect.cpp), which serve it from one
# block taken before detection starts: uchardet does not survive a failed
# allocation, and nothing else in the process is affected.
set(_uchardet_cxx_flags "${CMAKE_CXX_FLAGS} -fno-exceptions")
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "VOKRA_DETECT_ENCODING needs objcopy (binutils, or the NDK's llvm-objcopy)")
endif()
# The Itanium names of the allocation functions; size_t is "m" (unsigned
# long) on 64-bit targets and "j" (unsigned int) on 32-bit ones.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_z m)
else()
  set(_z j)
endif()
set(_uchardet_renames)
foreach(_pair _Znw${_z}=vokra_uchardet_new _Zna${_z}=vokra_uchardet_new_array
              _ZdlPv=vokra_uchardet_delete _ZdaPv=vokra_uchardet_delete_array
              _ZdlPv${_z}=vokra_uchardet_delete_sized _ZdaPv${_z}=vokra_uchardet_delete_array_sized)
  list(APPEND _uchardet_renames --redefine-sym ${_pair})
endforeach()
if(VOKRA_UNSIGNED_CHAR)
  string(APPEND _uchardet_cxx_flags " -funsigned-char")
endif()
set(_uchardet_args
  -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
  -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
  -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
  "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS}"
  "-DCMAKE_CXX_FLAGS=${_uchardet_cxx_flags}"
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON
  -DCMAKE_INSTALL_PREFIX=${_uchardet_prefix}
  -DCMAKE_INSTALL_LIBDIR=lib
  -DBUILD_SHARED_LIBS=OFF
  -DBUILD_BINARY=OFF)
# The NDK's settings as Gradle gives them, its Ninja (which is not on the
# PATH there) included.
foreach(_var CMAKE_TOOLCHAIN_FILE ANDROID_ABI ANDROID_PLATFORM ANDROID_STL CMAKE_SYSTEM_NAME
             CMAKE_SYSTEM_VERSION CMAKE_ANDROID_NDK CMAKE_ANDROID_ARCH_ABI CMAKE_MAKE_PROGRAM)
  if(DEFINED ${_var})
    list(APPEND _uchardet_args "-D${_var}=${${_var}}")
  endif()
endforeach()

ExternalProject_Add(vokra_uchardet_build
  SOURCE_DIR "${_uchardet_src}"
  DOWNLOAD_COMMAND ""
  PREFIX "${_uchardet_prefix}"
  # A folder of its own: an older build tree's, made for a source unpacked
  # elsewhere, would refuse this source.
  BINARY_DIR "${_uchardet_prefix}/build"
  CMAKE_ARGS ${_uchardet_args}
  BUILD_BYPRODUCTS "${_uchardet_lib}"
  UPDATE_COMMAND ""
  # The library and its sources only: the CLI, the manual and the tests are
  # not needed, and its install step would not put the private headers.
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target libuchardet
  INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${_uchardet_prefix}/lib
          COMMAND ${CMAKE_OBJCOPY} ${_uchardet_renames}
                  <BINARY_DIR>/src/${CMAKE_STATIC_LIBRARY_PREFIX}uchardet${CMAKE_STATIC_LIBRARY_SUFFIX} ${_uchardet_lib}
  LOG_CONFIGURE ON LOG_BUILD ON LOG_OUTPUT_ON_FAILURE ON)

add_library(vokra_uchardet STATIC IMPORTED GLOBAL)
set_target_properties(vokra_uchardet PROPERTIES IMPORTED_LOCATION "${_uchardet_lib}")
# Its private headers: the detector reads the prober groups (src/encoding_detect.cpp).
target_include_directories(vokra_uchardet SYSTEM INTERFACE "${_uchardet_src}/src")
add_dependencies(vokra_uchardet vokra_uchardet_build)
