# One place for the warning set, so every target is held to the same standard.
function(orsolan_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                         -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast)
  if(ORSOLAN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
