# Cross build for 64-bit Arm Linux on a Debian machine of another
# architecture, with Debian's cross compiler and the arm64 packages of the
# libraries (dpkg --add-architecture arm64; scripts/check-arm64.sh installs
# them):
#
#   cmake -S . -B build-arm64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
#
# Programs the build makes run under qemu-aarch64-static, by CTest and by
# every test that starts one, without anything registered with the kernel.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ORSOLAN_TARGET_TRIPLE aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${ORSOLAN_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ORSOLAN_TARGET_TRIPLE}-g++)

# Libraries and headers come from the cross compiler's own tree
# (/usr/aarch64-linux-gnu: libc, libstdc++) and from the arm64 packages,
# which Debian puts under /usr/lib/aarch64-linux-gnu; never from the host's.
# Programs (the emulator, cpack's tools) are the host's.
set(CMAKE_LIBRARY_ARCHITECTURE ${ORSOLAN_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${ORSOLAN_TARGET_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# FindOpenSSL asks pkg-config first: it must read the arm64 .pc files, or it
# hints at the host's libcrypto.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ORSOLAN_TARGET_TRIPLE}/pkgconfig:/usr/share/pkgconfig)

# The emulator loads the cross compiler's dynamic loader (-L), and that
# loader must find the libc of its own build: by default it would take the
# arm64 libc6 package's, another version, with which pthread_create hangs.
find_program(ORSOLAN_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${ORSOLAN_QEMU_AARCH64} -L /usr/${ORSOLAN_TARGET_TRIPLE}
    -E LD_LIBRARY_PATH=/usr/${ORSOLAN_TARGET_TRIPLE}/lib)

# Installed under /usr (a package build), the libraries go to Debian's
# multiarch folder, where GNUInstallDirs puts them in a native build; it
# leaves a cross build's in lib.
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$" AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib/${ORSOLAN_TARGET_TRIPLE} CACHE PATH "Object code libraries (lib)")
endif()
