# Cross-compiles the 32-bit Windows program with Debian's MinGW-w64 (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLE i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")
# NOTE: float arithmetic in SSE registers, as MSVC's x86 default does: the x87 unit keeps
# 80-bit intermediates and rounds them to float only where the compiler spills them, so the
# same expression could give different bits from build to build.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
