# Run by CTest as it starts (a test include file): lists a GoogleTest
# executable's suites and registers one test per suite. The list is kept
# beside the executable and made again only when the executable changed.

function(folivra_register_suites executable module suites_file working_dir)
  if(NOT EXISTS "${executable}")
    add_test("${module}.NOT_BUILT" "${executable}")
    return()
  endif()
  if(NOT EXISTS "${suites_file}" OR "${executable}" IS_NEWER_THAN "${suites_file}")
    execute_process(COMMAND "${executable}" --gtest_list_tests
                    WORKING_DIRECTORY "${working_dir}"
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(WARNING "${executable} --gtest_list_tests failed (${result}): ${errors}")
      add_test("${module}.LISTING_FAILED" "${executable}" --gtest_list_tests)
      return()
    endif()
    # Suite lines start in the first column and end with "."; cases are
    # indented below them.
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        list(APPEND suites "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    file(WRITE "${suites_file}" "${suites}")
  endif()
  file(READ "${suites_file}" suites)
  foreach(suite IN LISTS suites)
    set(name "${module}.${suite}")
    add_test("${name}" "${executable}" "--gtest_filter=${suite}.*" --gtest_brief=1)
    set_tests_properties("${name}" PROPERTIES
      WORKING_DIRECTORY "${working_dir}"
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
