# The window test talks to its X server itself (screenshots, closing the
# window), so the test binary links Xlib when it is there.
find_package(X11 QUIET)
function(horizon_video_tests_link_x11)
  if(TARGET horizon_tests AND X11_FOUND)
    target_link_libraries(horizon_tests PRIVATE X11::X11)
    target_compile_definitions(horizon_tests PRIVATE HORIZON_HAVE_X11=1)
  endif()
endfunction()
cmake_language(DEFER CALL horizon_video_tests_link_x11)
