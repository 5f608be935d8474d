# Fails when an include runs against the pipeline: a file of src/ that
# includes a later stage, or a file of tools/ or platform/ that includes a
# private header of src/.  Run with -DROOT=<source tree>.
set(stages request encode layout draw output api)
set(failures "")

# The stage folder an include names ("layout/layout.h" -> layout), or "".
function(stage_of include out)
  set(${out} "" PARENT_SCOPE)
  foreach(stage IN LISTS stages)
    if(include MATCHES "^${stage}/")
      set(${out} ${stage} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
     ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp
     ${ROOT}/platform/*.h ${ROOT}/platform/*.cpp ${ROOT}/platform/*.c)
foreach(source IN LISTS sources)
  file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(own "")
  if(source MATCHES "^src/([^/]+)/")
    set(own ${CMAKE_MATCH_1})
    list(FIND stages ${own} own_rank)
  endif()
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" include "${line}")
    stage_of("${include}" target)
    if(target STREQUAL "")
      continue()
    endif()
    if(own STREQUAL "")
      list(APPEND failures "${source} includes the private header ${include}")
    else()
      list(FIND stages ${target} target_rank)
      if(target_rank GREATER own_rank)
        list(APPEND failures "${source} (${own}) includes the later stage ${include}")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes against the one-way rule:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files: every include runs one way")
