# A 32-bit ARM (armeabi-v7a, with NEON) cross build on a Debian machine, with
# clang 14, Debian's cross binutils and libraries and the armhf packages of
# yyjson and GoogleTest (scripts/setup.sh installs them):
#
#     cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
#
# The test programs run under qemu's user-mode emulator, as for aarch64.
set(CMAKE_SYSTEM_PROCESSOR armv7-a)
set(VOKRA_CROSS_TRIPLET arm-linux-gnueabihf)
set(VOKRA_CROSS_QEMU qemu-arm)
# The armeabi-v7a ABI as Android builds it: ARMv7-A with NEON, hard float.
set(VOKRA_CROSS_FLAGS "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
include("${CMAKE_CURRENT_LIST_DIR}/cross-linux-gnu.cmake")
