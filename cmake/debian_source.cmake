# lorvane_debian_source(<package> <version> <out_var>)
# Unpacks a pinned version of a Debian source package into the build folder once, and sets
# <out_var> to its directory. Later configurations reuse the unpacked tree.
function(lorvane_debian_source package version out_var)
  set(work ${CMAKE_BINARY_DIR}/debian-source)
  set(dir ${work}/${package}-${version})
  if(NOT EXISTS ${dir}/.unpacked)
    message(STATUS "Fetching Debian's source of ${package} ${version}")
    execute_process(
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch_debian_source.sh ${package} ${version} ${work} ${dir}
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "Could not fetch Debian's source package ${package} ${version}")
    endif()
  endif()
  set(${out_var} ${dir} PARENT_SCOPE)
endfunction()
