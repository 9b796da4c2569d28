# The Debian packages, one per install component (install.cmake): `cpack -G DEB` in a
# build configured with -DCMAKE_INSTALL_PREFIX=/usr; packaging/build-deb does it with the
# distribution's build flags. They are
#   vqr2sec     the programs, their manual pages, vqr(5) and bash completions;
#   libvqr-dev  headers, static libraries, CMake package and pkg-config file;
#   python3-vqr the Python module, when the tree has one (a `python` install component).
# Builds are reproducible: cpack takes its time stamps from SOURCE_DATE_EPOCH.
set(CPACK_PACKAGE_NAME vqr2sec)
set(CPACK_PACKAGE_VENDOR "the vqr2sec authors")
set(CPACK_PACKAGE_CONTACT "the vqr2sec authors <vqr2sec@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tools dev)
get_cmake_property(vqr_components COMPONENTS)
if(python IN_LIST vqr_components)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${VQR_TOOLS_PACKAGE})
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
# Depends (libc6, libstdc++6, ...) from the programs' own shared-library needs.
set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION [[
convert VQR recordings to one-second sampling, inspect, copy, join and edit them
vqr2sec re-grids a multichannel recording stored as a VQR data file (a text
header and one binary sample file per channel) to a sampling interval of
exactly one second. vqrdump describes a VQR data file and checks its sample
files, prints its samples as CSV, its statistics, or a quick-look SVG plot,
and the description or the statistics as JSON. vqrcp copies, renames or cuts
a recording (channels, a window of its time grid), vqrcat joins recordings
on one time grid, vqredit changes fields of a header in place. vqr(5)
describes the file format.]])

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${VQR_DEV_PACKAGE})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION [[
libraries for VQR data files and their dates and times (development files)
The datafile library opens, creates, updates and closes VQR data files and
converts between engineering values and stored samples; the datetime library
holds instants and intervals in microseconds with their calendar and text
forms. This package holds their headers (under /usr/include/vqr), the static
libraries, a CMake package (find_package(vqr)) and a pkg-config file (vqr).]])

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${VQR_PYTHON_PACKAGE})
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
# The module is built for one interpreter version (its file name says which) and hands out
# numpy arrays; pandas is imported only when a frame is asked for.
if(Python3_VERSION_MAJOR AND Python3_VERSION_MINOR)
  math(EXPR vqr_python_next "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${vqr_python_next}), python3-numpy")
endif()
# Each feature that needs one of these imports it only when asked, naming the package.
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS
  "python3-pandas, python3-xarray, python3-dask, python3-distributed, python3-netcdf4, python3-cftime, python3-fsspec, python3-aiohttp")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION [[
Python module for VQR data files
The package vqr reads VQR data files (a text header and one binary sample file
per channel) into numpy arrays and pandas frames, and writes them from arrays,
frames and xarray datasets, through the same datafile library as the vqr2sec
tools. It brings the xarray engine "vqr" (lazy, Dask-chunked, with CF
attributes) and functions that Dask can run on its workers.]])

# cpack reads these values back from the CPackConfig.cmake that it writes: without
# verbatim variables it writes them unescaped, so that a description's double quotes end
# the string there and come out as list separators (";vqr;").
set(CPACK_VERBATIM_VARIABLES ON)
# Each package's description as written here, for .ci/package to compare with what the
# package says.
foreach(vqr_component IN ITEMS TOOLS DEV PYTHON)
  file(WRITE ${PROJECT_BINARY_DIR}/package-descriptions/${CPACK_DEBIAN_${vqr_component}_PACKAGE_NAME}
    "${CPACK_DEBIAN_${vqr_component}_DESCRIPTION}\n")
endforeach()

include(CPack)
