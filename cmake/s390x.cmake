# Cross build for IBM Z: 64-bit and big-endian, Linux.
set(TOWERS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TOWERS_QEMU qemu-s390x)
set(TOWERS_DEBIAN_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
