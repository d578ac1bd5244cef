# orvu_add_library(<area> [DEPS ...])
# Builds src/<area> into the static library orvu_<area> from every source file in the folder.
function(orvu_add_library area)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX ".*\\.cpp$")
  if(ORVU_FUZZ)
    # clang 14 cannot emit UBSan checks in coroutine frames ("Cannot represent a difference
    # across sections"); coroutine sources keep coverage and ASan in fuzz builds.
    foreach(file ${cpp})
      file(READ ${file} content)
      if(content MATCHES "co_await|co_return")
        set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=undefined")
      endif()
    endforeach()
  endif()
  if(cpp)
    add_library(orvu_${area} STATIC ${sources})
    target_include_directories(orvu_${area} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(orvu_${area} PUBLIC ${ARG_DEPS})
  else()
    # A subsystem without code yet: an interface target so its dependants still link.
    add_library(orvu_${area} INTERFACE ${sources})
    target_include_directories(orvu_${area} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(orvu_${area} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# orvu_add_test_area(<area> [SUBFOLDERS] LIBS ... [ENV ...])
# Every tests/<area>/tst_*.cpp (with SUBFOLDERS, also every tests/<area>/<folder>/tst_*.cpp)
# becomes one QtTest executable registered with CTest as <area>.tst_<name>; the other sources of
# tests/<area> form a support library shared by the area's tests.
function(orvu_add_test_area area)
  cmake_parse_arguments(ARG "SUBFOLDERS" "" "LIBS;ENV;LABELS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  if(ARG_SUBFOLDERS)
    file(GLOB folder_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/tst_*.cpp)
    list(APPEND tests ${folder_tests})
  endif()
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(REMOVE_ITEM support ${tests})
  set(support_lib "")
  if(support)
    set(support_lib orvu_test_support_${area})
    add_library(${support_lib} STATIC ${support})
    target_link_libraries(${support_lib} PUBLIC ${ARG_LIBS} Qt6::Test)
    target_include_directories(${support_lib} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${support_lib} PUBLIC
      ORVU_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  endif()
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${support_lib} Qt6::Test)
    target_compile_definitions(${name} PRIVATE
      ORVU_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    add_test(NAME ${area}.${name} COMMAND ${name})
    set_tests_properties(${area}.${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}"
      LABELS "${area};${ARG_LABELS}"
      TIMEOUT 600)
  endforeach()
endfunction()
