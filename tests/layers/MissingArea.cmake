# Run by CTest in script mode: an area named in a list but without a folder stops the configure step.
include(${ORLENTA_SOURCE_DIR}/cmake/OrlentaAreas.cmake)
orlenta_add_area(no-such-area)
