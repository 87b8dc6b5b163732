# krv_program_checks: the program's own checks of its content files (standard C++ only, under
# src/graphics/), built for the host, with the content formats' library (formats/: the one writer
# and reader of the .mesh format). Every host tool that reads or writes a .mesh or effect file
# links it, so that the tools accept and reject exactly the files that the program does, word
# the reasons as the program reports them, and write the layout that it reads.
#
# Included by tools/CMakeLists.txt and by tools/krvmesh/CMakeLists.txt (which also builds on its
# own); whichever comes first defines the target. Needs krv_enable_strict_warnings().
include_guard(GLOBAL)

set(KRV_PROGRAM_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../src")
set(KRV_FORMATS_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../formats")
add_library(krv_program_checks STATIC
    "${KRV_PROGRAM_SOURCE_DIR}/graphics/EffectFile.cpp"
    "${KRV_PROGRAM_SOURCE_DIR}/graphics/MeshFile.cpp"
    "${KRV_FORMATS_SOURCE_DIR}/MeshData.cpp"
)
# Included as "graphics/MeshFile.h" and "formats/MeshData.h".
target_include_directories(krv_program_checks PUBLIC "${KRV_PROGRAM_SOURCE_DIR}" "${KRV_FORMATS_SOURCE_DIR}/..")
target_compile_features(krv_program_checks PUBLIC cxx_std_17)
set_target_properties(krv_program_checks PROPERTIES CXX_EXTENSIONS OFF)
krv_enable_strict_warnings(krv_program_checks)
