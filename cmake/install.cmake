# Install rules: the two programs, the libraries with their public headers, a CMake
# package (find_package(vqr) gives vqr::datafile and vqr::datetime), a pkg-config file
# and the manual pages. Every installed file is relocatable: nothing records the prefix.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS vqr2sec vqrdump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vqr_datafile vqr_datetime
  EXPORT vqrTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Headers keep their folders, so that consumers write "datafile/vqr.h" as the tree does.
install(FILES ${PROJECT_SOURCE_DIR}/datetime/datetime.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/datetime)
install(FILES
  ${PROJECT_SOURCE_DIR}/datafile/chan.h
  ${PROJECT_SOURCE_DIR}/datafile/grid.h
  ${PROJECT_SOURCE_DIR}/datafile/codes.h
  ${PROJECT_SOURCE_DIR}/datafile/header_keys.h
  ${PROJECT_SOURCE_DIR}/datafile/ivqr.h
  ${PROJECT_SOURCE_DIR}/datafile/paths.h
  ${PROJECT_SOURCE_DIR}/datafile/undef.h
  ${PROJECT_SOURCE_DIR}/datafile/vqr.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/datafile)

set(VQR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vqr)
install(EXPORT vqrTargets NAMESPACE vqr:: DESTINATION ${VQR_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vqrConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vqrConfig.cmake
  INSTALL_DESTINATION ${VQR_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vqrConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vqrConfig.cmake ${PROJECT_BINARY_DIR}/vqrConfigVersion.cmake
  DESTINATION ${VQR_CMAKE_DIR})

# The .pc file finds its prefix from its own place (pkg-config's ${pcfiledir}), so the
# same file serves `cmake --install --prefix ANY` and the Debian package.
set(VQR_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VQR_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH VQR_PC_UP "/root/${VQR_PC_DIR}" "/root")
  string(REGEX REPLACE "/$" "" VQR_PC_UP "${VQR_PC_UP}")
  set(VQR_PC_PREFIX "\${pcfiledir}/${VQR_PC_UP}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vqr.pc.in ${PROJECT_BINARY_DIR}/vqr.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vqr.pc DESTINATION ${VQR_PC_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/man/vqr2sec.1 ${PROJECT_SOURCE_DIR}/man/vqrdump.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
