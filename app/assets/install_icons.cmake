# Installs the icon package (when not yet at VERSION under PREFIX), checks
# that every icon name of the code under CODE_DIR has a mapping in MAP, and
# copies the mapped files to OUTPUT.
cmake_minimum_required(VERSION 3.20)

set(package_dir ${PREFIX}/node_modules/${PACKAGE})
set(installed_version "")
if(EXISTS ${package_dir}/package.json)
  file(READ ${package_dir}/package.json package_json)
  string(JSON installed_version ERROR_VARIABLE ignored GET "${package_json}" version)
endif()
if(NOT installed_version STREQUAL VERSION)
  file(MAKE_DIRECTORY ${PREFIX})
  execute_process(
    COMMAND ${NPM} install --prefix ${PREFIX} --no-audit --no-fund --no-save ${PACKAGE}@${VERSION}
    RESULT_VARIABLE npm_result OUTPUT_VARIABLE npm_output ERROR_VARIABLE npm_output)
  if(NOT npm_result EQUAL 0)
    message(FATAL_ERROR "Could not install the icon set ${PACKAGE}@${VERSION} with npm (is the npm "
                        "registry reachable?):\n${npm_output}")
  endif()
endif()

# The mapping: "<application name> <package name>" per line, # comments.
file(STRINGS ${MAP} map_lines)
set(mapped_names "")
file(MAKE_DIRECTORY ${OUTPUT})
foreach(line IN LISTS map_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Za-z0-9_-]+)[ \t]+([A-Za-z0-9_-]+)[ \t]*$")
    message(FATAL_ERROR "${MAP}: malformed line \"${line}\"")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(source ${package_dir}/assets/bold/${CMAKE_MATCH_2}-bold.svg)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${MAP}: the icon set has no icon \"${CMAKE_MATCH_2}\" (for \"${name}\")")
  endif()
  list(APPEND mapped_names ${name})
  file(COPY_FILE ${source} ${OUTPUT}/${name}.svg ONLY_IF_DIFFERENT)
endforeach()

# Icon names in the code: SVGIcon({.name = "..."}) and icon fields and
# arguments (`.icon = "..."`, `.activeIcon = "..."`, `icon: "..."`).
file(GLOB_RECURSE code_files ${CODE_DIR}/*.h ${CODE_DIR}/*.cpp)
list(FILTER code_files EXCLUDE REGEX "/tests/")
set(missing "")
foreach(code_file IN LISTS code_files)
  file(READ ${code_file} code)
  string(REGEX MATCHALL "SVGIcon\\(\\{[ \t\r\n]*\\.name[ \t]*=[ \t]*\"[A-Za-z0-9_-]+\"|[.]([A-Za-z]*[iI]con)[ \t]*=[ \t]*\"[A-Za-z0-9_-]+\"" uses "${code}")
  foreach(use IN LISTS uses)
    string(REGEX REPLACE ".*\"([A-Za-z0-9_-]+)\"$" "\\1" name "${use}")
    if(NOT name IN_LIST mapped_names)
      list(APPEND missing "${name} (${code_file})")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES missing)
if(missing)
  list(JOIN missing "\n  " missing_text)
  message(FATAL_ERROR "Icons without a mapping in ${MAP}:\n  ${missing_text}")
endif()
