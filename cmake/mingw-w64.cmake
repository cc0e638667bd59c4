# Cross-compiling for 64-bit Windows with MinGW-w64; the programs run and
# are tested under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# What is missing is said with the package that brings it.
include(${CMAKE_CURRENT_LIST_DIR}/require-program.cmake)
towers_require_program(x86_64-w64-mingw32-g++-posix)
towers_require_program(wine)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically (TOWERS_STATIC): each .exe needs no DLL beyond those
# every Windows has.
set(TOWERS_STATIC ON CACHE BOOL "Link the programs statically")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine.sh")
