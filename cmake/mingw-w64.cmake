# Cross-build for 64-bit Windows with Debian's mingw-w64 compilers. The result
# is linked statically, so fdpreserve.exe needs no DLL beside it, and it runs
# under wine where a build step or a test needs to start it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix-threads variant, named explicitly rather than through the
# alternatives link: a run parses on a second thread, and with GCC 12 only
# this variant has std::thread. Its winpthread is linked in statically.
set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(FDPRESERVE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(FDPRESERVE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FDPRESERVE_WINE})
endif()
