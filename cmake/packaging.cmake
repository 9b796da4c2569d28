# The Debian package: `cpack -G DEB` in a build directory. It installs under /usr and
# holds everything that install.cmake installs.
set(CPACK_PACKAGE_NAME vqr2sec)
set(CPACK_PACKAGE_VENDOR "vqr2sec authors")
set(CPACK_PACKAGE_CONTACT "vqr2sec authors <vqr2sec@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert VQR recordings to a one-second grid, and dump VQR data files")
set(CPACK_PACKAGE_DESCRIPTION
  "vqr2sec re-grids a multichannel VQR recording to one-second sampling; vqrdump\nprints a VQR data file's description or its samples as CSV. The package also\nholds the datafile and datetime libraries with their headers, CMake package\nconfig and pkg-config file.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Depends (libc6, libstdc++6, ...) from the programs' own shared-library needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
