# Cross build for 32-bit x86, Linux.
set(TOWERS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOWERS_QEMU qemu-i386)
set(TOWERS_DEBIAN_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
