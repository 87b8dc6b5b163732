# Regenerates the content into SCRATCH and compares it byte for byte with COMMITTED: the same
# set of .mesh and .effect files, each with the same bytes.
# cmake -DGENERATOR=... -DEFFECTS_DESCRIPTION=... -DCOMMITTED=... -DSCRATCH=... -P CompareWithCommitted.cmake
foreach(variable GENERATOR EFFECTS_DESCRIPTION COMMITTED SCRATCH)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CompareWithCommitted.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(COMMAND "${GENERATOR}" "${EFFECTS_DESCRIPTION}" "${SCRATCH}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "krv_content failed (${result})")
endif()

file(GLOB generated RELATIVE "${SCRATCH}" "${SCRATCH}/*.mesh" "${SCRATCH}/*.effect")
file(GLOB committed RELATIVE "${COMMITTED}" "${COMMITTED}/*.mesh" "${COMMITTED}/*.effect")
list(SORT generated)
list(SORT committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "The committed content files (${committed}) are not the generated ones (${generated}).\n"
                      "Regenerate them: cmake --build build/host-tools --target regenerate-content")
endif()

set(differing "")
foreach(name IN LISTS generated)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SCRATCH}/${name}" "${COMMITTED}/${name}"
                  RESULT_VARIABLE different)
  if(different)
    list(APPEND differing "${name}")
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "These committed content files differ from what krv_content generates: ${differing}.\n"
                      "Regenerate them (cmake --build build/host-tools --target regenerate-content) and commit "
                      "them together with the change of the tool or its parameters.")
endif()
list(LENGTH generated count)
message(STATUS "All ${count} content files match the committed ones.")
