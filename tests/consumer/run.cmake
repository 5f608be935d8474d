# Installs the build tree into a scratch prefix and uses it as a new user
# would, every program started with an empty environment (env -i, so no
# LD_LIBRARY_PATH): the codabar tool, a C consumer built through
# find_package, the same consumer built through pkg-config and, when the
# build has it, the Python module.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
find_program(ENV_PROGRAM env REQUIRED)
macro(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endmacro()
macro(run_clean)
  run(${ENV_PROGRAM} -i ${ARGN})
endmacro()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

# Every installed binary finds its libraries through $ORIGIN alone: a
# runpath into the build tree would also run here, but nowhere else.
find_program(READELF readelf)
if(READELF)
  file(GLOB_RECURSE binaries ${prefix}/bin/* ${prefix}/lib*/*.so.*)
  foreach(binary IN LISTS binaries)
    if(IS_SYMLINK ${binary})
      continue()
    endif()
    execute_process(COMMAND ${READELF} -d ${binary} OUTPUT_VARIABLE dynamic)
    if(NOT dynamic MATCHES "\\(RUNPATH\\)[^[]*\\[([^]]*)\\]")
      message(FATAL_ERROR "${binary} has no runpath")
    endif()
    string(REPLACE ":" ";" entries "${CMAKE_MATCH_1}")
    foreach(entry IN LISTS entries)
      if(NOT entry MATCHES "^\\$ORIGIN(/|$)")
        message(FATAL_ERROR "${binary} has the runpath entry '${entry}'")
      endif()
    endforeach()
  endforeach()
endif()

# The tool, from the installed tree.
file(GLOB tool ${prefix}/bin/codabar)
if(tool)
  run_clean(${tool} -o ${WORK_DIR}/tool.wmf A1234B)
  file(READ ${WORK_DIR}/tool.wmf head LIMIT 4 HEX)
  if(NOT head STREQUAL "d7cdc69a")
    message(FATAL_ERROR "the installed tool wrote no placeable metafile (${head})")
  endif()
endif()

# The man page and the completion, where man and bash look for them.
if(tool)
  foreach(file share/man/man1/codabar.1* share/bash-completion/completions/codabar)
    file(GLOB found ${prefix}/${file})
    if(NOT found)
      message(FATAL_ERROR "the install has no ${file}")
    endif()
  endforeach()
endif()

# find_package(ZEPCBR32) and ZEPCBR32::zepcbr32 alone.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_C_FLAGS=-DZEP_CONSUMER_EXPECTED_CODE=${EXPECTED_CODE})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run_clean(${WORK_DIR}/build/consumer)

# pkg-config --libs zepcbr32 alone.
find_program(PKG_CONFIG pkg-config)
find_program(CC NAMES cc gcc)
if(PKG_CONFIG AND CC)
  file(GLOB_RECURSE pcfile ${prefix}/*/zepcbr32.pc)
  get_filename_component(pcdir "${pcfile}" DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} ${pcdir})
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs zepcbr32 OUTPUT_VARIABLE flags
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know zepcbr32")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # The consumer finds the libraries through its own runpath, as a program
  # installed beside them would.
  file(GLOB_RECURSE lib ${prefix}/*/libzepcbr32.so)
  get_filename_component(libdir "${lib}" DIRECTORY)
  run(${CC} ${SOURCE_DIR}/consumer.c -DZEP_CONSUMER_EXPECTED_CODE=${EXPECTED_CODE} ${flags}
      -Wl,-rpath,${libdir} -o ${WORK_DIR}/consumer-pc)
  run_clean(${WORK_DIR}/consumer-pc)
endif()

# import zepcbr32 from the installed tree.
if(PYTHON AND PYTHON_DIR)
  run_clean(PYTHONPATH=${prefix}/${PYTHON_DIR} PYTHONDONTWRITEBYTECODE=1 ${PYTHON} -c
            "import zepcbr32, sys; sys.exit(zepcbr32.codabar('A1234B')[:4] != bytes.fromhex('d7cdc69a') or zepcbr32.codabar('A1234B', format='png')[1:4] != b'PNG')")
endif()
