# orsolan_library(NAME [INTERFACE | OBJECT] [EXCLUDE_FROM_ALL]
#                 [SOURCES file...] [PUBLIC target...] [PRIVATE target...]
#                 [DEFINITIONS definition...])
#
# One library of lib/, with the project's warnings: PUBLIC names what its
# headers need, PRIVATE what only its sources need, DEFINITIONS are private
# preprocessor definitions (a variant of a library built from the same
# sources). An INTERFACE library has headers only.
#
# Every such library compiles with one include root, ORSOLAN_LIB_INCLUDE_DIR,
# and hands it on to whatever links it. That root holds nothing but a link
# named lib to the source tree's lib/, so a file of lib/ finds "lib/..."
# headers and nothing else of the repository: one that includes cli/ or the
# vault core (orsolan.hpp) does not compile (tests/lib/layering proves it).
# cli/, the vault core, man/ and the tests keep the repository root.

set(ORSOLAN_LIB_INCLUDE_DIR ${PROJECT_BINARY_DIR}/lib-include)
file(MAKE_DIRECTORY ${ORSOLAN_LIB_INCLUDE_DIR})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/lib ${ORSOLAN_LIB_INCLUDE_DIR}/lib SYMBOLIC)

function(orsolan_library name)
  cmake_parse_arguments(L "INTERFACE;OBJECT;EXCLUDE_FROM_ALL" "" "SOURCES;PUBLIC;PRIVATE;DEFINITIONS" ${ARGN})
  if(L_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ORSOLAN_LIB_INCLUDE_DIR})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
    return()
  endif()
  set(kind)
  if(L_OBJECT)
    set(kind OBJECT)
  endif()
  set(exclude)
  if(L_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_library(${name} ${kind} ${exclude} ${L_SOURCES})
  # The archives of the project's own code, which the link test inspects.
  if(NOT L_OBJECT AND NOT L_EXCLUDE_FROM_ALL)
    set_property(GLOBAL APPEND PROPERTY ORSOLAN_ARCHIVES ${name})
  endif()
  target_include_directories(${name} PUBLIC ${ORSOLAN_LIB_INCLUDE_DIR})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  target_compile_definitions(${name} PRIVATE ${L_DEFINITIONS})
  orsolan_warnings(${name})
endfunction()
