# The program carries its data files: after linking, module.mxm and ball.raw
# (made by the song and mask generators, target horizon_data) are appended to
# horizon as its archive.
add_executable(mkarchive ${CMAKE_SOURCE_DIR}/tools/mkarchive/main.cpp)
target_link_libraries(mkarchive PRIVATE horizon_platform)
if(TARGET horizon_data AND HORIZON_DATA_FILES)
  add_dependencies(horizon horizon_data)
  set_property(TARGET horizon APPEND PROPERTY LINK_DEPENDS ${HORIZON_DATA_FILES})
  add_custom_command(TARGET horizon POST_BUILD
    COMMAND mkarchive $<TARGET_FILE:horizon> ${HORIZON_DATA_FILES}
    COMMENT "Appending the data archive to horizon")
endif()
