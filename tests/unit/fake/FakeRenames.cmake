# The seam's renames, `#define <name> Fake<name>` for each row of the list of faked calls
# (FakeFunctionList.h). A macro cannot define another, so they are written here, at configure
# time, and again whenever the list changes; FakeSeam.h checks that every row was renamed.
function(krv_write_fake_renames list_file output_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  # NOTE: read whole rather than by line: the rows end in a backslash, which would escape the
  # separator of a CMake list of lines.
  file(READ "${list_file}" text)
  string(REGEX MATCHALL "\n *X\\(" openings "${text}")
  string(REGEX MATCHALL "\n *X\\( *[A-Za-z_]+, *[^,\n]+, *[A-Za-z_][A-Za-z0-9_]*," rows "${text}")
  list(LENGTH openings opening_count)
  list(LENGTH rows row_count)
  if(row_count EQUAL 0 OR NOT row_count EQUAL opening_count)
    message(FATAL_ERROR "${list_file}: ${row_count} of its ${opening_count} rows open with `X(convention, type, name,`")
  endif()
  set(renames "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE ".*, *([A-Za-z_][A-Za-z0-9_]*),$" "\\1" name "${row}")
    string(APPEND renames "#define ${name} Fake${name}\n")
  endforeach()
  get_filename_component(list_name "${list_file}" NAME)
  # Written only when the text changes, so that a configure run rebuilds nothing by itself.
  file(CONFIGURE OUTPUT "${output_file}"
      CONTENT "#pragma once\n\n// Written by FakeRenames.cmake from ${list_name}.\n${renames}" @ONLY)
endfunction()
