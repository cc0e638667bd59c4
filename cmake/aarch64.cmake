# Cross build for 64-bit ARM (Raspberry Pi 4 and 5 with a 64-bit system, ARM servers), Linux.
set(TOWERS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOWERS_QEMU qemu-aarch64)
set(TOWERS_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
