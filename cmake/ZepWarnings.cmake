# Warnings every target of the project is built with.  With ZEP_WERROR a
# warning fails the build (scripts/test.sh, and so CI, builds that way).
option(ZEP_WERROR "Treat compiler warnings as errors" OFF)

function(zep_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${ZEP_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra
      $<$<COMPILE_LANGUAGE:CXX>:-Wshadow -Wconversion -Wold-style-cast>
      $<$<BOOL:${ZEP_WERROR}>:-Werror>)
  endif()
endfunction()
