# What `cmake --install` puts where, and the two Debian packages made of it.
# Component cli, the package orsolan-cli: the program, its manual page and
# shell completions (installed by man/ and completion/). Component dev, the
# package liborsolan-dev: the vault core as static libraries with their
# public headers, a CMake package (find_package(orsolan), then link
# orsolan::orsolan) and a pkg-config file (orsolan.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS orsolan-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)

# Stripped installs (cpack, cmake --install --strip) drop what Debian's
# dh_strip drops: CMake's own strip leaves the compiler's .comment and .note
# sections in the program and does not touch static libraries at all.
# The toolchain's strip (CMAKE_STRIP), which knows the target's objects.
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "no strip program found for the toolchain (CMAKE_STRIP)")
endif()
function(orsolan_strip_installed component kind)
  set(flags --remove-section=.comment --remove-section=.note)
  if(kind STREQUAL "ARCHIVE")
    list(APPEND flags --strip-debug --enable-deterministic-archives)
  endif()
  list(JOIN flags " " flags)
  foreach(file IN LISTS ARGN)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" ${flags} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
  endforeach()
endfunction()
orsolan_strip_installed(cli PROGRAM ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:orsolan-cli>)

# ---- The vault core as a library --------------------------------------------

# Every target of this project that linking orsolan pulls in, found by
# following the link libraries (private ones included: static archives need
# them all), so that a new internal library of the core is installed and
# exported without being named here. The walk is depth first and puts each
# target before the ones it links, the order a linker reads archives in.
# Imported targets are collected apart: the package config must find each of
# them.
function(orsolan_link_walk target)
  if(target IN_LIST walked)
    return()
  endif()
  list(APPEND walked ${target})
  get_target_property(type ${target} TYPE)
  set(links "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
  foreach(link IN LISTS links interface_links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(NOT TARGET ${link})
      continue()
    endif()
    get_target_property(is_imported ${link} IMPORTED)
    if(is_imported)
      list(APPEND imported ${link})
    else()
      orsolan_link_walk(${link})
    endif()
  endforeach()
  set(walked ${walked} PARENT_SCOPE)
  set(imported ${imported} PARENT_SCOPE)
  set(link_order ${target} ${link_order} PARENT_SCOPE)
endfunction()

function(orsolan_link_closure root out_targets out_imported)
  set(walked "")
  set(imported "")
  set(link_order "")
  orsolan_link_walk(${root})
  list(REMOVE_DUPLICATES imported)
  set(${out_targets} ${link_order} PARENT_SCOPE)
  set(${out_imported} ${imported} PARENT_SCOPE)
endfunction()

orsolan_link_closure(orsolan ORSOLAN_EXPORTED_TARGETS orsolan_imported)
list(REMOVE_ITEM orsolan_imported OpenSSL::Crypto orsolan::utf8proc)
if(orsolan_imported)
  message(FATAL_ERROR "the vault core links ${orsolan_imported}: cmake/orsolanConfig.cmake.in "
                      "must find it for users of the installed library, as it finds OpenSSL::Crypto")
endif()

# The libraries name the repository root as their include directory, which
# only holds in the build tree; installed, the headers are under
# include/orsolan (added by INCLUDES DESTINATION below).
foreach(target IN LISTS ORSOLAN_EXPORTED_TARGETS)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(dirs)
    list(TRANSFORM dirs REPLACE "^(.+)$" "$<BUILD_INTERFACE:\\1>")
    set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${dirs})
  endif()
endforeach()
# The public header uses std::expected.
set_property(TARGET orsolan APPEND PROPERTY INTERFACE_COMPILE_FEATURES cxx_std_23)

set(ORSOLAN_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/orsolan)
install(TARGETS ${ORSOLAN_EXPORTED_TARGETS} EXPORT orsolanTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${ORSOLAN_INSTALL_INCLUDEDIR})

# The archives, in link order; header-only targets have none.
set(ORSOLAN_ARCHIVES "")
foreach(target IN LISTS ORSOLAN_EXPORTED_TARGETS)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    list(APPEND ORSOLAN_ARCHIVES ${target})
  endif()
endforeach()
foreach(archive IN LISTS ORSOLAN_ARCHIVES)
  orsolan_strip_installed(dev ARCHIVE ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${archive}>)
endforeach()

# The public header and every project header it includes, followed from
# #include "..." lines, at the same paths relative to one another.
set(headers orsolan.hpp)
set(installed_headers "")
while(headers)
  list(POP_FRONT headers header)
  if(header IN_LIST installed_headers)
    continue()
  endif()
  list(APPEND installed_headers ${header})
  get_filename_component(header_dir ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${ORSOLAN_INSTALL_INCLUDEDIR}/${header_dir}
          COMPONENT dev)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^#include \"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*$" "\\1" included "${line}")
    list(APPEND headers ${included})
  endforeach()
endwhile()

set(ORSOLAN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/orsolan)
install(EXPORT orsolanTargets NAMESPACE orsolan:: DESTINATION ${ORSOLAN_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/orsolanConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/orsolanConfig.cmake
                              INSTALL_DESTINATION ${ORSOLAN_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/orsolanConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/orsolanConfig.cmake ${PROJECT_BINARY_DIR}/orsolanConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/Utf8proc.cmake
        DESTINATION ${ORSOLAN_INSTALL_CMAKEDIR} COMPONENT dev)

# The pkg-config file, for builds without CMake. Its paths are relative to
# where it lies, as the CMake package's are, so that any prefix works. There
# is no shared library: --libs names every archive, utf8proc's (as the CMake
# package links it) and libcrypto.
set(ORSOLAN_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH ORSOLAN_PC_PREFIX /prefix/${ORSOLAN_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" ORSOLAN_PC_PREFIX "${ORSOLAN_PC_PREFIX}")
set(ORSOLAN_PC_LIBS "")
foreach(archive IN LISTS ORSOLAN_ARCHIVES)
  string(APPEND ORSOLAN_PC_LIBS " -l$<TARGET_LINKER_FILE_BASE_NAME:${archive}>")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/orsolan.pc.in ${PROJECT_BINARY_DIR}/orsolan.pc.in @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/orsolan.pc INPUT ${PROJECT_BINARY_DIR}/orsolan.pc.in)
install(FILES ${PROJECT_BINARY_DIR}/orsolan.pc DESTINATION ${ORSOLAN_INSTALL_PKGCONFIGDIR} COMPONENT dev)

# ---- The Debian packages (cpack -G DEB) -------------------------------------

set(ORSOLAN_PACKAGE_MAINTAINER "orsolan-cli maintainers <maintainers@orsolan-cli.invalid>"
    CACHE STRING "The Maintainer field of the Debian packages, \"Name <address>\"")

# A package goes under /usr, and its program links the system's OpenSSL, so
# that Debian's security updates of libssl3 reach it: a static program keeps
# the libcrypto it was built with. A build configured otherwise cannot be
# packaged, and cpack says how to configure one.
set(ORSOLAN_UNPACKAGEABLE "")
if(ORSOLAN_STATIC)
  list(APPEND ORSOLAN_UNPACKAGEABLE "it links the program statically (ORSOLAN_STATIC)")
endif()
if(ORSOLAN_SANITIZE)
  list(APPEND ORSOLAN_UNPACKAGEABLE "it is built with the sanitizers (ORSOLAN_SANITIZE)")
endif()
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  list(APPEND ORSOLAN_UNPACKAGEABLE "it installs under ${CMAKE_INSTALL_PREFIX}, not /usr")
endif()
list(JOIN ORSOLAN_UNPACKAGEABLE "; " ORSOLAN_UNPACKAGEABLE)

# The documents every package carries: the machine-readable copyright file
# and the changelog, compressed as Debian ships it.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${ORSOLAN_GZIP} -9n --force --keep ${PROJECT_BINARY_DIR}/packaging/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(orsolan_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orsolan-cli)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORSOLAN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE orsolan-cli)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME orsolan-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLI_PACKAGE_SHLIBDEPS ON)
string(JOIN "\n" CPACK_DEBIAN_CLI_DESCRIPTION
  "wallet seeds and validator account keys (BLS12-381, EIP-2333)"
  "orsolan-cli makes 32-byte wallet seeds, shows them as hex or as their"
  "BIP-39 English mnemonic, and derives an account's BLS12-381 secret key"
  "from a seed and an index along m/12381/3600/0/0/index (EIP-2333)."
  ""
  "This package holds the program, its manual page and its completion for"
  "bash, zsh and fish.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME liborsolan-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# Linking the library needs OpenSSL's libcrypto and utf8proc's archive.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libssl-dev (>= 3), libutf8proc-dev")
string(JOIN "\n" CPACK_DEBIAN_DEV_DESCRIPTION
  "vault core of orsolan-cli: wallet seeds and validator account keys"
  "The vault core of orsolan-cli as a static C++23 library: it makes 32-byte"
  "wallet seeds, turns them into BIP-39 English mnemonics, and derives an"
  "account's BLS12-381 secret key from a seed and an index along"
  "m/12381/3600/0/0/index (EIP-2333)."
  ""
  "This package holds the headers, the static libraries, a CMake package"
  "(find_package(orsolan), then link orsolan::orsolan) and a pkg-config"
  "file (orsolan).")

foreach(component cli dev)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# cpack dates every member of the packages from SOURCE_DATE_EPOCH; when
# that is not set, it is set here to the release date, so a package never
# carries the time it happened to be made.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
set(orsolan_cpack_config "")
if(ORSOLAN_UNPACKAGEABLE)
  string(APPEND orsolan_cpack_config
    "message(FATAL_ERROR \"this build cannot be packaged: ${ORSOLAN_UNPACKAGEABLE}. Configure a build for the \"\n"
    "  \"packages with: cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \"\n"
    "  \"-DORSOLAN_STATIC=OFF -DORSOLAN_BUILD_TESTS=OFF\")\n")
endif()
string(APPEND orsolan_cpack_config
  "if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")\n"
  "  set(ENV{SOURCE_DATE_EPOCH} ${ORSOLAN_RELEASE_EPOCH})\n"
  "endif()\n")
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "${orsolan_cpack_config}")
include(CPack)
