# The build checks the shaders that the shipped effects name, so that a shader that does not
# compile or link fails the build instead of the program's start-up. For each data/*.effect, the
# two paths are read out of the file and the sources checked with glslangValidator (Debian:
# glslang-tools) by cmake/CheckEffectShaders.cmake; the program's target depends on the result.
# Without glslangValidator the build says so and goes on unchecked.
include("${CMAKE_CURRENT_LIST_DIR}/EffectShaders.cmake")

find_program(KRV_GLSLANG_VALIDATOR glslangValidator DOC "glslangValidator, to check the shaders at build time")

set(KRV_CONTENT_ROOT "${PROJECT_SOURCE_DIR}")
file(GLOB KRV_SHIPPED_EFFECTS CONFIGURE_DEPENDS "${KRV_CONTENT_ROOT}/data/*.effect")

if(NOT KRV_GLSLANG_VALIDATOR)
  set(note "glslangValidator was not found: the shaders of data/*.effect are not checked (install glslang-tools)")
  message(STATUS "${note}")
  add_custom_target(krv_shader_check COMMAND "${CMAKE_COMMAND}" -E echo "Note: ${note}" VERBATIM)
else()
  set(stamps "")
  foreach(effect IN LISTS KRV_SHIPPED_EFFECTS)
    get_filename_component(effect_file_name "${effect}" NAME)
    get_filename_component(effect_name "${effect}" NAME_WE)
    # The shader files are dependencies of the check, so the paths are read here as well; a
    # changed effect configures again and picks up the paths it now names.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${effect}")
    krv_read_effect_shader_paths("${effect}" fragment_path vertex_path problem)
    set(shader_files "")
    foreach(path IN ITEMS "${fragment_path}" "${vertex_path}")
      krv_resolve_shader_path("${path}" "${KRV_CONTENT_ROOT}" file)
      # A missing file is the check's to report; as a dependency it would stop the build tool
      # with a message that says less. NOTE: CMake splits a dependency at a semicolon, so a
      # source whose path holds one is checked but not tracked: a change to it alone does not
      # check it again.
      if(NOT problem AND EXISTS "${file}" AND NOT "${file}" MATCHES ";")
        list(APPEND shader_files "${file}")
      endif()
    endforeach()

    set(stamp "${PROJECT_BINARY_DIR}/shader-check/${effect_name}.checked")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}"
            "-DVALIDATOR=${KRV_GLSLANG_VALIDATOR}"
            "-DEFFECT=${effect}"
            "-DCONTENT_ROOT=${KRV_CONTENT_ROOT}"
            "-DSCRATCH=${PROJECT_BINARY_DIR}/shader-check/${effect_name}"
            "-DSTAMP=${stamp}"
            -P "${CMAKE_CURRENT_LIST_DIR}/CheckEffectShaders.cmake"
        DEPENDS "${effect}" ${shader_files}
            "${CMAKE_CURRENT_LIST_DIR}/CheckEffectShaders.cmake" "${CMAKE_CURRENT_LIST_DIR}/EffectShaders.cmake"
        COMMENT "Checking the shaders of data/${effect_file_name}"
        VERBATIM)
    list(APPEND stamps "${stamp}")
  endforeach()
  add_custom_target(krv_shader_check ALL DEPENDS ${stamps})
endif()

add_dependencies(krv1784 krv_shader_check)
