# Building for the browser: WebAssembly with WASI's system calls (wasi-libc
# and LLVM's libc++ for wasm32), run by the page's worker (web/).
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# CMake has no platform file for WASI; ours is beside this one.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

# What is missing is said with the package that brings it.
include(${CMAKE_CURRENT_LIST_DIR}/require-program.cmake)
towers_require_program(clang++)
towers_require_program(wasm-ld)
towers_require_program(wasm-opt)
# wasi-libc and LLVM's C++ library for wasm32, where Debian puts them.
if(NOT EXISTS /usr/lib/wasm32-wasi/libc++.a OR NOT EXISTS /usr/lib/wasm32-wasi/libc.a)
  towers_stop_missing(wasi-libc++)
endif()

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

# Debian's wasi-libc and libc++ for wasm32 are where clang looks for them.
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# clang runs wasm-opt itself when it links with optimisation, and that drops
# the functions' names. The build runs wasm-opt once, after the link, with
# Asyncify for the programs that wait for a key (web/CMakeLists.txt): the
# link itself is told not to optimise, which changes nothing else without LTO.
set(CMAKE_EXE_LINKER_FLAGS_INIT -O0)
