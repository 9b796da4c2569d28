# Install rules, in two components that become the two Debian packages (packaging.cmake):
#   tools: the two programs, their manual pages, vqr(5), bash completions;
#   dev:   the libraries, their public headers under include/vqr/, a CMake package
#          (find_package(vqr) gives vqr::datafile and vqr::datetime) and a pkg-config file.
# Each component has its own share/doc/PACKAGE with the copyright file and the changelog.
# Every installed file is relocatable: nothing records the prefix.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VQR_TOOLS_PACKAGE vqr2sec)
set(VQR_DEV_PACKAGE libvqr-dev)
set(VQR_PYTHON_PACKAGE python3-vqr)

install(TARGETS vqr2sec vqrdump vqredit vqrcp vqrcat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(TARGETS vqr_datafile vqr_datetime
  EXPORT vqrTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vqr)

# The headers go below include/vqr/ (not straight into the system's include directory) and
# keep their folders, so that consumers write "datafile/vqr.h" as the tree does; the CMake
# package and the pkg-config file add include/vqr to the include path.
install(FILES ${PROJECT_SOURCE_DIR}/datetime/datetime.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vqr/datetime COMPONENT dev)
install(FILES
  ${PROJECT_SOURCE_DIR}/datafile/chan.h
  ${PROJECT_SOURCE_DIR}/datafile/grid.h
  ${PROJECT_SOURCE_DIR}/datafile/codes.h
  ${PROJECT_SOURCE_DIR}/datafile/header_keys.h
  ${PROJECT_SOURCE_DIR}/datafile/ivqr.h
  ${PROJECT_SOURCE_DIR}/datafile/paths.h
  ${PROJECT_SOURCE_DIR}/datafile/recording_lock.h
  ${PROJECT_SOURCE_DIR}/datafile/removable_names.h
  ${PROJECT_SOURCE_DIR}/datafile/sample_check.h
  ${PROJECT_SOURCE_DIR}/datafile/staged_output.h
  ${PROJECT_SOURCE_DIR}/datafile/undef.h
  ${PROJECT_SOURCE_DIR}/datafile/vqr.h
  ${PROJECT_SOURCE_DIR}/datafile/whole_file.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vqr/datafile COMPONENT dev)
# chan.h holds its sample file's descriptor by value, so its one internal header goes too.
install(FILES ${PROJECT_SOURCE_DIR}/datafile/internal/sample_file.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vqr/datafile/internal COMPONENT dev)

set(VQR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vqr)
install(EXPORT vqrTargets NAMESPACE vqr:: DESTINATION ${VQR_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vqrConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vqrConfig.cmake
  INSTALL_DESTINATION ${VQR_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vqrConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vqrConfig.cmake ${PROJECT_BINARY_DIR}/vqrConfigVersion.cmake
  DESTINATION ${VQR_CMAKE_DIR} COMPONENT dev)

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
install(FILES ${PROJECT_BINARY_DIR}/vqr.pc DESTINATION ${VQR_PC_DIR} COMPONENT dev)

# Manual pages and the changelog are installed gzipped with -n (no name, no time stamp),
# so that two builds of one commit give the same bytes.
find_program(VQR_GZIP gzip REQUIRED)
set(vqr_gzipped "")
function(vqr_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "\"$1\" -9nc <\"$2\" >\"$3\"" sh ${VQR_GZIP} ${source} ${output}
    DEPENDS ${source} VERBATIM)
  set(vqr_gzipped ${vqr_gzipped} ${output} PARENT_SCOPE)
endfunction()
set(gz ${PROJECT_BINARY_DIR}/gz)
file(MAKE_DIRECTORY ${gz})
vqr_gzip(${PROJECT_SOURCE_DIR}/man/vqr2sec.1 ${gz}/vqr2sec.1.gz)
vqr_gzip(${PROJECT_SOURCE_DIR}/man/vqrdump.1 ${gz}/vqrdump.1.gz)
vqr_gzip(${PROJECT_SOURCE_DIR}/man/vqredit.1 ${gz}/vqredit.1.gz)
vqr_gzip(${PROJECT_SOURCE_DIR}/man/vqrcp.1 ${gz}/vqrcp.1.gz)
vqr_gzip(${PROJECT_SOURCE_DIR}/man/vqrcat.1 ${gz}/vqrcat.1.gz)
vqr_gzip(${PROJECT_SOURCE_DIR}/man/vqr.5 ${gz}/vqr.5.gz)
vqr_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${gz}/changelog.gz)
add_custom_target(vqr_gzipped_docs ALL DEPENDS ${vqr_gzipped})

install(FILES ${gz}/vqr2sec.1.gz ${gz}/vqrdump.1.gz ${gz}/vqredit.1.gz ${gz}/vqrcp.1.gz
  ${gz}/vqrcat.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
install(FILES ${gz}/vqr.5.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/completions/vqr2sec ${PROJECT_SOURCE_DIR}/completions/vqrdump
  ${PROJECT_SOURCE_DIR}/completions/vqredit ${PROJECT_SOURCE_DIR}/completions/vqrcp
  ${PROJECT_SOURCE_DIR}/completions/vqrcat
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT tools)
# The Python module (python/, when the tree builds it) installs as the component python.
get_cmake_property(vqr_components COMPONENTS)
set(vqr_doc_components tools dev)
if(python IN_LIST vqr_components)
  list(APPEND vqr_doc_components python)
endif()
foreach(component IN LISTS vqr_doc_components)
  string(TOUPPER ${component} upper)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${gz}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VQR_${upper}_PACKAGE} COMPONENT ${component})
endforeach()

# A stripped install (cpack with CPACK_STRIP_FILES, `cmake --install --strip`) also drops
# the compiler's .comment and .note sections, which no program needs, and the archives'
# debugging information, as a distribution's own packages have them.
# The files are paths below the prefix; a path holding a * is a pattern (then it may match
# no file at all).
function(vqr_strip_sections component options)
  set(files "${ARGN}")
  set(code [[
if(CMAKE_INSTALL_DO_STRIP)
  set(files "")
  foreach(file IN ITEMS @files@)
    if(file MATCHES "[*]")
      file(GLOB_RECURSE found RELATIVE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}"
        "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${file}")
      list(APPEND files ${found})
    else()
      list(APPEND files "${file}")
    endif()
  endforeach()
  foreach(file IN LISTS files)
    execute_process(COMMAND "@CMAKE_STRIP@" @options@ "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${file}"
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
]])
  string(CONFIGURE "${code}" code @ONLY)
  install(CODE "${code}" COMPONENT ${component})
endfunction()
vqr_strip_sections(tools "--remove-section=.comment;--remove-section=.note"
  ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vqr2sec>
  ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vqrdump>
  ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vqredit>
  ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vqrcp>
  ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vqrcat>)
vqr_strip_sections(dev
  "--strip-debug;--remove-section=.comment;--remove-section=.note;--enable-deterministic-archives"
  ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:vqr::datafile>
  ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:vqr::datetime>)
if(python IN_LIST vqr_components)
  # The module, wherever python/ installs it (lib/python3/dist-packages under /usr).
  vqr_strip_sections(python "--remove-section=.comment;--remove-section=.note"
    "lib/python*/*.so")
endif()
