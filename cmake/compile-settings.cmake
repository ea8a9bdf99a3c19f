# How every build of the program's code is compiled: the Linux build, the Windows build, and
# the Windows build's tools for this machine (cmake/host-tools), so that they compute alike.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

# Mesh arithmetic is defined bit for bit in single precision: no fused multiply-add
# contraction and never -ffast-math.
add_compile_options(-Wall -Wextra -ffp-contract=off)
