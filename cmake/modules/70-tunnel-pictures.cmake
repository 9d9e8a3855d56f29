# tunnel_pictures: one frame of each tunnel part as PNG (docs/parts/).
add_executable(tunnel_pictures ${CMAKE_SOURCE_DIR}/tools/tunnel_pictures/main.cpp)
target_link_libraries(tunnel_pictures PRIVATE horizon_host horizon_support PNG::PNG)
target_compile_options(tunnel_pictures PRIVATE ${HORIZON_WARNINGS})
