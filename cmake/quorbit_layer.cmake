# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# quorbit_layer(FOLDER [PUBLIC libraries ...] [PRIVATE libraries ...])
# One folder of the source tree as one static library, quorbit_<folder>. Its headers are
# reached as "<folder>/name.h" through an include root of its own that holds only that
# folder, and a library sees only the include roots of the libraries it links. So a
# folder can include the folders it links (all below it) and nothing above: an include
# that climbs up is a build error, not a matter of review.
function(quorbit_layer folder)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;EXCLUDE" ${ARGN})
  set(target quorbit_${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp
       ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${folder}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  # The build settings (build_config.h) are no layer: every folder may read them.
  target_include_directories(${target} PUBLIC ${root} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()
