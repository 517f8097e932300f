# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# quorbit_refuse_gui_links(TARGET ...)
# The folders below ui/ are the whole of the agent and the watcher, which run without a
# display: none of them may link a GUI library. Once the whole project has been read (a
# library may gain a link in any folder, as the resources do), this walks the link graph
# of each target named: its own links, and what every library it reaches passes on to
# those that link it, imported Qt targets and aliases included. A path to Qt Gui, Widgets
# or Svg stops the configuration, naming the path.
function(quorbit_refuse_gui_links)
  # A deferred call reads its arguments when it runs; EVAL writes the names in now.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
                                              CALL _quorbit_refuse_gui_links ${ARGN})")
endfunction()

function(_quorbit_refuse_gui_links)
  set(gui_libraries Qt6::Gui Qt6::Widgets Qt6::Svg Qt::Gui Qt::Widgets Qt::Svg)
  set(refused)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      message(FATAL_ERROR "quorbit_refuse_gui_links: there is no target ${target}")
    endif()
    set_property(GLOBAL PROPERTY _quorbit_gui_walked)
    _quorbit_gui_path(${target} "${target}" path)
    if(path)
      string(REPLACE ";" " -> " path "${path}")
      string(APPEND refused "\n  ${path}")
    endif()
  endforeach()
  if(refused)
    message(FATAL_ERROR "A library below ui/ links a GUI library:${refused}\n"
                        "Only ui/ and app/ may link Qt Gui, Widgets or Svg.")
  endif()
endfunction()

# The names a link item may stand for. Links made from another folder are stored between
# "::@(...)" markers; generator expressions ($<LINK_ONLY:...>, $<TARGET_OBJECTS:...>, a
# condition) give every name they hold, whether or not the condition holds for this build.
function(_quorbit_link_names item out)
  set(names)
  if(item MATCHES "^::@")
    # A folder marker, no library.
  elseif(item MATCHES "\\$<")
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" words "${item}")
    foreach(word ${words})
      if(TARGET ${word})
        list(APPEND names ${word})
      endif()
    endforeach()
  else()
    list(APPEND names ${item})
  endif()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# The first path from target to a GUI library, as a list of names; empty when there is none.
function(_quorbit_gui_path target chain out)
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(target ${aliased})
  endif()
  get_property(walked GLOBAL PROPERTY _quorbit_gui_walked)
  if(target IN_LIST walked)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _quorbit_gui_walked ${target})
  set(items)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(linked ${target} ${property})
    if(linked)
      list(APPEND items ${linked})
    endif()
  endforeach()
  foreach(item ${items})
    _quorbit_link_names("${item}" names)
    foreach(name ${names})
      set(next "${chain};${name}")
      if(name IN_LIST gui_libraries)
        set(${out} "${next}" PARENT_SCOPE)
        return()
      endif()
      if(TARGET ${name})
        _quorbit_gui_path(${name} "${next}" found)
        if(found)
          set(${out} "${found}" PARENT_SCOPE)
          return()
        endif()
      elseif(name MATCHES "Qt6?(Gui|Widgets|Svg)([^A-Za-z]|$)")
        # A library named by its file or by -l, past the imported targets.
        set(${out} "${next}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()
