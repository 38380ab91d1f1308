# Cross-build for 64-bit Windows with Debian's mingw-w64 compilers. The result
# is linked statically, so fdpreserve.exe needs no DLL beside it, and it runs
# under wine where a build step or a test needs to start it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The win32-threads variant, named explicitly rather than through the
# alternatives link: the tool has one thread, std::filesystem is complete in
# both variants, and this one needs no winpthread. Switch to the -posix
# compilers if std::thread or std::mutex is ever needed.
set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-win32)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-win32)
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
