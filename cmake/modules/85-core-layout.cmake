# The core's and the virtual PC's functions keep their addresses when the host
# grows (cmake/core-first.ld): relinked with filler before the host, by the
# build's own ninja link line.
if(HORIZON_TESTS AND CMAKE_GENERATOR MATCHES "Ninja")
  add_test(NAME core_layout COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-core-layout ${CMAKE_BINARY_DIR})
endif()
