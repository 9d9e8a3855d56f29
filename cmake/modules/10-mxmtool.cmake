# mxmtool: every .cpp under tools/mxmtool is one sub-command (plus main.cpp).
file(GLOB MXMTOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/mxmtool/*.cpp)
add_executable(mxmtool ${MXMTOOL_SOURCES})
target_link_libraries(mxmtool PRIVATE horizon_host SDL2::SDL2)  # its player opens the sound device itself
target_compile_options(mxmtool PRIVATE ${HORIZON_WARNINGS})
install(TARGETS mxmtool RUNTIME DESTINATION bin)
