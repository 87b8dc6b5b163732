# The program carries its own application manifest in its resource script (resource id 1). Each
# toolchain has a default manifest of its own with the same id; this keeps it out.

# Makes the empty object that krv_keep_toolchain_manifest_out puts in place of the MinGW default.
function(krv_make_empty_default_manifest directory)
  file(WRITE "${directory}/empty.c" "typedef int krv_no_default_manifest;\n")
  execute_process(
    COMMAND "${CMAKE_C_COMPILER}" -c "${directory}/empty.c" -o "${directory}/default-manifest.o"
    RESULT_VARIABLE result
    ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Could not compile the empty default-manifest.o: ${error}")
  endif()
endfunction()

function(krv_keep_toolchain_manifest_out target)
  if(MSVC)
    # The linker would otherwise generate a manifest and embed it under the same id: the
    # resource compiler then fails on the duplicate.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  elseif(MINGW AND CMAKE_C_COMPILER_ID STREQUAL "GNU")
    # NOTE: GCC for MinGW-w64 links default-manifest.o into every program when the toolchain
    # has one (MSYS2 and Cygwin ship it; Debian does not). Its manifest also has id 1, and ld,
    # depending on its version, drops one of the two, warns "multiple non-default manifests"
    # or fails. GCC looks for the file under the -B prefixes first, so an empty object of that
    # name takes its place.
    set(directory "${CMAKE_BINARY_DIR}/no-default-manifest")
    if(NOT EXISTS "${directory}/default-manifest.o")
      krv_make_empty_default_manifest("${directory}")
    endif()
    target_link_options(${target} PRIVATE "-B${directory}/")
  endif()
endfunction()
