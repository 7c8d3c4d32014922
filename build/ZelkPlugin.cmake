# zelk_add_plugin(<bits>): the plug-in libzelk_fft_sve256_fp<bits>.so for the element type
# of that width. Its sources are compiled once, into the OBJECT library
# zelk_fft_sve256_fp<bits>_objects, which the tests of that precision link as well.
function(zelk_add_plugin bits)
  set(ZELK_BITS ${bits})
  include(${PROJECT_SOURCE_DIR}/kernels/sources.cmake)
  list(TRANSFORM ZELK_KERNEL_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
  file(GLOB factory_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/factory/*.cpp
       ${PROJECT_SOURCE_DIR}/plans/*/*.cpp)

  set(name zelk_fft_sve256_fp${bits})
  add_library(${name}_objects OBJECT ${factory_sources} ${ZELK_KERNEL_SOURCES})
  target_compile_definitions(${name}_objects PUBLIC ZELK_FFT_BITS=${bits})
  target_compile_options(${name}_objects PRIVATE ${ZELK_WARNINGS})
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC zelk_core)
  set_target_properties(${name}_objects PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  set(map ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  configure_file(${PROJECT_SOURCE_DIR}/build/exports.map.in ${map} @ONLY)
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name} PRIVATE zelk_core)
  target_link_options(${name} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${map})
endfunction()
