# Compiles the 32-bit Windows build with Debian's clang instead of GCC, as a second compiler that
# catches non-portable code before a Windows user's compiler does. It uses MinGW-w64's headers,
# GCC's C++ library and GCC's link step, so it builds the same program from the same runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_AR ${MINGW_TRIPLE}-ar)
set(CMAKE_RANLIB ${MINGW_TRIPLE}-ranlib)
# The same floating-point model as the GCC build (see mingw-w64-i686.cmake).
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# NOTE: clang 14 finds MinGW-w64's C headers only under --sysroot, and GCC's C++ headers not at
# all: it looks for them under lib/gcc/<triple>/<version>, and Debian's version folder is named
# "12-posix", which clang does not read as a version. GCC itself says where they are.
set(CMAKE_SYSROOT_COMPILE /usr/${MINGW_TRIPLE})
execute_process(
    COMMAND ${MINGW_TRIPLE}-g++-posix -print-libgcc-file-name
    OUTPUT_VARIABLE krv_libgcc
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE krv_libgcc_result)
if(NOT krv_libgcc_result EQUAL 0)
  message(FATAL_ERROR "${MINGW_TRIPLE}-g++-posix is needed for its C++ library and its link step")
endif()
get_filename_component(krv_gcc_directory "${krv_libgcc}" DIRECTORY)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    "${krv_gcc_directory}/include/c++"
    "${krv_gcc_directory}/include/c++/${MINGW_TRIPLE}"
    "${krv_gcc_directory}/include/c++/backward")

# NOTE: clang 14's own MinGW link step misses GCC's folder too, and with it libgcc, libgcc_eh and
# the start-up files that register the exception tables, so C++ exceptions would not work: GCC's
# driver links instead (clang-mingw-w64-link.cmake), through a script that drops GNU ld's notes
# "duplicate section `.rdata$_ZTS...' has different size". ld prints one for each type-info name
# that both clang's objects and GCC's libstdc++ hold, 25 for the program: GCC pads the string to
# 4 bytes, clang does not, and the names are equal, so keeping either copy is right.
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/clang-mingw-w64-link.cmake")
