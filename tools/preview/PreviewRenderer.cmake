# krv_preview_renderer: the preview's software rasteriser and its image files (PNG through
# stb_image_write, Debian's libstb-dev; PPM). krv_preview draws the content with it, krvmesh the
# meshes it makes.
#
# Included by tools/preview/CMakeLists.txt and by tools/krvmesh/CMakeLists.txt (which also builds on
# its own); whichever comes first defines the target. Needs krv_content_formats,
# krv_program_transforms and krv_enable_strict_warnings().
include_guard(GLOBAL)

find_path(KRV_STB_INCLUDE_DIR stb/stb_image_write.h)
if(NOT KRV_STB_INCLUDE_DIR)
  message(FATAL_ERROR "The preview writes PNG files with stb_image_write: apt-get install libstb-dev")
endif()

add_library(krv_preview_renderer STATIC
    "${CMAKE_CURRENT_LIST_DIR}/ImageFile.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/Rasteriser.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/SceneDrawing.cpp"
)
# Included as "preview/Rasteriser.h", "content/Vector3d.h": the tools folder is the root (the
# content tool's Vector3d.h is header-only).
target_include_directories(krv_preview_renderer PUBLIC "${CMAKE_CURRENT_LIST_DIR}/..")
target_include_directories(krv_preview_renderer SYSTEM PRIVATE "${KRV_STB_INCLUDE_DIR}")
target_link_libraries(krv_preview_renderer PUBLIC krv_content_formats PRIVATE krv_program_transforms)
target_compile_features(krv_preview_renderer PUBLIC cxx_std_17)
set_target_properties(krv_preview_renderer PROPERTIES CXX_EXTENSIONS OFF)
krv_enable_strict_warnings(krv_preview_renderer)
