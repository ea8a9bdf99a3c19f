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

# -DMRTVIEWER_WARNINGS_AS_ERRORS=ON: any warning fails the build (GCC, clang and MinGW-w64's GCC
# alike). The CI scripts build with it; a plain build only prints the warnings.
option(MRTVIEWER_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(MRTVIEWER_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
