# Read after CMake's own rules for the clang MinGW-w64 toolchain (clang-mingw-w64-i686.cmake):
# executables are linked by GCC's driver, through clang-mingw-w64-link.sh.
foreach(krv_language C CXX)
  string(REPLACE "<CMAKE_${krv_language}_COMPILER>"
                 "\"${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64-link.sh\" ${MINGW_TRIPLE}-g++-posix"
                 CMAKE_${krv_language}_LINK_EXECUTABLE "${CMAKE_${krv_language}_LINK_EXECUTABLE}")
endforeach()
