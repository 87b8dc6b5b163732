# krv_tool_test_support: what the host tools' tests share (ToolTestSupport.h, NonFileEntries.h):
# a temporary folder, whole files, the tools run as programs with a time bound, .mesh bytes.
#
# Included by each tool's tests once GoogleTest's targets exist (krvmesh's tests build it on
# their own too); whichever comes first defines the target. Needs krv_content_formats and
# krv_enable_strict_warnings().
include_guard(GLOBAL)

add_library(krv_tool_test_support STATIC "${CMAKE_CURRENT_LIST_DIR}/ToolTestSupport.cpp")
target_include_directories(krv_tool_test_support PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(krv_tool_test_support PUBLIC krv_content_formats GTest::gtest)
set_target_properties(krv_tool_test_support PROPERTIES CXX_EXTENSIONS OFF)
krv_enable_strict_warnings(krv_tool_test_support)
