# Reads the shader paths out of an effect file, for the build's shader check. The file holds the
# fragment shader's path and a NUL byte, the vertex shader's path and a NUL byte, then the
# render-state byte, then anything (ignored): the program's own reading is ParseEffectFile in
# src/graphics/EffectFile.cpp, and krvmesh inspect says exactly what is wrong with a file that
# this refuses.
#
# NOTE: the build reads the two paths itself, not through the formats' reader
# (formats/EffectData.cpp) or a host tool: it needs them while it configures, as the check's
# dependencies, before anything is built, and the program's build configures where no host tool
# is built (the MSVC preset on Windows; the tools need POSIX). So this follows ParseEffectFile
# rule for rule, and tests/shaders holds it to those rules. The paths are kept in variables
# of their own, never in a list: a path may hold a semicolon, which a CMake list splits at.

# The text of hexadecimal byte pairs, as file(READ ... HEX) gives them.
function(_krv_text_from_hex hex text_variable)
  set(text "")
  string(LENGTH "${hex}" length)
  set(at 0)
  while(at LESS length)
    string(SUBSTRING "${hex}" ${at} 2 pair)
    math(EXPR code "0x${pair}")
    string(ASCII ${code} character)
    string(APPEND text "${character}")
    math(EXPR at "${at} + 2")
  endwhile()
  set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()

# Sets fragment_variable and vertex_variable to the two paths that effect_file names, and
# problem_variable to "" when the file holds both and the render-state byte, or to what is
# missing.
function(krv_read_effect_shader_paths effect_file fragment_variable vertex_variable problem_variable)
  set(fragment "")
  set(vertex "")
  set(problem "")
  if(NOT EXISTS "${effect_file}" OR IS_DIRECTORY "${effect_file}")
    set(problem "the effect file does not exist")
  else()
    file(READ "${effect_file}" hex HEX)
    string(LENGTH "${hex}" length)
    set(paths_read 0)
    set(path_start 0)
    set(at 0)
    while(at LESS length AND paths_read LESS 2)
      string(SUBSTRING "${hex}" ${at} 2 byte)
      if(byte STREQUAL "00")
        math(EXPR path_length "${at} - ${path_start}")
        string(SUBSTRING "${hex}" ${path_start} ${path_length} path_hex)
        if(paths_read EQUAL 0)
          _krv_text_from_hex("${path_hex}" fragment)
        else()
          _krv_text_from_hex("${path_hex}" vertex)
        endif()
        math(EXPR paths_read "${paths_read} + 1")
        math(EXPR path_start "${at} + 2")
      endif()
      math(EXPR at "${at} + 2")
    endwhile()
    if(paths_read LESS 2)
      set(problem "the effect file does not hold two NUL-terminated shader paths")
    elseif(at GREATER_EQUAL length)
      set(problem "the effect file ends without its render-state byte")
    endif()
    if(problem)
      set(fragment "")
      set(vertex "")
    endif()
  endif()
  set(${fragment_variable} "${fragment}" PARENT_SCOPE)
  set(${vertex_variable} "${vertex}" PARENT_SCOPE)
  set(${problem_variable} "${problem}" PARENT_SCOPE)
endfunction()

# A shader path as the program resolves it: relative paths against its working directory, the
# folder that holds data/.
function(krv_resolve_shader_path path content_root resolved_variable)
  if(IS_ABSOLUTE "${path}")
    set(${resolved_variable} "${path}" PARENT_SCOPE)
  else()
    set(${resolved_variable} "${content_root}/${path}" PARENT_SCOPE)
  endif()
endfunction()
