# What the cross builds for Linux on other CPUs share: Debian's cross
# compiler for TOWERS_TRIPLE, its libraries under /usr/<triple>, and
# qemu-user to run the programs and the tests, started explicitly: no
# binfmt handler is needed.
# Set TOWERS_TRIPLE, CMAKE_SYSTEM_PROCESSOR, TOWERS_QEMU and
# TOWERS_DEBIAN_ARCH (the CPU's name in Debian), then include this.
set(CMAKE_SYSTEM_NAME Linux)

# What is missing is said with the package that brings it.
include(${CMAKE_CURRENT_LIST_DIR}/require-program.cmake)
towers_require_program(${TOWERS_TRIPLE}-g++)
towers_require_program(${TOWERS_QEMU})

set(CMAKE_C_COMPILER ${TOWERS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOWERS_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TOWERS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${TOWERS_QEMU} -L /usr/${TOWERS_TRIPLE})
