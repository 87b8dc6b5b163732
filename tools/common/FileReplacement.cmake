# krv_file_replacement: how the host tools replace their outputs (FileReplacement.h): only a
# regular file, whole, through a temporary file in the same folder.
#
# Included by tools/CMakeLists.txt and by tools/krvmesh/CMakeLists.txt (which also builds on its
# own); whichever comes first defines the target. Needs krv_enable_strict_warnings().
include_guard(GLOBAL)

add_library(krv_file_replacement STATIC "${CMAKE_CURRENT_LIST_DIR}/FileReplacement.cpp")
# Included as "FileReplacement.h".
target_include_directories(krv_file_replacement PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
# Quoted, with which the messages name files, is the program's own (diagnostics/FailureTexts.h).
target_include_directories(krv_file_replacement PRIVATE "${CMAKE_CURRENT_LIST_DIR}/../../src")
target_compile_features(krv_file_replacement PUBLIC cxx_std_17)
set_target_properties(krv_file_replacement PROPERTIES CXX_EXTENSIONS OFF)
krv_enable_strict_warnings(krv_file_replacement)
