# artgen: makes the program's pictures and font (src/data/*_picture.cpp,
# src/data/title_font.cpp). The generated sources are committed; the target
# 'artwork' regenerates them, and the previews in docs/artwork and
# docs/textures, when run on purpose.
file(GLOB ARTGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/artgen/*.cpp)
add_executable(artgen ${ARTGEN_SOURCES})
target_link_libraries(artgen PRIVATE horizon_core horizon_support PNG::PNG)
target_compile_options(artgen PRIVATE ${HORIZON_WARNINGS})

add_custom_target(artwork
  COMMAND artgen sources ${CMAKE_SOURCE_DIR}/src/data
  COMMAND artgen previews ${CMAKE_SOURCE_DIR}/docs/artwork
  COMMAND artgen textures ${CMAKE_SOURCE_DIR}/docs/textures
  COMMENT "Regenerating the artwork sources and previews"
  VERBATIM)

# The committed arrays must be exactly what the generator makes (this also
# catches output that varies from build to build).
if(HORIZON_TESTS)
  add_test(NAME artgen_sources_current COMMAND artgen check ${CMAKE_SOURCE_DIR}/src/data)
endif()
