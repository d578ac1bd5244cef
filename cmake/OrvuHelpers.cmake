# orvu_add_library(<area> [DEPS ...])
# Builds src/<area> into the static library orvu_<area> from every source file in the folder.
function(orvu_add_library area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX ".*\\.cpp$")
  if(cpp)
    add_library(orvu_${area} STATIC ${sources})
    target_include_directories(orvu_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(orvu_${area} PUBLIC ${ARG_DEPS})
    if(ORVU_TEST_PCH)
      # Where the compiler reads a precompiled header lazily (clang), each library parses Qt Core
      # once instead of once per source: about half the sanitizer build's time on the libraries.
      # (Adding the other Qt modules a library uses saved nothing more.)
      target_precompile_headers(orvu_${area} PRIVATE <QtCore>)
    endif()
  else()
    # A subsystem without code yet: an interface target so its dependants still link.
    add_library(orvu_${area} INTERFACE ${sources})
    target_include_directories(orvu_${area} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(orvu_${area} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# orvu_add_test_area(<area> [SUBFOLDERS] LIBS ... [ENV ...] [NEEDS_VIEWS tst_<name> ...])
# Every tests/<area>/tst_*.cpp (with SUBFOLDERS, also every tests/<area>/<folder>/tst_*.cpp)
# becomes one QtTest executable registered with CTest as <area>.tst_<name>; the other sources of
# tests/<area> form a support library shared by the area's tests. Below the views, with
# ORVU_CORE_TESTS off, only the suites named in NEEDS_VIEWS are built (the support library is
# built when another area's suite links it).
function(orvu_add_test_area area)
  cmake_parse_arguments(ARG "SUBFOLDERS" "" "LIBS;ENV;LABELS;NEEDS_VIEWS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  if(ARG_SUBFOLDERS)
    file(GLOB folder_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/tst_*.cpp)
    list(APPEND tests ${folder_tests})
  endif()
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(REMOVE_ITEM support ${tests})
  set(built_tests ${tests})
  if(NOT ORVU_CORE_TESTS AND NOT area STREQUAL "ui")
    set(built_tests "")
    foreach(src ${tests})
      get_filename_component(name ${src} NAME_WE)
      if(name IN_LIST ARG_NEEDS_VIEWS)
        list(APPEND built_tests ${src})
      endif()
    endforeach()
  endif()
  set(support_lib "")
  if(support)
    set(support_lib orvu_test_support_${area})
    add_library(${support_lib} STATIC ${support})
    if(NOT built_tests)
      set_target_properties(${support_lib} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
    target_link_libraries(${support_lib} PUBLIC ${ARG_LIBS} Qt6::Test)
    target_include_directories(${support_lib} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${support_lib} PUBLIC
      ORVU_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  endif()
  set(pch_owner "")
  foreach(src ${built_tests})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${support_lib} Qt6::Test)
    if(ORVU_TEST_PCH)
      # The area's suites share one precompiled header of Qt Core and Qt Test.
      # (The suite's moc output is included by its own source: the generated
      # mocs_compilation.cpp is empty and compiles faster without.)
      if(pch_owner)
        target_precompile_headers(${name} REUSE_FROM ${pch_owner})
      else()
        target_precompile_headers(${name} PRIVATE <QtCore> <QtTest>)
        set(pch_owner ${name})
      endif()
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    target_compile_definitions(${name} PRIVATE
      ORVU_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    add_test(NAME ${area}.${name} COMMAND ${name})
    set_tests_properties(${area}.${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}"
      LABELS "${area};${ARG_LABELS}"
      TIMEOUT 600)
  endforeach()
endfunction()
