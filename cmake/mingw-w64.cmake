# Cross build for Windows with Debian's MinGW-w64 (the -posix variant, whose
# libstdc++ has std::thread and std::mutex). 64-bit by default; the i686
# file sets PEXAN_MINGW_ARCH before including this one.
#   cmake -S tests/windows -B build/win/x64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
if(NOT DEFINED PEXAN_MINGW_ARCH)
  set(PEXAN_MINGW_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${PEXAN_MINGW_ARCH})

set(PEXAN_MINGW_PREFIX ${PEXAN_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${PEXAN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PEXAN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PEXAN_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${PEXAN_MINGW_PREFIX}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${PEXAN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run times and winpthread go into each binary, so a DLL or
# program needs nothing beside it but Windows' own DLLs.
set(PEXAN_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${PEXAN_MINGW_STATIC_RUNTIME})
set(CMAKE_MODULE_LINKER_FLAGS_INIT ${PEXAN_MINGW_STATIC_RUNTIME})
set(CMAKE_EXE_LINKER_FLAGS_INIT ${PEXAN_MINGW_STATIC_RUNTIME})

# Tests built here run under Wine: Debian's wine64 loader for 64-bit
# programs, wine32's for 32-bit ones.
if(PEXAN_MINGW_ARCH STREQUAL "i686")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()
