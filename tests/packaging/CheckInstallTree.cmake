# cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -DVERSION=... -DPNG_SIZES=16,24,... -P CheckInstallTree.cmake
#
# Installs the build into PREFIX and checks what a desktop needs of it. Each failure is listed;
# the script fails at the end when there was any.
cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${err}")
endif()

set(share ${PREFIX}/share)
set(desktop_file ${share}/applications/${APP_ID}.desktop)
set(metainfo_file ${share}/metainfo/${APP_ID}.metainfo.xml)
set(scalable_icon ${share}/icons/hicolor/scalable/apps/${APP_ID}.svg)
foreach(file bin/orlenta bin/orlenta-cli share/applications/${APP_ID}.desktop
    share/metainfo/${APP_ID}.metainfo.xml share/icons/hicolor/scalable/apps/${APP_ID}.svg)
  if(NOT EXISTS ${PREFIX}/${file} OR IS_DIRECTORY ${PREFIX}/${file})
    fail("missing file ${file}")
  endif()
endforeach()
foreach(folder Languages Search)
  if(NOT IS_DIRECTORY ${share}/orlenta/${folder})
    fail("missing folder share/orlenta/${folder}")
  endif()
endforeach()

# The installed programs start without the build tree: the command line answers, and the window
# program gets as far as looking for a display (all of its libraries were found).
execute_process(COMMAND ${PREFIX}/bin/orlenta-cli --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("installed orlenta-cli --help exits with ${rc}: ${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
    ${PREFIX}/bin/orlenta
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT out MATCHES "no display")
  fail("installed orlenta did not start (${rc}): ${out}")
endif()

# The freedesktop validators.
execute_process(COMMAND desktop-file-validate ${desktop_file} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  fail("desktop-file-validate (${rc}): ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net --strict ${metainfo_file}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("appstreamcli validate (${rc}): ${out}")
endif()

# What the validators cannot know: the files name each other and the installed programs rightly.
if(EXISTS ${desktop_file})
  file(STRINGS ${desktop_file} exec REGEX "^Exec=")
  string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${exec}")
  if(NOT EXISTS ${PREFIX}/bin/${program})
    fail("the desktop file starts '${program}', which is not installed in bin")
  endif()
  file(STRINGS ${desktop_file} icon REGEX "^Icon=")
  if(NOT icon STREQUAL "Icon=${APP_ID}")
    fail("the desktop file's icon is '${icon}', the installed icon is ${APP_ID}")
  endif()
endif()
if(EXISTS ${metainfo_file})
  file(READ ${metainfo_file} metainfo)
  if(NOT metainfo MATCHES "<id>${APP_ID}</id>")
    fail("the metainfo id is not ${APP_ID}")
  endif()
  if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">${APP_ID}\\.desktop</launchable>")
    fail("the metainfo does not launch ${APP_ID}.desktop")
  endif()
  # Releases are listed newest first; the newest is the version being built.
  string(REGEX MATCH "<release [^>]*version=\"([^\"]+)\"" release "${metainfo}")
  if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    fail("the newest release in the metainfo is '${CMAKE_MATCH_1}', the project is ${VERSION}")
  endif()
endif()

# PNG copies of the icon, each as large as the folder it is in says (width and height are the
# two 32-bit big-endian numbers at offset 16 of a PNG file).
string(REPLACE "," ";" png_sizes "${PNG_SIZES}")
foreach(size ${png_sizes})
  set(png ${share}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
  if(NOT EXISTS ${png})
    fail("missing the ${size} px icon")
    continue()
  endif()
  file(READ ${png} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    fail("the ${size} px icon is not a ${size} by ${size} PNG (${width} by ${height})")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The installed tree under ${PREFIX} is not right:\n  ${text}")
endif()
message(STATUS "Installed tree under ${PREFIX} checked")
