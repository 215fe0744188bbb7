# Adds a source or test area when it has been started (has a CMakeLists.txt), so that areas can be
# built up one at a time without touching the files that list them.
function(orlenta_add_area name)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/CMakeLists.txt)
    add_subdirectory(${name})
  endif()
endfunction()
