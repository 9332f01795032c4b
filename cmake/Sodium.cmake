# libsodium, for its scrypt (lib/keystore): at EIP-2335's parameters it takes
# two thirds of the time OpenSSL's takes (bench/README.md, "Keystores"). As
# the imported target orsolan::sodium, always its static archive, as for
# utf8proc: the program is linked statically, and the package build then
# needs no library of its own at run time.
if(NOT TARGET orsolan::sodium)
  find_path(ORSOLAN_SODIUM_INCLUDE_DIR sodium.h)
  find_library(ORSOLAN_SODIUM_LIBRARY NAMES libsodium.a)
  if(NOT ORSOLAN_SODIUM_INCLUDE_DIR OR NOT ORSOLAN_SODIUM_LIBRARY)
    message(FATAL_ERROR "libsodium's header and static library are needed (Debian: apt-get install libsodium-dev)")
  endif()
  add_library(orsolan::sodium STATIC IMPORTED)
  set_target_properties(orsolan::sodium PROPERTIES
    IMPORTED_LOCATION "${ORSOLAN_SODIUM_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${ORSOLAN_SODIUM_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
endif()
