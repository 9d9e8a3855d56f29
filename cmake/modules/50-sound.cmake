# mxmtool's play command parses its options with CLI11 (header only).
if(TARGET mxmtool AND TARGET CLI11::CLI11)
  target_link_libraries(mxmtool PRIVATE CLI11::CLI11)
endif()
