# toml++ comes from the system package with the fixes of cmake/patches/tomlplusplus-*.patch
# applied to a copy of its headers made here, at configure time. The copy lives in
# TAVRO_TOMLPP_INCLUDE_DIR (it holds toml++/toml.h); every target that includes
# <toml++/toml.h> must find it there before the system's folder. tavro_lib puts it first on
# its PUBLIC include path, so whatever links tavro_lib gets it; a target that compiles the
# sources without tavro_lib adds it itself:
#   target_include_directories(T SYSTEM BEFORE PRIVATE ${TAVRO_TOMLPP_INCLUDE_DIR})
# A patch that does not apply stops the configure.
find_program(TAVRO_PATCH_EXECUTABLE patch)
if(NOT TAVRO_PATCH_EXECUTABLE)
  message(FATAL_ERROR "`patch` is needed to build toml++'s headers (see scripts/setup)")
endif()
find_path(TAVRO_SYSTEM_TOMLPP_DIR toml++/toml.h HINTS ${TOMLPP_INCLUDE_DIRS})
if(NOT TAVRO_SYSTEM_TOMLPP_DIR)
  message(FATAL_ERROR "toml++/toml.h not found (libtomlplusplus-dev)")
endif()

set(TAVRO_TOMLPP_INCLUDE_DIR ${CMAKE_BINARY_DIR}/tomlplusplus)
set(_staging ${CMAKE_BINARY_DIR}/tomlplusplus-staging)
file(GLOB _patches ${CMAKE_SOURCE_DIR}/cmake/patches/tomlplusplus-*.patch)
list(SORT _patches)
file(GLOB_RECURSE _system_headers ${TAVRO_SYSTEM_TOMLPP_DIR}/toml++/*)
# A changed patch or system header configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_patches} ${_system_headers})

file(REMOVE_RECURSE ${_staging})
file(COPY ${TAVRO_SYSTEM_TOMLPP_DIR}/toml++ DESTINATION ${_staging})
foreach(_patch ${_patches})
  execute_process(
    COMMAND ${TAVRO_PATCH_EXECUTABLE} -p1 --batch --forward --silent --no-backup-if-mismatch
            --reject-file=- -i ${_patch}
    WORKING_DIRECTORY ${_staging}
    RESULT_VARIABLE _rc
    OUTPUT_VARIABLE _out
    ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${_patch} does not apply to ${TAVRO_SYSTEM_TOMLPP_DIR}/toml++:\n${_out}")
  endif()
endforeach()

# Only files whose bytes changed are replaced, so configuring again rebuilds nothing.
file(GLOB_RECURSE _staged RELATIVE ${_staging} ${_staging}/*)
file(GLOB_RECURSE _installed RELATIVE ${TAVRO_TOMLPP_INCLUDE_DIR} ${TAVRO_TOMLPP_INCLUDE_DIR}/*)
foreach(_file ${_installed})
  if(NOT _file IN_LIST _staged)
    file(REMOVE ${TAVRO_TOMLPP_INCLUDE_DIR}/${_file})
  endif()
endforeach()
foreach(_file ${_staged})
  get_filename_component(_dir ${TAVRO_TOMLPP_INCLUDE_DIR}/${_file} DIRECTORY)
  file(MAKE_DIRECTORY ${_dir})
  file(COPY_FILE ${_staging}/${_file} ${TAVRO_TOMLPP_INCLUDE_DIR}/${_file} ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE ${_staging})
