# mxmtool's play command parses its options with CLI11 (header only).
if(TARGET mxmtool AND TARGET CLI11::CLI11)
  target_link_libraries(mxmtool PRIVATE CLI11::CLI11)
endif()

# The sound benchmark compares with libopenmpt when it is installed. The
# benchmark target is made after the modules, so this runs at the end.
pkg_check_modules(OPENMPT QUIET IMPORTED_TARGET libopenmpt)
function(horizon_sound_bench)
  if(TARGET horizon_bench)
    target_compile_definitions(horizon_bench PRIVATE HORIZON_BUILD_DIR="${CMAKE_BINARY_DIR}")
    if(TARGET PkgConfig::OPENMPT)
      target_link_libraries(horizon_bench PRIVATE PkgConfig::OPENMPT)
      target_compile_definitions(horizon_bench PRIVATE HORIZON_HAVE_OPENMPT=1)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL horizon_sound_bench)
