# cmake -DROOT=<source tree> -P CheckLayers.cmake
# Fails, naming the file and line, on every include of a library's folder from a library that may
# not use it (see Layers.cmake): the include graph runs only downward.
cmake_minimum_required(VERSION 3.22)
if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: pass -DROOT=<source tree>")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

set(faults 0)
set(checked 0)

# check_folder(FOLDER LAYER [EXTRA...]): every file under FOLDER may include LAYER's folder, the
# folders below it and the EXTRA folders, nothing else of the tower.
function(check_folder folder layer)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    return()
  endif()
  tower_layer_below(allowed ${layer})
  list(APPEND allowed ${ARGN})
  file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp")
  list(SORT files)
  foreach(file ${files})
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${ROOT}/${file}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([A-Za-z_]+)/")
        set(target "${CMAKE_MATCH_1}")
        if(target IN_LIST TOWER_LAYERS AND NOT target STREQUAL layer AND NOT target IN_LIST allowed)
          message("${file}:${number}: ${folder}/ includes ${target}/, which is above ${layer}/ (${layer}/ may use: ${allowed})")
          math(EXPR faults "${faults} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
  set(checked ${checked} PARENT_SCOPE)
endfunction()

# The libraries; the test suite of each layer (tests/<layer>), which may reach no higher than the
# layer it tests, sim/ aside for the suites that run the whole game (TOWER_TESTS_ON_THE_GAME); and
# the test kit, which builds on the headless game.
foreach(layer ${TOWER_LAYERS})
  check_folder(${layer} ${layer})
  if(layer IN_LIST TOWER_TESTS_ON_THE_GAME)
    check_folder(tests/${layer} ${layer} sim)
  else()
    check_folder(tests/${layer} ${layer})
  endif()
endforeach()
check_folder(testkit sim)

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} upward include(s)")
endif()
message("layering: ${checked} files, every include runs downward")
