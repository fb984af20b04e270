# A 64-bit ARM (arm64-v8a) cross build on a Debian machine, with clang 14,
# Debian's cross binutils and libraries and the arm64 packages of yyjson and
# GoogleTest (scripts/setup.sh installs them; see cross-linux-gnu.cmake):
#
#     cmake -S . -B build/aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# The test programs run under qemu's user-mode emulator, which ctest and
# GoogleTest's test discovery call through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VOKRA_CROSS_TRIPLET aarch64-linux-gnu)
set(VOKRA_CROSS_QEMU qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake")
