# The Windows build: the program's own folders (mesh/, render/, app/) against the platform's
# headers and import libraries from MinGW-w64, with the project's own D3DX10 on the system's
# Direct3D 10: the effect framework's shared core and parser, its Direct3D 10 backend (shaders
# compiled by the system's d3dcompiler_47.dll) and the matrix helpers. Nothing of the Linux
# layer's GL device is built. The program then needs nothing beyond Windows 10 or 11.
# -DMRTVIEWER_SYSTEM_D3DX10=ON links the system's D3DX10 (d3dx10_43.dll, which only the legacy
# DirectX end-user runtime installs) in its place.
# Included from the top-level CMakeLists.txt when the target is Windows
# (--toolchain cmake/mingw-w64-x86_64.cmake).

option(MRTVIEWER_BUILD_TESTS "Build the mesh tests for Windows (needs Google Test's sources)" OFF)
set(MRTVIEWER_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "Google Test's sources (Debian's googletest package), built here for Windows")

# One self-contained program: no libgcc, libstdc++ or winpthread DLLs beside it.
add_link_options(-static-libgcc -static-libstdc++ -static)

# The layer's target names stand for the platform's libraries, so that the program's folders
# build unchanged.
add_library(platform_win32 INTERFACE)
target_link_libraries(platform_win32 INTERFACE user32)
add_library(platform_winmain INTERFACE)
add_library(platform_d3d10 INTERFACE)
target_link_libraries(platform_d3d10 INTERFACE d3d10 dxguid)
# d3dx10.h and d3dx10math.h alone, in a folder of their own: their own includes (windows.h,
# d3d10.h) must find MinGW-w64's headers, not the layer's.
set(MRTVIEWER_D3DX10_INCLUDE ${CMAKE_BINARY_DIR}/d3dx10-include)
foreach(header d3dx10.h d3dx10math.h)
  configure_file(${PROJECT_SOURCE_DIR}/platform/include/${header}
                 ${MRTVIEWER_D3DX10_INCLUDE}/${header} COPYONLY)
endforeach()
option(MRTVIEWER_SYSTEM_D3DX10
  "Link the system's D3DX10 (d3dx10_43.dll, legacy DirectX runtime) instead of the project's own" OFF)
if(MRTVIEWER_SYSTEM_D3DX10)
  add_library(platform_d3dx10 INTERFACE)
  target_include_directories(platform_d3dx10 INTERFACE ${MRTVIEWER_D3DX10_INCLUDE})
  target_link_libraries(platform_d3dx10 INTERFACE d3dx10_43 platform_d3d10)
else()
  configure_file(${PROJECT_SOURCE_DIR}/platform/include/platform_debug.h
                 ${MRTVIEWER_D3DX10_INCLUDE}/platform_debug.h COPYONLY)
  add_library(platform_d3dx10 STATIC
    platform/common/blob.cpp
    platform/common/com_object.cpp
    platform/common/report.cpp
    platform/d3d10/default_states.cpp
    platform/d3dx10/frontend/lexer.cpp
    platform/d3dx10/frontend/state_names.cpp
    platform/d3dx10/frontend/type_names.cpp
    platform/d3dx10/frontend/source_map.cpp
    platform/d3dx10/frontend/parser.cpp
    platform/d3dx10/frontend/diagnostics.cpp
    platform/d3dx10/core/read_effect_file.cpp
    platform/d3dx10/core/effect.cpp
    platform/d3dx10/core/variables.cpp
    platform/d3dx10/math.cpp
    platform/d3dx10/windows/effect_build.cpp
    platform/d3dx10/windows/effect.cpp
    platform/d3dx10/core/create_from_file.cpp
    platform/d3dx10/windows/create_effect.cpp)
  target_include_directories(platform_d3dx10 PRIVATE ${PROJECT_SOURCE_DIR}
                             PUBLIC ${MRTVIEWER_D3DX10_INCLUDE})
  target_link_libraries(platform_d3dx10 PUBLIC platform_d3d10 PRIVATE d3dcompiler_47)
endif()

add_subdirectory(mesh)
add_subdirectory(render)
add_subdirectory(app)
set_target_properties(mrtviewer PROPERTIES WIN32_EXECUTABLE ON)

# The program's resources (packaging/windows): its manifest (Windows 10 and 11, per-monitor DPI
# awareness, code page 932 for the A functions' texts), its icon and its version. The program
# is stripped: no symbols or debug information in what is handed over.
enable_language(RC)
set(MRTVIEWER_VERSION_QUAD "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(MRTVIEWER_VERSION_QUAD_DOTS "${PROJECT_VERSION}.0")
set(MRTVIEWER_MANIFEST ${CMAKE_BINARY_DIR}/packaging/mrtviewer.manifest)
set(MRTVIEWER_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/mrtviewer.ico)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/mrtviewer.manifest ${MRTVIEWER_MANIFEST} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/mrtviewer.rc
               ${CMAKE_BINARY_DIR}/packaging/mrtviewer.rc @ONLY)
target_sources(mrtviewer PRIVATE ${CMAKE_BINARY_DIR}/packaging/mrtviewer.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/packaging/mrtviewer.rc PROPERTIES
  OBJECT_DEPENDS "${MRTVIEWER_MANIFEST};${MRTVIEWER_ICON}")
target_link_options(mrtviewer PRIVATE -s)

# The sample model generator, built for this machine (it runs during the build), and the
# test tools that run on this machine (tests/windows) ...
include(ExternalProject)
set(MRTVIEWER_HOST_GENERATOR ${CMAKE_BINARY_DIR}/host-tools/make_sample_model)
set(MRTVIEWER_HOST_WELD_DUMP ${CMAKE_BINARY_DIR}/host-tools/weld_dump)
set(MRTVIEWER_HOST_WATCH_WINDOWS ${CMAKE_BINARY_DIR}/host-tools/watch_windows)
set(MRTVIEWER_HOST_WAIT_PRESENTS ${CMAKE_BINARY_DIR}/host-tools/wait_presents)
set(MRTVIEWER_HOST_CLOSE_WINDOW ${CMAKE_BINARY_DIR}/host-tools/close_window)
set(host_test_tools)
if(MRTVIEWER_BUILD_TESTS)
  set(host_test_tools ${MRTVIEWER_HOST_WELD_DUMP} ${MRTVIEWER_HOST_WATCH_WINDOWS}
      ${MRTVIEWER_HOST_WAIT_PRESENTS} ${MRTVIEWER_HOST_CLOSE_WINDOW})
endif()
ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/host-tools
  BINARY_DIR ${CMAKE_BINARY_DIR}/host-tools
  CMAKE_ARGS -DMRTVIEWER_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
             -DMRTVIEWER_BUILD_TESTS=${MRTVIEWER_BUILD_TESTS}
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${MRTVIEWER_HOST_GENERATOR} ${host_test_tools}
  BUILD_ALWAYS ON)
# ... and for Windows, for the mesh tests that run it.
add_library(sample_model STATIC tools/sample_model.cpp)
target_include_directories(sample_model PUBLIC ${PROJECT_SOURCE_DIR})
add_executable(make_sample_model tools/make_sample_model.cpp)
target_link_libraries(make_sample_model PRIVATE sample_model)

# build-windows/rundir: the program, the sample model under the default name and the effect
# file, ready to be copied to a Windows machine.
set(RUNDIR ${CMAKE_BINARY_DIR}/rundir)
add_custom_command(
  OUTPUT ${RUNDIR}/Saba2.stl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RUNDIR}
  COMMAND ${MRTVIEWER_HOST_GENERATOR} ${RUNDIR}/Saba2.stl
  DEPENDS host_tools ${MRTVIEWER_HOST_GENERATOR}
  COMMENT "Writing the sample model rundir/Saba2.stl")
add_custom_command(
  OUTPUT ${RUNDIR}/multirendertarget.fx
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RUNDIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/shaders/multirendertarget.fx ${RUNDIR}/
  DEPENDS ${PROJECT_SOURCE_DIR}/shaders/multirendertarget.fx
  COMMENT "Copying multirendertarget.fx into rundir")
add_custom_command(
  OUTPUT ${RUNDIR}/mrtviewer.exe
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RUNDIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:mrtviewer> ${RUNDIR}/
  DEPENDS mrtviewer
  COMMENT "Copying mrtviewer.exe into rundir")
add_custom_target(rundir ALL
  DEPENDS ${RUNDIR}/Saba2.stl ${RUNDIR}/multirendertarget.fx ${RUNDIR}/mrtviewer.exe)

# The program to hand over: cpack -G ZIP in this build makes
# mrtviewer-VERSION-windows-x64.zip with the program, the effect, the sample model and a short
# README.txt (CRLF lines, for Notepad), in a folder of that name.
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${CMAKE_BINARY_DIR}/packaging/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(TARGETS mrtviewer RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/shaders/multirendertarget.fx ${RUNDIR}/Saba2.stl
              ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME mrtviewer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME mrtviewer-${PROJECT_VERSION}-windows-x64)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

if(MRTVIEWER_BUILD_TESTS)
  enable_testing()
  # Tests run under Wine, in a prefix of this build's own (tools/windows-wine.sh); CTest lists
  # the cases when it runs them, so building needs no Wine.
  set(MRTVIEWER_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_COMMAND} -E env WINEPREFIX=${MRTVIEWER_WINEPREFIX}
      ${PROJECT_SOURCE_DIR}/tools/windows-wine.sh --report)
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  # The tests that start one program after another, many at once, share one Wine session that
  # stays up for them: tests that need it name the fixture wine_session (FIXTURES_REQUIRED).
  foreach(step serve stop)
    add_test(NAME wine_session_${step}
      COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${MRTVIEWER_WINEPREFIX}
              ${PROJECT_SOURCE_DIR}/tools/windows-wine.sh --${step})
  endforeach()
  set_tests_properties(wine_session_serve PROPERTIES FIXTURES_SETUP wine_session TIMEOUT 120)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine_session TIMEOUT 60)
  # Every test of this build is in the wine group (ctest -L wine).
  set_tests_properties(wine_session_serve wine_session_stop PROPERTIES LABELS wine)
  # Google Test from its sources, for Windows; found by the tests' find_package(GTest) through
  # cmake/gtest/GTestConfig.cmake.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${MRTVIEWER_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(GTest_DIR ${PROJECT_SOURCE_DIR}/cmake/gtest CACHE PATH "" FORCE)
  add_subdirectory(tests/mesh)
  add_subdirectory(tests/windows)
endif()
