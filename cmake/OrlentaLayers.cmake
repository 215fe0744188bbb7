include_guard(GLOBAL)

# orlenta_layer_headers(<target> <folder> [ROOT <dir>])
#
# Makes the headers of <folder> (a folder below src/, or below ROOT) reachable as "<folder>/X.h"
# for <target> and for whatever links it, and nothing else of the source tree. A layer thus sees a
# header of another layer only when it links that layer, and the layers link downwards only:
# an include that points up does not compile. The include root is a folder of the build tree
# holding one symbolic link, layers/<target>/<folder> -> <ROOT>/<folder>.
#
# A library of its own folder says, after add_library():
#   orlenta_layer_headers(orlenta_session session)
#   target_link_libraries(orlenta_session PUBLIC orlenta_tags)   # the layers below it, only
function(orlenta_layer_headers target folder)
  cmake_parse_arguments(ARG "" "ROOT" "" ${ARGN})
  if(NOT ARG_ROOT)
    set(ARG_ROOT ${CMAKE_SOURCE_DIR}/src)
  endif()
  set(source ${ARG_ROOT}/${folder})
  if(NOT IS_DIRECTORY ${source})
    message(FATAL_ERROR "orlenta_layer_headers(${target}): ${source} is not a folder")
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${source} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
