# What `cmake --install` puts where, and the Debian package made of it:
# the program, its manual page and shell completions (installed by man/ and
# completion/), and the vault core as a static library with its public
# headers and a CMake package, so that another program can
# find_package(orsolan) and link orsolan::orsolan.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS orsolan-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# ---- The vault core as a library --------------------------------------------

# Every target of this project that linking orsolan pulls in, found by
# following the link libraries (private ones included: static archives need
# them all), so that a new internal library of the core is installed and
# exported without being named here. Imported targets are collected apart:
# the package config must find each of them.
function(orsolan_link_closure root out_targets out_imported)
  set(seen "")
  set(imported "")
  set(queue ${root})
  while(queue)
    list(POP_FRONT queue target)
    if(target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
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
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES imported)
  set(${out_targets} ${seen} PARENT_SCOPE)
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
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${ORSOLAN_INSTALL_INCLUDEDIR})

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
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${ORSOLAN_INSTALL_INCLUDEDIR}/${header_dir})
  file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^#include \"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*$" "\\1" included "${line}")
    list(APPEND headers ${included})
  endforeach()
endwhile()

set(ORSOLAN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/orsolan)
install(EXPORT orsolanTargets NAMESPACE orsolan:: DESTINATION ${ORSOLAN_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/orsolanConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/orsolanConfig.cmake
                              INSTALL_DESTINATION ${ORSOLAN_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/orsolanConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/orsolanConfig.cmake ${PROJECT_BINARY_DIR}/orsolanConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/Utf8proc.cmake
        DESTINATION ${ORSOLAN_INSTALL_CMAKEDIR})

# ---- The Debian package (cpack -G DEB) --------------------------------------

set(ORSOLAN_PACKAGE_MAINTAINER "orsolan-cli maintainers <maintainers@orsolan-cli.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orsolan-cli)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wallet seeds and validator account keys (BLS12-381, EIP-2333)")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "orsolan-cli makes 32-byte wallet seeds, shows them as hex or as their"
  "BIP-39 English mnemonic, and derives an account's BLS12-381 secret key"
  "from a seed and an index along m/12381/3600/0/0/index (EIP-2333)."
  ""
  "The package holds the program, its manual page, completion for bash, zsh"
  "and fish, and the vault core as a static C++ library with its headers and"
  "a CMake package: find_package(orsolan), then link orsolan::orsolan.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORSOLAN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Building against the library needs OpenSSL's headers and utf8proc's archive.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libssl-dev (>= 3), libutf8proc-dev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A cross build's package is for the machine its program runs on: the Debian
# architecture of the compiler's target, not that of the machine cpack runs on.
if(CMAKE_CROSSCOMPILING)
  find_program(ORSOLAN_DPKG_ARCHITECTURE dpkg-architecture)
  if(NOT ORSOLAN_DPKG_ARCHITECTURE)
    message(FATAL_ERROR "a cross build names its package's architecture with dpkg-architecture: install dpkg-dev")
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                  OUTPUT_VARIABLE target_triple OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${ORSOLAN_DPKG_ARCHITECTURE} -t ${target_triple} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()

# cpack dates every member of the package from SOURCE_DATE_EPOCH; when that
# is not set, it is set here to the release date (ORSOLAN_RELEASE_DATE, from
# man/), so a package never carries the time it happened to be made.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" date_parts "${ORSOLAN_RELEASE_DATE}")
if(NOT date_parts)
  message(FATAL_ERROR "ORSOLAN_RELEASE_DATE is not YYYY-MM-DD: \"${ORSOLAN_RELEASE_DATE}\"")
endif()
# Days since 1970-01-01 of a proleptic Gregorian date (years from 1970 on),
# counting from March so that the leap day ends a year.
math(EXPR year "${CMAKE_MATCH_1}")
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
if(month LESS_EQUAL 2)
  math(EXPR year "${year} - 1")
  math(EXPR month "${month} + 9")
else()
  math(EXPR month "${month} - 3")
endif()
math(EXPR era "${year} / 400")
math(EXPR year_of_era "${year} - ${era} * 400")
math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR ORSOLAN_RELEASE_EPOCH "(${era} * 146097 + ${day_of_era} - 719468) * 86400")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")\n"
     "  set(ENV{SOURCE_DATE_EPOCH} ${ORSOLAN_RELEASE_EPOCH})\n"
     "endif()\n")
include(CPack)
