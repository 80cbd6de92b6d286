# Compiler settings shared by every target of the project.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

# The program and its libraries sit in bin/; the application library in
# bin/data/ where the embedding looks for it.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(FOLIVRA_DATA_DIR ${CMAKE_BINARY_DIR}/bin/data)

add_compile_options(-Wall -Wextra)

# Paths inside the tree are written relative to it (debug information, macros),
# so that an object does not depend on the folder a clone lives in.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# ccache: the base folder and the folder-free objects above let clones of the
# same commit in different folders share the cache (CI builds a fresh clone).
# No precompiled headers: the units below already parse a shared header once
# for eight files (measured: a precompiled standard library and JSON saved
# under 10% of a unit), and GCC writes a precompiled header's bytes
# differently at each compile, so one rebuilt header made every file of its
# target miss the cache.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# The fastest linker installed: linking the large sanitizer test executables
# takes a good part of a build with the default one.
foreach(_linker mold lld)
  find_program(_linker_path ld.${_linker})
  if(_linker_path)
    add_link_options(-fuse-ld=${_linker})
    break()
  endif()
  unset(_linker_path CACHE)
endforeach()

option(FOLIVRA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(FOLIVRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # Line tables are all a sanitizer's report needs; full debug information
  # is a third of each object and slows every link.
  add_compile_options(-g1)
  add_link_options(-fsanitize=address,undefined)
endif()

# Version facts shared by the host and the application library.
configure_file(${CMAKE_CURRENT_LIST_DIR}/folivra_version.h.in
               ${CMAKE_BINARY_DIR}/generated/folivra/version.h @ONLY)
add_library(folivra_version INTERFACE)
target_include_directories(folivra_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

# folivra_compile_in_units(<target>): compiles the target's files eight to a
# unit. Most of a file's compile time goes to the headers it shares with its
# neighbours (the toolkit's widgets, the standard library, and with the
# sanitizers their inline code); a unit parses and emits them once.
# FOLIVRA_UNITY_BUILD=OFF compiles every file alone, e.g. to see which file
# a unit's error comes from.
option(FOLIVRA_UNITY_BUILD "Compile the libraries and tests eight files to a unit" ON)
function(folivra_compile_in_units target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${FOLIVRA_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 8)
endfunction()
