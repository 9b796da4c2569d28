# Finds what the Python module needs and settles VQR_PYTHON. The module is built for the
# interpreter Python3_EXECUTABLE names; Debian's /usr/bin/python3 is the default where it
# exists, since the python3 first on a PATH may be another installation without numpy.
# Anything missing turns the module off with one message; it never fails the configure.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Interpreter the Python module is built for")
endif()

if(VQR_FUZZ OR VQR_SANITIZE_THREAD OR CMAKE_CROSSCOMPILING)
  # The fuzz build instruments the libraries for its targets only, an interpreter does not
  # take the thread sanitizer's runtime, and a cross build has no interpreter to test with.
  set(vqr_python_default OFF)
else()
  set(vqr_python_default ON)
endif()
option(VQR_PYTHON "Build the Python module vqr (needs pybind11, the Python headers and numpy)"
  ${vqr_python_default})

if(VQR_PYTHON)
  set(vqr_python_missing "")
  find_package(Python3 QUIET COMPONENTS Interpreter Development.Module)
  if(Python3_FOUND)
    # pybind11 builds for the Python3 found above.
    find_package(pybind11 2.6 CONFIG QUIET)
  endif()
  if(NOT Python3_FOUND)
    set(vqr_python_missing "no Python 3 interpreter with its headers (python3-dev)")
  elseif(NOT pybind11_FOUND)
    set(vqr_python_missing "pybind11 not found (pybind11-dev)")
  else()
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "import numpy"
      RESULT_VARIABLE vqr_numpy_result OUTPUT_QUIET ERROR_QUIET)
    if(NOT vqr_numpy_result EQUAL 0)
      set(vqr_python_missing "${Python3_EXECUTABLE} cannot import numpy (python3-numpy)")
    endif()
  endif()
  if(vqr_python_missing STREQUAL "")
    message(STATUS "Python module vqr: on, for ${Python3_EXECUTABLE} (Python ${Python3_VERSION})")
    # The libraries are linked into a shared module.
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    # Where the module is installed, relative to the prefix: Debian's interpreter looks in
    # lib/python3/dist-packages under /usr; any other prefix gets the interpreter's own
    # lib/pythonX.Y/site-packages. -DVQR_PYTHON_INSTALL_DIR=DIR chooses another place.
    if(DEFINED VQR_PYTHON_INSTALL_DIR)
    elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
      set(VQR_PYTHON_INSTALL_DIR lib/python3/dist-packages)
    else()
      set(VQR_PYTHON_INSTALL_DIR
        lib/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/site-packages)
    endif()
  else()
    message(STATUS "Python module vqr: off, ${vqr_python_missing}")
    set(VQR_PYTHON OFF)
  endif()
endif()
