# Cross build for 32-bit big-endian PowerPC Linux with Debian's cross
# toolchain (g++-powerpc-linux-gnu, libc6-dev-powerpc-cross):
#
#   cmake -S . -B build-ppc -DCMAKE_TOOLCHAIN_FILE=cmake/powerpc-linux-gnu.cmake
#
# The programs of the build run under qemu-ppc (Debian's qemu-user) with the
# target's C library: the steps of the build that run them, ctest and the
# end-to-end tests go through CMAKE_CROSSCOMPILING_EMULATOR. The PowerPC
# assembler and linker that quarvel runs are host programs either way.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)

set(QUARVEL_TARGET_ROOT /usr/powerpc-linux-gnu)
# The architecture of the Debian package (cmake/QuarvelPackage.cmake).
set(QUARVEL_DEBIAN_ARCHITECTURE powerpc)
set(CMAKE_C_COMPILER powerpc-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc-linux-gnu-g++)

# Libraries only of the target; programs only of the host; headers and
# package configurations of both (nlohmann-json is headers only and
# architecture-independent, GoogleTest is found where its cross build put it).
set(CMAKE_FIND_ROOT_PATH ${QUARVEL_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

find_program(QUARVEL_QEMU_PPC qemu-ppc)
if(NOT QUARVEL_QEMU_PPC)
  set(QUARVEL_QEMU_PPC qemu-ppc)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARVEL_QEMU_PPC} -L ${QUARVEL_TARGET_ROOT})
