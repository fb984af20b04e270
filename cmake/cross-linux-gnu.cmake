# What the Debian cross toolchain files share: included by them once they
# have set VOKRA_CROSS_TRIPLET (the GNU triplet, which names the compilers and
# the multiarch folders) and VOKRA_CROSS_QEMU (the user-mode emulator).
set(CMAKE_C_COMPILER ${VOKRA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VOKRA_CROSS_TRIPLET}-g++)
# Libraries and headers come from the target's multiarch folders (the
# packages of the foreign architecture) and the cross compiler's own; the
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
# compiler's libraries instead, a child the tests fork never returns.)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VOKRA_CROSS_QEMU})
