# Source lists are globbed per folder so that adding a file never needs a build-file edit.
# A folder's `*_main.cpp` files are program entry points and stay out of its library.

function(zelto_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(FILTER found EXCLUDE REGEX "_main\\.cpp$")
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# A folder meant to hold a library's or a test binary's sources that holds none is a mistake
# (a moved or mistyped folder); it is said aloud at configure time instead of passing unseen.
function(zelto_warn_empty what dirs)
  message(WARNING "${what}: no sources in ${dirs} (${CMAKE_CURRENT_SOURCE_DIR})")
endfunction()

# zelto_test(NAME [SERIAL] dir... LIBS lib...): one GoogleTest binary from the given folders.
# SERIAL: each of its tests runs alone, for tests that measure real-time audio against a floor
# taken in the same run, which other tests' load on the machine would tilt.
function(zelto_test name)
  cmake_parse_arguments(T "SERIAL" "" "DIRS;LIBS" ${ARGN})
  zelto_sources(srcs ${T_DIRS})
  if(NOT srcs)
    zelto_warn_empty("test binary ${name} is not built" "${T_DIRS}")
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE zelto_test_support ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZELTO_BIN=${CMAKE_BINARY_DIR}/bin" TIMEOUT 120
               RUN_SERIAL ${T_SERIAL})
endfunction()

# zelto_module(NAME dir LIBS lib...): a loadable module from a folder's sources, named as the host
# loads drivers and DLLs (no "lib" prefix) and exporting its entry points only.
function(zelto_module name dir)
  cmake_parse_arguments(M "" "" "LIBS" ${ARGN})
  zelto_sources(srcs ${dir})
  if(NOT srcs)
    zelto_warn_empty("module ${name} is not built" ${dir})
    return()
  endif()
  add_library(${name} MODULE ${srcs})
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
endfunction()
