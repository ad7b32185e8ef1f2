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

# The standard and GoogleTest headers every test's precompiled header holds:
# GoogleTest and GoogleMock cost more to parse than most tests.
set(QUORIN_TEST_PCH_HEADERS
    <gtest/gtest.h> <gmock/gmock.h> <string> <string_view> <vector> <memory> <optional> <functional>)

# quorin_test_pch() makes the one precompiled header the tests of a library
# reuse unless the library names its own (quorin_library_test_pch).
function(quorin_test_pch)
  add_library(quorin_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  target_link_libraries(quorin_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(quorin_test_pch PRIVATE ${QUORIN_TEST_PCH_HEADERS})
endfunction()

# quorin_library_test_pch(NAME LIBS libs... HEADERS <header>...) makes a
# precompiled header for the tests of a library whose tests share heavy
# headers of their own (the framework's fixtures): the common headers plus
# HEADERS, compiled with the same usage requirements as those tests (LIBS),
# or the compiler would refuse it.
function(quorin_library_test_pch name)
  if(NOT QUORIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(P "" "" "LIBS;HEADERS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  target_link_libraries(${name} PRIVATE ${P_LIBS} GTest::gtest GTest::gmock)
  target_precompile_headers(${name} PRIVATE ${QUORIN_TEST_PCH_HEADERS} ${P_HEADERS})
endfunction()

# quorin_add_test(NAME LABELS SOURCES... LIBS... [PCH target]
#                 [OWN_PROCESS filter...]) registers one gtest binary, one
# ctest entry per case (or per binary under QUORIN_TEST_PER_BINARY, where the
# cases matching an OWN_PROCESS gtest filter get an entry of their own);
# LABELS is one label or a ;-list.
function(quorin_add_test name labels)
  cmake_parse_arguments(T "" "PCH" "SOURCES;LIBS;OWN_PROCESS" ${ARGN})
  if(NOT T_PCH)
    set(T_PCH quorin_test_pch)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM ${T_PCH})
  if(QUORIN_TEST_PER_BINARY)
    # Every case of the binary in one process, which is why a case must leave
    # no state behind (environment, loggers, signal handlers, globals) that
    # another one could see.
    if(T_OWN_PROCESS)
      list(JOIN T_OWN_PROCESS ":" own)
      add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${own})
      add_test(NAME ${name}_own_process COMMAND ${name} --gtest_filter=${own})
      set_tests_properties(${name}_own_process PROPERTIES LABELS "${labels}" TIMEOUT 900)
    else()
      add_test(NAME ${name} COMMAND ${name})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 900)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # The discovery script flattens a list-valued property, so the labels are
  # set by a second include file that runs after it, on the list of test
  # names discovery leaves in ${name}_TESTS.
  set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_script}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()

# quorin_module_tests(LIBRARY [LIBS extra...] [PCH target FOLDERS f...]
#                     [OWN_PROCESS folder:filter...])
# One test binary per module folder of lib/LIBRARY/ that holds *_test.cpp
# files, labelled by the folder's name (lib/quorin_common/wire -> "wire");
# the library's root folder is labelled by the library's name. Each test
# file's stem is a label too (zss/fields_test.cpp -> "fields"), so an area
# smaller than a folder can be run on its own. The binaries of FOLDERS
# (paths below lib/LIBRARY/, "." the root) reuse the precompiled header PCH
# instead of the common one. OWN_PROCESS names, by folder, the cases that
# run in a process of their own when a binary is one entry.
function(quorin_module_tests library)
  if(NOT QUORIN_TESTS)
    return()
  endif()
  cmake_parse_arguments(M "" "PCH" "LIBS;FOLDERS;OWN_PROCESS" ${ARGN})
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
    file(RELATIVE_PATH rel_folder ${dir} ${folder})
    if(rel_folder STREQUAL "")
      set(rel_folder ".")
    endif()
    set(pch "")
    if(rel_folder IN_LIST M_FOLDERS)
      set(pch ${M_PCH})
    endif()
    set(own "")
    foreach(entry ${M_OWN_PROCESS})
      string(FIND "${entry}" ":" colon)
      string(SUBSTRING "${entry}" 0 ${colon} entry_folder)
      math(EXPR colon "${colon} + 1")
      string(SUBSTRING "${entry}" ${colon} -1 entry_filter)
      if(entry_folder STREQUAL rel_folder)
        list(APPEND own ${entry_filter})
      endif()
    endforeach()
    quorin_add_test(${target} "${labels}" SOURCES ${folder_tests} LIBS ${library} ${M_LIBS} PCH ${pch}
                    OWN_PROCESS ${own})
  endforeach()
endfunction()

# quorin_layered_library(NAME [LIBS deps...])
# Like quorin_library, but each module folder of lib/NAME/ is an OBJECT
# library of its own, NAME_<folder>, linking the folders of the layers below
# it, and NAME is the static library of all of them. The layers are the
# numbered lines of the top README.md's map that start with the folders, one
# line per layer, lowest first:
#   1. `core/`, `perf/`: ...
# A folder's sources may include only its own folder and the folders of the
# lines above it; the build checks each folder's includes before compiling
# it (cmake/check_layers.cmake). Every folder but testing/ must be on a line.
function(quorin_layered_library name)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  set(dir ${QUORIN_LIB_ROOT}/${name})
  set(readme ${PROJECT_SOURCE_DIR}/README.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
  file(STRINGS ${readme} lines REGEX "^ *[0-9]+\\. `[a-z0-9_]+/`")
  set(below "")
  set(placed "")
  set(targets "")
  foreach(line ${lines})
    string(REGEX MATCH "^ *[0-9]+\\. (`[a-z0-9_]+/`(, )?)+" head "${line}")
    string(REGEX MATCHALL "`[a-z0-9_]+/`" folders "${head}")
    set(layer "")
    foreach(f ${folders})
      string(REGEX REPLACE "^`(.*)/`$" "\\1" f "${f}")
      if(NOT IS_DIRECTORY ${dir}/${f})
        continue()  # another library's line
      endif()
      list(APPEND layer ${f})
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/${f}/*.cpp)
      file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${dir}/${f}/*.hpp)
      list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
      set(target ${name}_${f})
      add_library(${target} OBJECT ${sources})
      target_include_directories(${target} PUBLIC ${QUORIN_LIB_ROOT})
      target_link_libraries(${target} PUBLIC ${L_LIBS} ${below})
      # The check runs before the folder compiles and again when one of its
      # files changes.
      string(REPLACE ";" "," below_folders "${placed}")
      set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layers/${f}.checked)
      add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DLIBRARY=${name} -DROOT=${dir} -DFOLDER=${f} "-DBELOW=${below_folders}"
                -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
        DEPENDS ${sources} ${headers} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
        COMMENT "Checking the includes of ${name}/${f}/ against the layers")
      add_custom_target(${target}_layer_check DEPENDS ${stamp})
      add_dependencies(${target} ${target}_layer_check)
    endforeach()
    foreach(f ${layer})
      list(APPEND below ${name}_${f})
      list(APPEND placed ${f})
    endforeach()
  endforeach()
  file(GLOB entries LIST_DIRECTORIES true ${dir}/*)
  foreach(e ${entries})
    get_filename_component(f ${e} NAME)
    if(IS_DIRECTORY ${e} AND NOT f STREQUAL "testing" AND NOT f IN_LIST placed)
      message(FATAL_ERROR "lib/${name}/${f}/ is on no line of README.md's layer map")
    endif()
  endforeach()
  add_library(${name} STATIC)
  target_link_libraries(${name} PUBLIC ${below})
endfunction()

# quorin_unity_groups() gives every target of the project that builds as a
# unity build (CMAKE_UNITY_BUILD, the CI trees) groups of at most
# CMAKE_UNITY_BUILD_BATCH_SIZE sources none of which declares an internal
# name that another declares or uses (cmake/unity_groups.py): sources are
# written with translation-unit-local helpers in mind, and many share short
# names. A source the groups leave out compiles on its own.
function(quorin_unity_groups)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  if(NOT size)
    set(size 8)
  endif()
  set(dirs ${PROJECT_SOURCE_DIR})
  set(listing "")
  set(scanned "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      foreach(source ${sources})
        if(NOT source MATCHES "\\.cpp$")
          continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
        if(NOT EXISTS ${source})
          continue()  # generated
        endif()
        string(APPEND listing "${target} ${source}\n")
        list(APPEND scanned ${source})
      endforeach()
      set_property(TARGET ${target} PROPERTY UNITY_BUILD_MODE GROUP)
    endforeach()
  endwhile()
  set(list_file ${PROJECT_BINARY_DIR}/unity_sources.txt)
  file(WRITE ${list_file} "${listing}")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py ${size} ${list_file}
                  OUTPUT_VARIABLE groups RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake/unity_groups.py failed (${status})")
  endif()
  string(REPLACE "\n" ";" groups "${groups}")
  foreach(line ${groups})
    if(line MATCHES "^([^ ]+) ([0-9]+) (.+)$")
      set_source_files_properties(${CMAKE_MATCH_3} TARGET_DIRECTORY ${CMAKE_MATCH_1}
                                  PROPERTIES UNITY_GROUP ${CMAKE_MATCH_1}.${CMAKE_MATCH_2})
    endif()
  endforeach()
  # The groups are made again when a source changes: a new helper may clash
  # with its group.
  list(REMOVE_DUPLICATES scanned)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/cmake/unity_groups.py ${scanned})
endfunction()
