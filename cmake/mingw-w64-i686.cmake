# Cross build for 32-bit Windows (i686) with MinGW-w64; see mingw-w64.cmake.
#   cmake -S tests/windows -B build/win/x86 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(PEXAN_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
