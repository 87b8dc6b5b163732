# What the projects built for the build machine share: the host tools (tools/CMakeLists.txt),
# krvmesh when it is built on its own (tools/krvmesh/CMakeLists.txt) and the fuzz targets
# (tests/fuzz/CMakeLists.txt). Each includes this file right after its project() and calls
#   krv_set_up_host_project(<build type when none is chosen>)
# KRV_REPOSITORY_ROOT is then the top of the tree, and the project's compiler settings
# (cmake/ProjectOptions.cmake) are at hand.
include_guard(GLOBAL)

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH KRV_REPOSITORY_ROOT)
set(KRV_REPOSITORY_ROOT "${KRV_REPOSITORY_ROOT}" CACHE INTERNAL "The top of the source tree")
include("${CMAKE_CURRENT_LIST_DIR}/ProjectOptions.cmake")

# A macro, so that the settings hold in the project's own scope.
macro(krv_set_up_host_project default_build_type)
  if(CMAKE_CROSSCOMPILING)
    message(FATAL_ERROR "${PROJECT_NAME} runs on the build machine: configure it without a toolchain file.")
  endif()
  set(CMAKE_CXX_STANDARD 17)
  set(CMAKE_CXX_STANDARD_REQUIRED ON)
  set(CMAKE_CXX_EXTENSIONS OFF)
  if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE "${default_build_type}" CACHE STRING "Build type" FORCE)
  endif()
endmacro()
