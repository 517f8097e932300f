# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# What `cmake --install` lays out: the relocatable folder the app runs from
# (<prefix>/bin/quorbit beside <prefix>/share/quorbit) and, for Linux desktops, a menu
# entry, icons and the software-centre description, all under the app's id.

# The agent beside the app: the unit names it by the path of the copy that installed it.
install(TARGETS quorbit quorbit-agent quorbit-watcher RUNTIME DESTINATION bin)
foreach(folder plist systemd)
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/${folder})
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/Resources/${folder} DESTINATION share/quorbit)
  endif()
endforeach()

if(NOT APPLE)
  set(quorbit_linux ${CMAKE_SOURCE_DIR}/Resources/linux)

  # The PNG is drawn from the same SVG as the scalable icon, so the two never differ.
  add_executable(quorbit_render_icon ${quorbit_linux}/render_icon.cpp)
  target_link_libraries(quorbit_render_icon PRIVATE Qt6::Gui Qt6::Svg)
  set_target_properties(quorbit_render_icon PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                       ${CMAKE_BINARY_DIR}/tools)
  set(quorbit_icon_png ${CMAKE_BINARY_DIR}/icons/256x256/${QUORBIT_APP_ID}.png)
  add_custom_command(
    OUTPUT ${quorbit_icon_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/256x256
    COMMAND quorbit_render_icon ${CMAKE_SOURCE_DIR}/Resources/images/AppLogo.svg
            ${quorbit_icon_png} 256
    DEPENDS quorbit_render_icon ${CMAKE_SOURCE_DIR}/Resources/images/AppLogo.svg
    COMMENT "Rendering the 256-pixel app icon")
  add_custom_target(quorbit_icons ALL DEPENDS ${quorbit_icon_png})

  # Software centres want a release date; the build's date (SOURCE_DATE_EPOCH when set,
  # for reproducible builds) stands in unless the release names its own.
  string(TIMESTAMP quorbit_build_date "%Y-%m-%d" UTC)
  set(QUORBIT_RELEASE_DATE "${quorbit_build_date}" CACHE STRING
      "Release date (YYYY-MM-DD) of this version, for the AppStream description")
  configure_file(${quorbit_linux}/${QUORBIT_APP_ID}.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/generated/${QUORBIT_APP_ID}.metainfo.xml @ONLY)

  install(FILES ${quorbit_linux}/${QUORBIT_APP_ID}.desktop DESTINATION share/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/Resources/images/AppLogo.svg
          DESTINATION share/icons/hicolor/scalable/apps RENAME ${QUORBIT_APP_ID}.svg)
  install(FILES ${quorbit_icon_png} DESTINATION share/icons/hicolor/256x256/apps)
  install(FILES ${CMAKE_BINARY_DIR}/generated/${QUORBIT_APP_ID}.metainfo.xml
          DESTINATION share/metainfo)
endif()
