# The installed program reads its installed data: installs the build into a
# fresh prefix, checks that the data folder there holds every file of the
# checkout's, and runs the installed program with a private home: it names
# the installed folder as its data and exports a template shipped there.
# The build tree's program still names the checkout's data folder.
#
# Run as: cmake -DBUILD_DIR=... -DDATA_DIR=... -DWORK=... -DFONTCONFIG=... -P InstalledProgram.cmake

foreach(v BUILD_DIR DATA_DIR WORK FONTCONFIG)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed (${rc}):\n${out}\n${err}")
endif()

# Every data file is installed.
set(installed "${prefix}/share/tavolin")
file(GLOB_RECURSE want RELATIVE "${DATA_DIR}" LIST_DIRECTORIES false "${DATA_DIR}/*")
file(GLOB_RECURSE have RELATIVE "${installed}" LIST_DIRECTORIES false "${installed}/*")
list(SORT want)
list(SORT have)
if(NOT want STREQUAL have)
  message(FATAL_ERROR "the installed data differs from the checkout's:\nwant ${want}\nhave ${have}")
endif()
list(LENGTH want count)
if(count LESS 10)
  message(FATAL_ERROR "too few data files: ${count}")
endif()

# A private home and working folder for each run, nothing of the caller's.
set(env
  --unset=TAVOLIN_APPDIR
  "HOME=${WORK}/home" "XDG_CONFIG_HOME=${WORK}/home/.config" "XDG_DATA_HOME=${WORK}/home/.local/share"
  "XDG_CACHE_HOME=${WORK}/home/.cache" "XDG_RUNTIME_DIR=${WORK}/runtime" "TMPDIR=${WORK}/tmp"
  "QT_QPA_PLATFORM=offscreen" "QTWEBENGINE_DISABLE_SANDBOX=1" "FONTCONFIG_FILE=${FONTCONFIG}")
file(MAKE_DIRECTORY "${WORK}/home" "${WORK}/tmp" "${WORK}/runtime")
file(CHMOD "${WORK}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(run_program out_var program)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${env} "${program}" ${ARGN}
                  WORKING_DIRECTORY "${WORK}" TIMEOUT 240
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} ${ARGN} failed (${rc}):\n${out}\n${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# The installed program names the installed data, not the checkout's.
set(program "${prefix}/bin/tavolin")
run_program(folder "${program}" --data-folder)
if(NOT folder STREQUAL "${installed}/")
  message(FATAL_ERROR "the installed program reads its data from '${folder}', not '${installed}/'")
endif()

# It opens a template it installed and exports it, with the page style the
# installed data holds: a mark added to the installed copy only shows that
# the export read that copy and not the checkout's.
set(mark "/* the installed copy */")
file(APPEND "${installed}/Component/default.css" "${mark}\n")
set(template "${installed}/Templates/Personal/Homepage/Homepage.wss")
if(NOT EXISTS "${template}")
  message(FATAL_ERROR "no template at ${template}")
endif()
run_program(ignored "${program}" --export "${template}" "${WORK}/export")
if(NOT EXISTS "${WORK}/export/index.html")
  message(FATAL_ERROR "the export wrote no index.html")
endif()
file(READ "${WORK}/export/index.html" page)
string(FIND "${page}" "${mark}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the exported page does not carry the installed page style")
endif()
file(GLOB_RECURSE written "${WORK}/export/*")
foreach(f IN LISTS written)
  if(f MATCHES "\\.(html|css|js)$")
    file(READ "${f}" text)
    string(FIND "${text}" "${DATA_DIR}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${f} names the checkout's data folder")
    endif()
  endif()
endforeach()

# Run from the build tree, the program still reads the checkout's data.
run_program(folder "${BUILD_DIR}/src/tavolin" --data-folder)
get_filename_component(data "${DATA_DIR}" REALPATH)
get_filename_component(named "${folder}" REALPATH)
if(NOT named STREQUAL data)
  message(FATAL_ERROR "the build tree's program reads its data from '${folder}', not '${DATA_DIR}'")
endif()

file(REMOVE_RECURSE "${WORK}")
