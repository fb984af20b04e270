# What the Debian cross toolchain files share: included by them once they
# have set VOKRA_CROSS_TRIPLET (the GNU triplet, which names the binutils and
# the multiarch folders), VOKRA_CROSS_QEMU (the user-mode emulator) and,
# when the target needs them, VOKRA_CROSS_FLAGS.
#
# The compiler is clang 14 for the target, with Debian's cross binutils and
# the cross C and C++ libraries (binutils-TRIPLET, libstdc++-12-dev-ARCH-cross).
# Debian 12's own cross g++ (g++-TRIPLET) cannot be used: it conflicts with
# gcc-multilib, which the i386 build needs on the same machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
# The target goes into the flags themselves, so that everything compiled
# with them (the consumer test's hosts too) is for the target.
set(CMAKE_C_FLAGS_INIT "--target=${VOKRA_CROSS_TRIPLET} ${VOKRA_CROSS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "--target=${VOKRA_CROSS_TRIPLET} ${VOKRA_CROSS_FLAGS}")
foreach(_tool AR RANLIB NM READELF OBJDUMP OBJCOPY STRIP)
  string(TOLOWER "${_tool}" _name)
  set(CMAKE_${_tool} "/usr/bin/${VOKRA_CROSS_TRIPLET}-${_name}" CACHE FILEPATH "")
endforeach()
# Libraries and headers come from the target's multiarch folders (the
# packages of the foreign architecture) and the cross libraries' own; the
# programs the build runs come from the build machine.
set(CMAKE_LIBRARY_ARCHITECTURE ${VOKRA_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${VOKRA_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${VOKRA_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
# The target's programs run under the emulator, with the target's own C
# and C++ libraries of the multiarch packages (libc6, libstdc++6 of the
# target's architecture, at the versions of the machine's own), which the
# emulator finds at their usual places. (With qemu's -L and the cross
# libraries instead, a child the tests fork never returns.)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VOKRA_CROSS_QEMU})
