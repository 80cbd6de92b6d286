include(GoogleTest)
enable_testing()

# Sample PDFs shipped beside the project; tests skip what they need when absent.
get_filename_component(FOLIVRA_SAMPLE_PDFS ${CMAKE_SOURCE_DIR}/../shared/pdfs ABSOLUTE)

# folivra_add_tests(<module> SOURCES ... LIBS ...): one GoogleTest executable per
# module, named <module>_tests; every test is registered as "<module>.<Suite>.<Case>".
function(folivra_add_tests module)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target ${module}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    FOLIVRA_SAMPLE_PDFS="${FOLIVRA_SAMPLE_PDFS}"
    FOLIVRA_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target}
    TEST_PREFIX "${module}."
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
