# Checks the two shaders that one effect file names with glslangValidator, as the program will
# build them: each compiles as the stage that the effect gives it (desktop GLSL, with the version
# and the extensions that the source asks for), and the two link into one program. Run by the
# build (cmake/ShaderCheck.cmake) and by the shader tests:
#
#   cmake -DVALIDATOR=glslangValidator -DEFFECT=data/x.effect -DCONTENT_ROOT=<folder holding data/>
#         -DSCRATCH=<folder for copies> [-DSTAMP=<file written on success>] -P CheckEffectShaders.cmake
#
# Fails (exit code 1) with every problem found, each naming the shader file and the effect.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/EffectShaders.cmake")

foreach(required VALIDATOR EFFECT CONTENT_ROOT SCRATCH)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "CheckEffectShaders.cmake needs -D${required}=...")
  endif()
endforeach()

# Runs the validator with three arguments (-S STAGE FILE, or -l FILE FILE); sets output_variable
# to what it printed and result_variable to its exit code. NOTE: the arguments are named, not
# taken from ARGN, which would split a path that holds a semicolon in two.
function(run_validator result_variable output_variable first second third)
  execute_process(COMMAND "${VALIDATOR}" "${first}" "${second}" "${third}"
      RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(STRIP "${output}" output)
  set(${result_variable} "${result}" PARENT_SCOPE)
  set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

# NOTE: message(FATAL_ERROR) rewraps its text and doubles its line breaks, so what is wrong is
# printed as it is first, the validator's lines unchanged.
function(fail_with problems)
  message(NOTICE "${problems}")
  message(FATAL_ERROR "The shaders of ${EFFECT} do not pass the check (see above).")
endfunction()

krv_read_effect_shader_paths("${EFFECT}" fragment_path vertex_path problem)
if(problem)
  fail_with("${EFFECT}: ${problem} (krvmesh inspect says where)")
endif()

get_filename_component(effect_name "${EFFECT}" NAME_WE)
file(MAKE_DIRECTORY "${SCRATCH}")
set(problems "")
set(linkable TRUE)
foreach(stage frag vert)
  if(stage STREQUAL "frag")
    set(path "${fragment_path}")
    set(role "fragment")
  else()
    set(path "${vertex_path}")
    set(role "vertex")
  endif()
  krv_resolve_shader_path("${path}" "${CONTENT_ROOT}" file)
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
    string(APPEND problems "${path}, the ${role} shader of ${EFFECT}, does not exist (looked for ${file})\n")
    set(linkable FALSE)
    continue()
  endif()
  # -S: the stage comes from the effect, not from the file's name.
  run_validator(result output -S ${stage} "${file}")
  if(NOT result EQUAL 0)
    string(APPEND problems "${path}, the ${role} shader of ${EFFECT}, does not compile:\n${output}\n")
    set(linkable FALSE)
  endif()
  # The linker takes each file's stage from its extension, so it links copies named by stage.
  set(${stage}_copy "${SCRATCH}/${effect_name}.${stage}")
  configure_file("${file}" "${${stage}_copy}" COPYONLY)
endforeach()

if(linkable)
  run_validator(result output -l "${frag_copy}" "${vert_copy}")
  if(NOT result EQUAL 0)
    string(APPEND problems "The shaders of ${EFFECT} (${fragment_path} and ${vertex_path}) do not link:\n${output}\n")
  endif()
endif()

if(problems)
  fail_with("${problems}")
endif()
if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
