# Hardening of the project's own code, for every target of the build:
#   - stack canaries in every function with a local array or a local whose
#     address is taken (-fstack-protector-strong);
#   - control-flow protection where the target has it: Intel CET's indirect
#     branch tracking and shadow stack marks on x86 (-fcf-protection), branch
#     target identification and return address signing on Arm
#     (-mbranch-protection=standard);
#   - checked forms of the C library's buffer functions (_FORTIFY_SOURCE=2,
#     the __*_chk functions), which need optimisation to see object sizes: a
#     Debug build has none, and neither has a sanitized build, whose
#     interceptors check the same accesses and would lose sight of calls the
#     checked forms replace. Level 2, Debian's own: level 3 takes a block's
#     size from the malloc call that made it, and so stops code that fills
#     the whole of malloc_usable_size(), as the tests' allocation hooks do.
#     -U first, so flags that define the macro already (dpkg-buildflags'
#     CPPFLAGS, a compiler that predefines it) give no redefinition warning.
# ORSOLAN_FORTIFY tells the link test (tests/link) whether to expect them.
include(CheckCXXCompilerFlag)

# ORSOLAN_DEBIAN_BUILDFLAGS: Debian's own flags for a package build, as
# dpkg-buildflags gives them with every hardening feature on, for the
# architecture the build is for (a cross build gets that architecture's set).
# They go where a Debian build's CXXFLAGS and LDFLAGS go, before the build
# type's flags and the project's, which keep them or strengthen them. Two are
# left out: -g, as cpack strips the program and no debug package is made, and
# the map of the directory dpkg-buildflags runs in, which
# cmake/Reproducible.cmake's maps of the tree and the build replace.
option(ORSOLAN_DEBIAN_BUILDFLAGS "Add Debian's hardening build flags (dpkg-buildflags) for a package build" OFF)
if(ORSOLAN_DEBIAN_BUILDFLAGS)
  find_program(ORSOLAN_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT ORSOLAN_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "ORSOLAN_DEBIAN_BUILDFLAGS needs dpkg-buildflags: install dpkg-dev")
  endif()
  set(host_arch)
  if(CMAKE_CROSSCOMPILING)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                    OUTPUT_VARIABLE triple OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND dpkg-architecture -t ${triple} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    set(host_arch DEB_HOST_ARCH=${arch})
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${host_arch}
                            ${ORSOLAN_DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(ORSOLAN_DEBIAN_${kind} ${flags})
  endforeach()
  set(compile ${ORSOLAN_DEBIAN_CPPFLAGS} ${ORSOLAN_DEBIAN_CXXFLAGS})
  list(FILTER compile EXCLUDE REGEX "^(-g|-ffile-prefix-map=.*)$")
  list(JOIN compile " " compile)
  list(JOIN ORSOLAN_DEBIAN_LDFLAGS " " link)
  message(STATUS "Debian build flags: ${compile}; link: ${link}")
  string(APPEND CMAKE_CXX_FLAGS " ${compile}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${link}")
endif()

add_compile_options(-fstack-protector-strong)
check_cxx_compiler_flag(-fcf-protection ORSOLAN_HAVE_CF_PROTECTION)
if(ORSOLAN_HAVE_CF_PROTECTION)
  add_compile_options(-fcf-protection)
endif()
check_cxx_compiler_flag(-mbranch-protection=standard ORSOLAN_HAVE_BRANCH_PROTECTION)
if(ORSOLAN_HAVE_BRANCH_PROTECTION)
  add_compile_options(-mbranch-protection=standard)
endif()

set(ORSOLAN_FORTIFY OFF)
if(NOT ORSOLAN_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(ORSOLAN_FORTIFY ON)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
endif()
