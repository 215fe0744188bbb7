include_guard(GLOBAL)

# Adds a source, test, fuzz or benchmark area. Every folder a list names must be there: an area
# that silently drops out of the build would take its code and its tests with it. Name a folder
# in its list once it has a CMakeLists.txt.
function(orlenta_add_area name)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/CMakeLists.txt)
    file(RELATIVE_PATH listed ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${name})
    file(RELATIVE_PATH list ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR
      "The area ${listed} is listed in ${list} but has no CMakeLists.txt. "
      "Add the folder with its CMakeLists.txt, or take it off the list.")
  endif()
  add_subdirectory(${name})
endfunction()
