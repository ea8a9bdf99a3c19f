#!/usr/bin/env bash
# Installs the Debian packages the viewer needs to build, run and be tested.
# Only what is missing is installed; apt-get runs through sudo when we are not root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsdl2-dev            # window, input, message box
  libepoxy-dev           # OpenGL 4.5 core entry points
  libgl1-mesa-dri libegl1 libgl1 # Mesa's llvmpipe renderer
  glslang-dev            # HLSL -> SPIR-V
  glslang-tools          # glslangValidator, which glslang-dev's CMake config refers to
  xfonts-base            # a font for SDL's X11 message box (Xvfb and xvfb only recommend it)
  libspirv-cross-c-shared-dev spirv-headers # SPIR-V -> GLSL 450, reflection
)
if [ "${1:-}" = "--test" ]; then
  packages+=(
    googletest libgtest-dev libgmock-dev  # unit tests
    libbenchmark-dev       # benchmarks
    libmeshoptimizer-dev   # reference pipeline in the weld benchmark
    xvfb                   # the virtual X server the tests start
    xdotool x11-utils      # real input events, window inspection
    imagemagick            # screenshots and image comparison
    python3                # the end-to-end tests' model writer
    libx11-dev             # the end-to-end tests' close-request helper
    libxdamage-dev         # the end-to-end tests' frame counter
    libxtst-dev            # rest_probe's input events (XTest), built with the benchmarks
    clang-format git       # the format check (tools/check-format.sh) and the files it lists
  )
fi
# tools/fuzz.sh: the libFuzzer targets are built with clang.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(
    clang-14               # the compiler of the fuzzing build
    libclang-rt-14-dev     # libFuzzer and clang's sanitizer runtimes
    python3                # the seed corpora's writer
  )
fi
# --windows: the Windows build with MinGW-w64 and its tests under Wine (tools/windows-tests.sh).
if [ "${1:-}" = "--windows" ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix  # MinGW-w64 compilers whose C++ library has std::mutex
    mingw-w64-x86-64-dev        # Windows headers and import libraries
    googletest                  # Google Test's sources, built for Windows
    wine wine64                 # runs the Windows programs
    locales                     # ja_JP.UTF-8, generated for Wine's code page 932
    xvfb xdotool x11-utils libx11-dev python3  # end-to-end tests, weld comparison
    libxdamage-dev imagemagick  # the picture test's frame counter, screenshots and comparison
    fonts-ipafont-gothic        # a Japanese TrueType font: Wine's message boxes draw their text
  )
fi
# --package: the Debian package's build and check (tools/package-deb.sh).
if [ "${1:-}" = "--package" ]; then
  packages+=(
    dpkg-dev               # dpkg-shlibdeps, which names the package's library dependencies
    lintian                # Debian's package checker
  )
fi
# --bench: the peer viewer, the X server and the X helpers of the benchmarks that run whole
# programs (bench/run_startup_bench.sh, bench/frame/run_*.sh).
if [ "${1:-}" = "--bench" ]; then
  packages+=(
    fstl                   # Debian's STL viewer, the start-up's reference
    xvfb libx11-dev        # the benchmark's own X server; startup_probe reads the window
    xdotool                # finding, sizing and dragging the windows of the frame benchmarks
    libxdamage-dev         # counting the frames drawn to a window (wait_presents, rest_probe)
    libxtst-dev            # rest_probe's input events (XTest) for the first input after rest
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
# A mirror that drops a connection now and then costs a retry, not the run.
$sudo apt-get -o Acquire::Retries=3 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o Acquire::Retries=3 install -y -qq --no-install-recommends "${missing[@]}"
