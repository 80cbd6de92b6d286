enable_testing()

# Sample PDFs shipped beside the project; tests skip what they need when absent.
get_filename_component(FOLIVRA_SAMPLE_PDFS ${CMAKE_SOURCE_DIR}/../shared/pdfs ABSOLUTE)

# folivra_add_tests(<module> SOURCES ... LIBS ...): one GoogleTest executable per
# module, named <module>_tests. Each test suite is one CTest entry,
# "<module>.<Suite>", run in one process: starting a sanitizer build's process
# costs more than most cases, so a process per case would spend the test time
# on start-up. GoogleTest's own output names every case that fails.
function(folivra_add_tests module)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target ${module}_tests)
  add_executable(${target} ${ARG_SOURCES})
  folivra_compile_in_units(${target})
  # The sanitizers' check data is mostly pointers, about 2 MB a test file: in
  # a position-independent executable the loader relocates all of it at every
  # start, which took longer than most suites' cases.
  target_link_options(${target} PRIVATE -no-pie)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} folivra_test_paths folivra_second_reader
                        GTest::gtest GTest::gmock GTest::gtest_main)

  # The suites are listed when CTest starts, from the executable as built.
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake CONTENT
"include(\"${FOLIVRA_CMAKE_DIR}/FolivraTestSuites.cmake\")
folivra_register_suites(\"$<TARGET_FILE:${target}>\" \"${module}\" \"${suites_file}\" \"${CMAKE_CURRENT_BINARY_DIR}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
               ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
endfunction()

find_program(FOLIVRA_PYTHON3 python3 REQUIRED)

# The application library's folders include only the layers below them.
add_test(NAME build.layers COMMAND ${FOLIVRA_PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_SOURCE_DIR})

# Files compiled in one unit see each other's private helpers; a second
# helper of the same name may silently take over the first one's calls.
if(FOLIVRA_UNITY_BUILD)
  add_test(NAME build.unit_names
           COMMAND ${FOLIVRA_PYTHON3} ${CMAKE_SOURCE_DIR}/scripts/check-unit-names ${CMAKE_BINARY_DIR})
endif()
