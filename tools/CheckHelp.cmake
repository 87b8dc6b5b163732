# The host tools' command lines behave alike: -h and --help print the usage on stdout and end
# with exit code 0; a call without arguments is a usage error, with a hint to --help on stderr
# and exit code 2.
#   cmake -DTOOLS="path/krv_content;path/krv_preview;path/krvmesh" -P CheckHelp.cmake
set(failures "")
foreach(tool IN LISTS TOOLS)
  get_filename_component(name "${tool}" NAME)
  foreach(option -h --help)
    execute_process(COMMAND "${tool}" ${option} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(FIND "${out}" "Usage: ${name} " at)
    if(NOT code EQUAL 0 OR NOT at EQUAL 0 OR NOT err STREQUAL "")
      string(APPEND failures "${name} ${option}: exit code ${code}, stdout '${out}', stderr '${err}'\n")
    endif()
  endforeach()
  execute_process(COMMAND "${tool}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "Try '${name} --help'." at)
  if(NOT code EQUAL 2 OR at EQUAL -1 OR NOT out STREQUAL "")
    string(APPEND failures "${name} without arguments: exit code ${code}, stdout '${out}', stderr '${err}'\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
