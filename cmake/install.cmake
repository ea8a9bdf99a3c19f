# Installing the Linux viewer (cmake --install build --prefix P) and its Debian package
# (cpack -G DEB in the build folder, or tools/package-deb.sh):
#   P/bin/mrtviewer                 the command: a sh launcher that starts the program in its
#                                   data folder with the model path made absolute
#   P/lib/mrtviewer/mrtviewer       the program
#   P/share/mrtviewer/              multirendertarget.fx and the sample model Saba2.stl
#   P/share/man/man1/mrtviewer.1.gz the manual page
#   P/share/applications/mrtviewer.desktop, P/share/icons/hicolor/256x256/apps/mrtviewer.png
#                                   "Open with" for STL files in file managers, and the icon
#   P/share/doc/mrtviewer/          copyright and changelog.gz (Debian's places for them)
# The launcher finds the rest from its own place, so the tree works under any prefix and needs
# nothing of the build folder. Included from the top-level CMakeLists.txt (Linux build).
include(GNUInstallDirs)

set(MRTVIEWER_MAINTAINER "Seed ca2b19e9 maintainers <maintainers@users.noreply.c-seed-ca2b19e9.example>")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

# The manual page and the changelog carry the project's version; both are stored compressed,
# reproducibly (no name or time stamp in the gzip header).
configure_file(${packaging}/mrtviewer.1 ${generated}/mrtviewer.1 @ONLY)
configure_file(${packaging}/changelog ${generated}/changelog @ONLY)
configure_file(${packaging}/copyright ${generated}/copyright @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(file mrtviewer.1 changelog)
  add_custom_command(
    OUTPUT ${generated}/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9nf -k ${generated}/${file}
    DEPENDS ${generated}/${file}
    COMMENT "Compressing ${file}")
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${generated}/mrtviewer.1.gz ${generated}/changelog.gz)

set(component COMPONENT mrtviewer)
install(TARGETS mrtviewer RUNTIME DESTINATION lib/mrtviewer ${component})
install(PROGRAMS ${packaging}/mrtviewer.sh DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME mrtviewer
        ${component})
install(FILES ${PROJECT_SOURCE_DIR}/shaders/multirendertarget.fx ${CMAKE_BINARY_DIR}/rundir/Saba2.stl
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mrtviewer ${component})
install(FILES ${generated}/mrtviewer.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 ${component})
install(FILES ${packaging}/mrtviewer.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        ${component})
install(FILES ${packaging}/mrtviewer.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        ${component})
install(FILES ${generated}/copyright ${generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mrtviewer ${component})

# The Debian package. Its library dependencies come from dpkg-shlibdeps on the program; by hand
# only what no link shows: libepoxy opens libGL (libgl1) at run time and libGL loads Mesa's driver
# (libgl1-mesa-dri, llvmpipe where there is no GPU). SDL's X11 message box draws its text with
# the X server's fonts (xfonts-base): Debian's rules let a package only recommend a font
# package (apt installs recommended packages by default); without the fonts the box's caption
# and text go to stderr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mrtviewer)
set(CPACK_PACKAGE_VENDOR "mrtviewer")
set(CPACK_PACKAGE_CONTACT "${MRTVIEWER_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for binary STL models with a glow")
# The long description as Debian shows it: lines of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "mrtviewer reads one binary STL model, welds corners that lie close together\n"
  "so that normals can be averaged and the surface shades smoothly, frames the\n"
  "model from its bounding box and shows it in an 800 x 800 window. The model\n"
  "pass writes the picture and an offscreen image at once; the offscreen image\n"
  "is blurred and added over the picture as a glow.\n"
  "The model turns with the mouse, the wheel moves the camera, and keys change\n"
  "the specular highlight and fade the model out and in. With no model named it\n"
  "shows its sample model.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MRTVIEWER_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
