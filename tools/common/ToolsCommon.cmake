# krv_tools_common: the host tools' one layer (tools/common/): how a failure reaches main and the
# exit codes (Failure.h), the messages and the standard output (ToolOutput.h), the option parser
# (OptionParsing.h), and how the tools read, check and replace files (ToolFiles.h).
#
# Included by tools/common/CMakeLists.txt and by tools/krvmesh/CMakeLists.txt (which also builds
# on its own); whichever comes first defines the target. Needs krv_enable_strict_warnings().
include_guard(GLOBAL)

add_library(krv_tools_common STATIC
    "${CMAKE_CURRENT_LIST_DIR}/Failure.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/OptionParsing.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ToolFiles.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ToolOutput.cpp"
)
# Included as "Failure.h", "ToolFiles.h"; Quoted and Counted, with which the messages name files
# and count things, are the program's own ("diagnostics/FailureTexts.h", header only).
target_include_directories(krv_tools_common PUBLIC "${CMAKE_CURRENT_LIST_DIR}" "${CMAKE_CURRENT_LIST_DIR}/../../src")
target_compile_features(krv_tools_common PUBLIC cxx_std_17)
set_target_properties(krv_tools_common PROPERTIES CXX_EXTENSIONS OFF)
krv_enable_strict_warnings(krv_tools_common)
