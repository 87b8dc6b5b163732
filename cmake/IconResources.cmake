# Writes the images of an .ico file as icon resources once, for several icon groups to share:
#
#   cmake -DICON=MainWindow.ico -DOUTPUT=MainWindowIcon.rc2 -DFIRST_ID=1
#         -DDIRECTORY_MACRO=MAIN_WINDOW_ICON_DIRECTORY -P IconResources.cmake
#
# OUTPUT, included by a resource script, holds one RT_ICON resource for each image, numbered from
# FIRST_ID, and defines DIRECTORY_MACRO as the raw data of the group directory that names them.
# Each group is then a resource of type 14 (RT_GROUP_ICON) with that data:
#
#   107 14 BEGIN MAIN_WINDOW_ICON_DIRECTORY END
#
# NOTE: an ICON statement splits its file into RT_ICON resources of its own, so two ICON
# statements naming one file store every image twice. A group directory names its images by
# resource id, so any number of groups can name the same ones.
#
# Raw data in a resource script is a list of 16-bit numbers (32-bit with an L suffix), written
# little-endian, and strings; both rc.exe and windres read it.
cmake_minimum_required(VERSION 3.20)

foreach(variable ICON OUTPUT FIRST_ID DIRECTORY_MACRO)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "IconResources.cmake needs -D${variable}=...")
  endif()
endforeach()

set(ICONDIR_SIZE 6)
set(ICONDIRENTRY_SIZE 16)
set(ICON_TYPE 1)

file(READ "${ICON}" icon_hex HEX)
string(LENGTH "${icon_hex}" icon_hex_length)
math(EXPR icon_size "${icon_hex_length} / 2")

# The little-endian number of `size` bytes at byte `offset` of the file.
function(read_number offset size result)
  math(EXPR end "${offset} + ${size}")
  if(end GREATER icon_size)
    message(FATAL_ERROR "${ICON} ends at byte ${icon_size}, before the ${size} bytes at ${offset}")
  endif()
  math(EXPR hex_offset "${offset} * 2")
  math(EXPR hex_size "${size} * 2")
  string(SUBSTRING "${icon_hex}" ${hex_offset} ${hex_size} bytes)
  set(big_endian "")
  while(NOT bytes STREQUAL "")
    string(SUBSTRING "${bytes}" 0 2 byte)
    string(SUBSTRING "${bytes}" 2 -1 bytes)
    set(big_endian "${byte}${big_endian}")
  endwhile()
  math(EXPR value "0x${big_endian}")
  set(${result} ${value} PARENT_SCOPE)
endfunction()

# `size` bytes at byte `offset` of the file as raw data: 32-bit numbers, then one 16-bit number
# and one octal-escaped byte for what is left.
function(raw_data offset size result)
  math(EXPR hex_offset "${offset} * 2")
  math(EXPR whole_words_hex_size "${size} / 4 * 8")
  math(EXPR rest_offset "${hex_offset} + ${whole_words_hex_size}")
  math(EXPR rest_size "${size} % 4")
  string(SUBSTRING "${icon_hex}" ${hex_offset} ${whole_words_hex_size} words)
  string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\4\\3\\2\\1L, " data "${words}")
  # Eight numbers a line.
  string(REPEAT "[^ ]+ " 7 line)
  string(REGEX REPLACE "(${line}[^ ]+) " "\\1\n    " data "${data}")
  if(rest_size GREATER_EQUAL 2)
    string(SUBSTRING "${icon_hex}" ${rest_offset} 4 word)
    string(REGEX REPLACE "(..)(..)" "0x\\2\\1, " word "${word}")
    string(APPEND data "${word}")
    math(EXPR rest_offset "${rest_offset} + 4")
  endif()
  if(rest_size EQUAL 1 OR rest_size EQUAL 3)
    string(SUBSTRING "${icon_hex}" ${rest_offset} 2 byte)
    math(EXPR byte "0x${byte}")
    math(EXPR octal "${byte} / 64 * 100 + ${byte} / 8 % 8 * 10 + ${byte} % 8")
    string(APPEND data "\"\\${octal}\", ")
  endif()
  string(REGEX REPLACE "[ \n,]+$" "" data "${data}")
  set(${result} "${data}" PARENT_SCOPE)
endfunction()

read_number(0 2 reserved)
read_number(2 2 type)
read_number(4 2 count)
if(NOT reserved EQUAL 0 OR NOT type EQUAL ICON_TYPE OR count EQUAL 0)
  message(FATAL_ERROR "${ICON} is not an icon file with images (reserved ${reserved}, type ${type}, ${count} images)")
endif()

get_filename_component(icon_name "${ICON}" NAME)
set(script "// Written by the build from ${icon_name} (cmake/IconResources.cmake); do not edit.\n\n")
# GRPICONDIR: reserved, type and count, as in the file.
set(directory "0, ${ICON_TYPE}, ${count}")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  math(EXPR entry "${ICONDIR_SIZE} + ${index} * ${ICONDIRENTRY_SIZE}")
  # ICONDIRENTRY: width, height, colour count, reserved (bytes), planes, bit count (16 bits),
  # image size and image offset (32 bits).
  math(EXPR planes_offset "${entry} + 4")
  math(EXPR bit_count_offset "${entry} + 6")
  math(EXPR size_offset "${entry} + 8")
  math(EXPR image_offset_offset "${entry} + 12")
  read_number(${entry} 2 width_and_height)
  math(EXPR colours_offset "${entry} + 2")
  read_number(${colours_offset} 2 colours_and_reserved)
  read_number(${planes_offset} 2 planes)
  read_number(${bit_count_offset} 2 bit_count)
  read_number(${size_offset} 4 image_size)
  read_number(${image_offset_offset} 4 image_offset)
  math(EXPR image_end "${image_offset} + ${image_size}")
  if(image_size EQUAL 0 OR image_end GREATER icon_size)
    message(FATAL_ERROR "image ${index} of ${ICON} (${image_size} bytes at ${image_offset}) is not in the file")
  endif()
  math(EXPR id "${FIRST_ID} + ${index}")

  raw_data(${image_offset} ${image_size} image_data)
  string(APPEND script "${id} 3\nBEGIN\n    ${image_data}\nEND\n\n")
  # GRPICONDIRENTRY: the same fields, with the image's resource id in place of its offset.
  string(APPEND directory ", ${width_and_height}, ${colours_and_reserved}, ${planes}, ${bit_count}, ${image_size}L, ${id}")
endforeach()
string(APPEND script "#define ${DIRECTORY_MACRO} ${directory}\n")

file(WRITE "${OUTPUT}.new" "${script}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
