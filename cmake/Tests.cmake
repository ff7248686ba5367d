# Registers a suite of tests of the calling folder: one executable built from its source
# files, each of its test cases a CTest test of its own, run with the offscreen Qt platform.
# One executable per suite rather than per file: every window test links all of the
# windows, and the links and the test discovery were a quarter of the build.
#
#   tamvik_add_tests(PREFIX name             the suite: its CTest label and its target tests_<name>
#                    [NAME target]           the executable (default: <name>_tests)
#                    [SOURCES file...]       these files (default: every *Test.cpp of the folder
#                                            that no earlier call of the folder took)
#                    [MAIN library | OWN_MAIN]  main() from the library (default GoogleTest's),
#                                            or from one of the sources
#                    [LIBS library...] [INCLUDES dir...] [DEFINES name=value...]
#                    [DEPENDS target...]     built before the tests (plug-ins they load)
#                    [ENV VAR=value...]      the tests' environment
#                    [RESOURCE_LOCK name...]) tests holding the same lock never run side by side
#
# The files of a suite share one program: a file keeps its helpers and fixtures in an
# anonymous namespace, or they clash with another file's of the same name.
#
# Tests of a suite that need a lock the others do not (a private JACK server, say) go
# first in a call of their own with SOURCES and RESOURCE_LOCK; the folder's default call
# then leaves them out.
function(tamvik_add_tests)
  cmake_parse_arguments(T "OWN_MAIN" "PREFIX;NAME;MAIN" "SOURCES;LIBS;INCLUDES;DEFINES;DEPENDS;ENV;RESOURCE_LOCK" ${ARGN})
  if(TAMVIK_SANITIZE STREQUAL "thread")
    list(APPEND T_ENV "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  elseif(TAMVIK_SANITIZE STREQUAL "address")
    list(APPEND T_ENV "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")
  endif()
  get_directory_property(taken TAMVIK_TAKEN_TESTS)
  if(T_SOURCES)
    list(TRANSFORM T_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
  else()
    file(GLOB T_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp")
    if(taken)
      list(REMOVE_ITEM T_SOURCES ${taken})
    endif()
  endif()
  if(NOT T_SOURCES)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY TAMVIK_TAKEN_TESTS ${T_SOURCES})
  if(T_OWN_MAIN)
    set(main "")
  elseif(T_MAIN)
    set(main ${T_MAIN})
  else()
    set(main GTest::gtest_main)
  endif()
  if(NOT T_NAME)
    set(T_NAME ${T_PREFIX}_tests)
  endif()

  # Each prefix is a suite: a target that builds its tests and a CTest label that runs them
  # (the sanitizer builds take only some suites).
  if(NOT TARGET tests_${T_PREFIX})
    add_custom_target(tests_${T_PREFIX})
  endif()
  list(PREPEND T_ENV "QT_QPA_PLATFORM=offscreen")
  set(target ${T_NAME})
  add_executable(${target} ${T_SOURCES})
  add_dependencies(tests_${T_PREFIX} ${target})
  target_include_directories(${target} PRIVATE ${T_INCLUDES})
  target_link_libraries(${target} PRIVATE ${main} ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE ${T_DEFINES})
  # Line tables are all a failed test's backtrace needs; the full debug information of the
  # window tests' many headers was a large part of their compile time.
  target_compile_options(${target} PRIVATE -g1)
  if(T_DEPENDS)
    add_dependencies(${target} ${T_DEPENDS})
  endif()
  set(lock "")
  if(T_RESOURCE_LOCK)
    set(lock "RESOURCE_LOCK \"${T_RESOURCE_LOCK}\"")
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  # The properties go on in a file CTest reads after the discovered list: handed to
  # gtest_discover_tests, a list of variables is split at its ";" into property names
  # and values, and the variables after the first (and what follows them) are lost.
  set(properties "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
  file(CONFIGURE OUTPUT "${properties}" @ONLY CONTENT "if(@target@_TESTS)
  set_tests_properties(\${@target@_TESTS} PROPERTIES ENVIRONMENT [==[@T_ENV@]==] LABELS @T_PREFIX@ @lock@)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties}")
endfunction()

# Window tests: tamvik_add_tests on the main window fixture of tests/support/window, with
# the program's own application object, the scripted dialogs and the fake service. Unless
# OWN_DRIVERS is given, no driver registry is found (the tests that need one write it).
#   tamvik_window_tests(prefix [NAME target] [SOURCES ...] [OWN_DRIVERS] [LIBS ...]
#                       [INCLUDES ...] [DEFINES ...] [DEPENDS ...] [ENV ...] [RESOURCE_LOCK ...])
function(tamvik_window_tests prefix)
  cmake_parse_arguments(W "OWN_DRIVERS" "NAME" "SOURCES;LIBS;INCLUDES;DEFINES;DEPENDS;ENV;RESOURCE_LOCK" ${ARGN})
  if(NOT W_OWN_DRIVERS)
    list(APPEND W_ENV "VANTREL_DRIVERS=/nonexistent/vantrel-drivers.ini")
  endif()
  set(extra "")
  foreach(arg IN ITEMS NAME SOURCES RESOURCE_LOCK)
    if(W_${arg})
      list(APPEND extra ${arg} ${W_${arg}})
    endif()
  endforeach()
  tamvik_add_tests(PREFIX ${prefix} ${extra}
    MAIN tamvik_app_test_main
    LIBS tamvik_gui tamvik_test_ui tamvik_test_support tamvik_fake_service tamvik_test_alsa Qt6::Test ${W_LIBS}
    INCLUDES ${W_INCLUDES}
    DEFINES ${W_DEFINES}
    DEPENDS ${W_DEPENDS}
    ENV ${W_ENV})
endfunction()
