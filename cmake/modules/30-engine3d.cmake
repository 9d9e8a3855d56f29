# engine3d_pictures: one frame of each 3D scene as PNG (docs/3d/).
add_executable(engine3d_pictures ${CMAKE_SOURCE_DIR}/tools/engine3d_pictures/main.cpp)
target_include_directories(engine3d_pictures SYSTEM PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(engine3d_pictures PRIVATE horizon_host horizon_support PNG::PNG)
target_compile_options(engine3d_pictures PRIVATE ${HORIZON_WARNINGS})
