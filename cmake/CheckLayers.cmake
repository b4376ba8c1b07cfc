# Checks that the layers include only downwards. Run by CTest as "layers":
#   cmake -DSOURCE_DIR=<repo> -DFORBIDDEN_LIST=<file of widget header names> -P CheckLayers.cmake
#
# - engine/ includes no header of Qt Widgets or Qt Print Support, and nothing from app/,
#   tests/ or tools/ (a static library links without complaint, so only a look catches it);
# - the engine's own folders stand in the order below, lowest first: a file includes from its
#   own folder or from one beneath it, never from one above, and a folder missing from the
#   order is an error until it is given its place;
# - app/base/ (shared window helpers and the Qt seams) includes nothing from another app/ folder;
# - no app/ folder but app/shell/ includes the shell (program start, main window, welcome);
# - app/ includes nothing from tests/ or tools/.
cmake_minimum_required(VERSION 3.25)

# The engine's folders, lowest first. core holds what every rule stands on; donors come before
# the donations given by them; regular plans make donations; claims are made of donations and
# donors; online sends a recorded claim to the tax authority; imports bring donors and donations
# in from other programs' files; admin (funds, backup, restore,
# rebuild) works on the whole file and stands on top.
set(engine_order core donors donations regular claims online imports admin)

file(STRINGS "${FORBIDDEN_LIST}" forbidden)
set(failures "")

function(check_files glob_root rule)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${glob_root}/*.h" "${SOURCE_DIR}/${glob_root}/*.cpp")
  foreach(path ${files})
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${path}")
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" inc "${line}")
      get_filename_component(name "${inc}" NAME)
      set(bad "")
      if(rule STREQUAL "engine")
        list(FIND forbidden "${name}" at)
        if(NOT at EQUAL -1 OR inc MATCHES "^Qt(Widgets|PrintSupport)/")
          set(bad "a widget or print-dialog header")
        elseif(inc MATCHES "^(app|tests|tools)/")
          set(bad "a header of a higher layer")
        elseif(inc MATCHES "^engine/([^/]+)/")
          set(to "${CMAKE_MATCH_1}")
          string(REGEX REPLACE "^engine/([^/]+)/.*$" "\\1" from "${rel}")
          list(FIND engine_order "${from}" from_at)
          list(FIND engine_order "${to}" to_at)
          if(from_at EQUAL -1 OR NOT rel MATCHES "^engine/[^/]+/")
            set(bad "an engine header from a folder that has no place in the engine's order")
          elseif(to_at EQUAL -1)
            set(bad "a header of a folder that has no place in the engine's order")
          elseif(to_at GREATER from_at)
            set(bad "a header of an engine folder above its own (${to} stands above ${from})")
          endif()
        endif()
      elseif(rule STREQUAL "base")
        if(inc MATCHES "^app/" AND NOT inc MATCHES "^app/base/")
          set(bad "a header above the shared helpers")
        endif()
      elseif(rule STREQUAL "app")
        if(inc MATCHES "^app/shell/" AND NOT rel MATCHES "^app/shell/")
          set(bad "a header of the shell")
        elseif(inc MATCHES "^(tests|tools)/")
          set(bad "a test or tool header")
        endif()
      endif()
      if(bad)
        list(APPEND failures "${rel} includes ${bad}: ${inc}")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

check_files(engine engine)
check_files(app/base base)
check_files(app app)

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes that run against the layers:\n  ${text}")
endif()
message(STATUS "Layers: every include runs downwards")
