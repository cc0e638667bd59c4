# Cross build for 64-bit RISC-V, Linux.
set(TOWERS_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TOWERS_QEMU qemu-riscv64)
set(TOWERS_DEBIAN_ARCH riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
