# The program's own checks of its content files, its transforms and the content formats' library,
# built for the host as the Windows build has them (src/CMakeLists.txt, formats/CMakeLists.txt):
#   krv_program_checks      the checks (standard C++ only, under src/graphics/: MeshFile.cpp,
#                           EffectFile.cpp)
#   krv_program_transforms  the transforms (src/scene/Transforms.cpp), with which the preview
#                           projects and the content tool measures the program's view
#   krv_content_formats     the one writer and reader of the .mesh format and of the effect file
#                           (formats/), whose readers go through the checks; it links them.
# Every host tool that reads or writes a .mesh or effect file links krv_content_formats, so that
# the tools accept and reject exactly the files that the program does, word the reasons as the
# program reports them, and write the layout that it reads.
#
# Included by tools/CMakeLists.txt, by tools/krvmesh/CMakeLists.txt (which also builds on its own)
# and by tests/fuzz/CMakeLists.txt; whichever comes first defines the targets. Needs
# krv_enable_strict_warnings().
include_guard(GLOBAL)

set(KRV_PROGRAM_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../src")
set(KRV_FORMATS_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../formats")

add_library(krv_program_checks STATIC
    "${KRV_PROGRAM_SOURCE_DIR}/graphics/EffectFile.cpp"
    "${KRV_PROGRAM_SOURCE_DIR}/graphics/MeshFile.cpp"
)
# Included as "graphics/MeshFile.h", "graphics/EffectFile.h".
target_include_directories(krv_program_checks PUBLIC "${KRV_PROGRAM_SOURCE_DIR}")
target_compile_features(krv_program_checks PUBLIC cxx_std_17)
set_target_properties(krv_program_checks PROPERTIES CXX_EXTENSIONS OFF)
krv_enable_strict_warnings(krv_program_checks)

add_library(krv_program_transforms STATIC "${KRV_PROGRAM_SOURCE_DIR}/scene/Transforms.cpp")
# Included as "scene/Transforms.h".
target_include_directories(krv_program_transforms PUBLIC "${KRV_PROGRAM_SOURCE_DIR}")
target_compile_features(krv_program_transforms PUBLIC cxx_std_17)
set_target_properties(krv_program_transforms PROPERTIES CXX_EXTENSIONS OFF)
krv_enable_strict_warnings(krv_program_transforms)

add_library(krv_content_formats STATIC
    "${KRV_FORMATS_SOURCE_DIR}/EffectData.cpp"
    "${KRV_FORMATS_SOURCE_DIR}/MeshData.cpp"
    "${KRV_FORMATS_SOURCE_DIR}/WindowsNames.cpp"
)
# Included as "formats/MeshData.h", "formats/EffectData.h".
target_include_directories(krv_content_formats PUBLIC "${KRV_FORMATS_SOURCE_DIR}/..")
target_link_libraries(krv_content_formats PUBLIC krv_program_checks)
set_target_properties(krv_content_formats PROPERTIES CXX_EXTENSIONS OFF)
krv_enable_strict_warnings(krv_content_formats)
