# Cross build for 32-bit ARM with hardware floating point (Raspberry Pi with a 32-bit system), Linux.
set(TOWERS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7)
set(TOWERS_QEMU qemu-arm)
set(TOWERS_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
