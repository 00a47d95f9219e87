# Cross build for 64-bit ARM Linux with Debian's cross compilers (g++-aarch64-linux-gnu); the
# programs and tests run on the build machine through qemu-aarch64-static (qemu-user-static).
#   cmake -S . -B build/aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The target's libraries and headers come from the cross toolchain's root; programs from the
# build machine. Packages may also come from the build machine, for the header-only JSON library,
# which is the same for every architecture.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian's multiarch packages (libhwloc-dev:arm64) put the target's libraries and pkg-config files
# under /usr/lib/aarch64-linux-gnu; pkg-config looks only there and in the shared folder.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Tests and try_run go through the emulator, with the cross toolchain's dynamic loader and
# libraries.
find_program(TB_QEMU_AARCH64 qemu-aarch64-static)
if(TB_QEMU_AARCH64)
    # The emulated programs must take the loader and the C library from one build of glibc.
    # hwloc's arm64 package brings Debian's multiarch libc6:arm64, whose libraries the loader
    # finds first; with the cross compiler's loader (-L /usr/aarch64-linux-gnu) beside that C
    # library, a thread's start hangs. So the multiarch loader when it is there.
    if(EXISTS /lib/ld-linux-aarch64.so.1)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${TB_QEMU_AARCH64})
    else()
        set(CMAKE_CROSSCOMPILING_EMULATOR ${TB_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
    endif()
endif()
