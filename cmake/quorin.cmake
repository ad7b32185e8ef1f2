# Build helpers shared by every library of lib/.
#
# lib/ is the one include root: a file's path below lib/ is its include path,
# so every library adds just that folder to its include directories.

set(QUORIN_LIB_ROOT ${PROJECT_SOURCE_DIR}/lib)

# quorin_library(NAME [LIBS deps...])
# A static library from every .cpp under lib/NAME/ except tests and the
# test-only testing/ folder.
function(quorin_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  set(dir ${QUORIN_LIB_ROOT}/${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "^${dir}/testing/")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${QUORIN_LIB_ROOT})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# quorin_test_pch() makes the one precompiled header every test binary
# reuses: GoogleTest and GoogleMock cost more to parse than most tests.
function(quorin_test_pch)
  add_library(quorin_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  target_link_libraries(quorin_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(quorin_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <string> <string_view> <vector> <memory> <optional> <functional>)
endfunction()

# quorin_add_test(NAME LABELS SOURCES... LIBS...) registers one gtest binary;
# LABELS is one label or a ;-list.
function(quorin_add_test name labels)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM quorin_test_pch)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # The discovery script flattens a list-valued property, so the labels are
  # set by a second include file that runs after it, on the list of test
  # names discovery leaves in ${name}_TESTS.
  set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_script}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()

# quorin_module_tests(LIBRARY [LIBS extra...])
# One test binary per module folder of lib/LIBRARY/ that holds *_test.cpp
# files, labelled by the folder's name (lib/quorin_common/wire -> "wire");
# the library's root folder is labelled by the library's name. Each test
# file's stem is a label too (zss/fields_test.cpp -> "fields"), so an area
# smaller than a folder can be run on its own.
function(quorin_module_tests library)
  if(NOT QUORIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(M "" "" "LIBS" ${ARGN})
  set(dir ${QUORIN_LIB_ROOT}/${library})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  set(folders "")
  foreach(t ${tests})
    get_filename_component(folder ${t} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder ${folders})
    file(GLOB folder_tests CONFIGURE_DEPENDS ${folder}/*_test.cpp)
    if(folder STREQUAL dir)
      set(label ${library})
      set(target ${library}_tests)
    else()
      get_filename_component(label ${folder} NAME)
      file(RELATIVE_PATH rel ${dir} ${folder})
      string(REPLACE "/" "_" rel ${rel})
      set(target ${library}_${rel}_tests)
    endif()
    set(labels ${label})
    foreach(t ${folder_tests})
      get_filename_component(stem ${t} NAME_WE)
      string(REGEX REPLACE "_test$" "" stem ${stem})
      list(APPEND labels ${stem})
    endforeach()
    list(REMOVE_DUPLICATES labels)
    quorin_add_test(${target} "${labels}" SOURCES ${folder_tests} LIBS ${library} ${M_LIBS})
  endforeach()
endfunction()
