# GTestConfig.cmake - GoogleTest for the Windows cross build, built from the sources Debian ships
#
# Debian's libgtest-dev carries the sources in /usr/src/googletest; they are
# built here with the cross compiler, without kavel's warning options (they
# are not kavel's code), and offered as GTest::gtest and GTest::gtest_main.
set(_kavel_gtest_source /usr/src/googletest/googletest)
if(NOT EXISTS ${_kavel_gtest_source}/CMakeLists.txt)
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "the Debian package libgtest-dev is not installed")
  return()
endif()
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${_kavel_gtest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(target gtest gtest_main)
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS "")
  endforeach()
  foreach(target gtest gtest_main)
    if(NOT TARGET GTest::${target})  # newer sources define the names themselves
      add_library(GTest::${target} ALIAS ${target})
    endif()
  endforeach()
endif()
