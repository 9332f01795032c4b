# utf8proc, for the Unicode general category of a character (what quoting
# treats as printable), as the imported target orsolan::utf8proc. Always its
# static archive: the program is linked statically, and a library user gets
# the same tables the tests ran against. Included by the build and by the
# installed package config, which has to recreate the target for users of
# the installed vault core.
if(NOT TARGET orsolan::utf8proc)
  find_path(ORSOLAN_UTF8PROC_INCLUDE_DIR utf8proc.h)
  find_library(ORSOLAN_UTF8PROC_LIBRARY NAMES libutf8proc.a)
  if(NOT ORSOLAN_UTF8PROC_INCLUDE_DIR OR NOT ORSOLAN_UTF8PROC_LIBRARY)
    message(FATAL_ERROR "utf8proc's header and static library are needed (Debian: apt-get install libutf8proc-dev)")
  endif()
  add_library(orsolan::utf8proc STATIC IMPORTED)
  set_target_properties(orsolan::utf8proc PROPERTIES
    IMPORTED_LOCATION "${ORSOLAN_UTF8PROC_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${ORSOLAN_UTF8PROC_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)
endif()
