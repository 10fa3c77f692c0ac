# One library per subsystem folder (static; shared in the sanitized test
# builds, see NAVI_SHARED_LIBS): every .cpp below the folder, except
# files named main.cpp (entry points) is part of it. Headers live beside the
# sources and are included as "<subsystem>/<file>.h".
set(NAVI_LIBRARIES "" CACHE INTERNAL "")

function(navi_add_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    # A subsystem folder whose first sources are still being written.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  else()
    add_library(${name} ${NAVI_LIBRARY_TYPE} ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    target_compile_options(${name} PRIVATE ${NAVI_CODE_OPTIONS})
  endif()
  set(NAVI_LIBRARIES ${NAVI_LIBRARIES} ${name} CACHE INTERNAL "")
endfunction()
