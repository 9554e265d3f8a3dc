# Precompiled headers. One gtkmm widget header pulls in some 1400 others, and the test files add
# GoogleTest, GoogleMock and Boost.JSON. Each set below is compiled once, by the first target that
# asks for it, and reused by every later one whose flags match (same build type, position
# independence and G_LOG_DOMAIN); -Winvalid-pch warns when they drift and the headers would
# silently be parsed again. Loading a header of 200-280 MB costs each file 1.5-2.5 s of system
# time, so only the files that parse much of those headers and little of ours get one: the toolkit
# folders of the platform layer and the test programs. The screens layer lost with it (its files
# spend their time on our own headers: user time fell 9 %, system time doubled).
# A build with -DTAVIK_PRECOMPILED_HEADERS=OFF checks that every file includes what it uses.
option(TAVIK_PRECOMPILED_HEADERS "Precompile the system headers the layers and tests share" ON)

set(TAVIK_PCH_TOOLKIT
  <algorithm> <any> <array> <chrono> <cmath> <cstdint> <cstdio> <exception> <functional> <map>
  <memory> <optional> <set> <stdexcept> <string> <string_view> <utility> <vector>
  <glib.h> <gio/gio.h>
  <glibmm/main.h> <glibmm/markup.h> <glibmm/datetime.h>
  <gdkmm/general.h> <gdkmm/pixbuf.h> <gdkmm/frameclock.h> <cairomm/context.h>
  <gtkmm/adjustment.h> <gtkmm/bin.h> <gtkmm/box.h> <gtkmm/button.h> <gtkmm/checkbutton.h>
  <gtkmm/cssprovider.h> <gtkmm/drawingarea.h> <gtkmm/entry.h> <gtkmm/eventbox.h>
  <gtkmm/flowbox.h> <gtkmm/image.h> <gtkmm/label.h> <gtkmm/overlay.h> <gtkmm/scrolledwindow.h>
  <gtkmm/separator.h> <gtkmm/spinner.h> <gtkmm/stylecontext.h> <gtkmm/togglebutton.h>
  <gtkmm/widget.h> <gtkmm/window.h> <gtk/gtk.h> <handy.h>)
set(TAVIK_PCH_TEST ${TAVIK_PCH_TOOLKIT} <gtkmm/main.h> <gdk/gdkkeysyms.h>
  <cstdlib> <filesystem> <fstream> <sstream> <boost/json.hpp> <gtest/gtest.h> <gmock/gmock.h>)

# The folders and files layers.txt lets include the toolkit.
file(STRINGS ${CMAKE_SOURCE_DIR}/layers.txt TAVIK_TOOLKIT_LINES REGEX "^system toolkit ")
set(TAVIK_TOOLKIT_PATHS "")
foreach(line ${TAVIK_TOOLKIT_LINES})
  string(REGEX REPLACE "^[^:]*:[ \t]*" "" allowed "${line}")
  string(REGEX REPLACE "[ \t]+" ";" allowed "${allowed}")
  list(APPEND TAVIK_TOOLKIT_PATHS ${allowed})
endforeach()

# Gives `target` the precompiled headers of `set` (TOOLKIT for a layer, TEST for a test
# program). A layer's file outside the folders that may include the toolkit is compiled without
# them, so that using the toolkit there without including it still fails. Call it once all of the
# target's sources are known.
function(tavik_precompiled_headers target set)
  if(NOT TAVIK_PRECOMPILED_HEADERS)
    return()
  endif()
  if(set STREQUAL "TOOLKIT")
    get_target_property(sources ${target} SOURCES)
    set(users 0)
    foreach(source ${sources})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
      set(allowed FALSE)
      foreach(path ${TAVIK_TOOLKIT_PATHS})
        string(REGEX REPLACE "\\.h$" "" stem ${path})
        if(rel MATCHES "^${path}/" OR rel MATCHES "^${stem}\\.cc$")
          set(allowed TRUE)
        endif()
      endforeach()
      if(allowed)
        math(EXPR users "${users} + 1")
      else()
        set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
    if(users EQUAL 0)
      return()
    endif()
  endif()
  get_property(host GLOBAL PROPERTY TAVIK_PCH_HOST_${set})
  if(host)
    target_precompile_headers(${target} REUSE_FROM ${host})
  else()
    target_precompile_headers(${target} PRIVATE ${TAVIK_PCH_${set}})
    set_property(GLOBAL PROPERTY TAVIK_PCH_HOST_${set} ${target})
  endif()
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()
