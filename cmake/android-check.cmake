# Not an Android build: the arm64 Linux cross build of aarch64-linux-gnu.cmake
# (clang 14, Debian's arm64 libraries, glibc) with the variables the NDK's
# toolchain file sets that this project's CMake files read, so that a Linux
# machine configures and builds their Android branches. CMAKE_SYSTEM_NAME
# stays Linux: Android would make CMake look for an NDK. Give the level as
# with the NDK (default android-21):
#
#     cmake -S . -B build/android-check-21 -DANDROID_PLATFORM=android-21 \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/android-check.cmake
#
# What it cannot show: the NDK's compiler, sysroot and bionic (a converter
# found here is glibc's at any level; the level-28 build links it).
include("${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake")

set(ANDROID 1)
if(NOT ANDROID_ABI)
  set(ANDROID_ABI arm64-v8a)
endif()
if(NOT ANDROID_ABI STREQUAL "arm64-v8a")
  message(FATAL_ERROR "android-check.cmake: only arm64-v8a (the aarch64 cross build), not ${ANDROID_ABI}")
endif()
if(NOT ANDROID_PLATFORM)
  set(ANDROID_PLATFORM android-21)
endif()
if(NOT ANDROID_PLATFORM MATCHES "^android-([0-9]+)$")
  message(FATAL_ERROR "android-check.cmake: ANDROID_PLATFORM is android-NN, not ${ANDROID_PLATFORM}")
endif()
set(ANDROID_PLATFORM_LEVEL ${CMAKE_MATCH_1})

# The NDK's sysroot has jni.h; here the machine's JDK stands in for it (the
# header does not depend on the target but for jni_md.h, the same on every
# 64-bit Linux).
file(GLOB _jni_headers /usr/lib/jvm/default-java/include/jni.h /usr/lib/jvm/*/include/jni.h)
if(_jni_headers)
  list(GET _jni_headers 0 _jni_header)
  get_filename_component(_jni_include "${_jni_header}" DIRECTORY)
  string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${_jni_include} -isystem ${_jni_include}/linux")
endif()
