# The Windows programs, one core: tarvox-connect.exe (GUI subsystem: start-up,
# the WebView2 window, the fatal message box) and tarvox-connect.com (console
# subsystem: the bridge and the terminal interface). In a console, typing
# "tarvox-connect" finds the .com first; a double click opens the .exe.

enable_language(RC)
include(cmake/webview2_sdk.cmake)
include(cmake/page_assets.cmake)
target_link_libraries(tarvox_shell PUBLIC webview2::sdk shlwapi)

# The injected bridge script, a file of its own so the page tests load it as is.
set(TARVOX_INVOKE_SCRIPT ${PROJECT_SOURCE_DIR}/src/shell/windows/invoke_bridge.js)
set(TARVOX_INVOKE_SCRIPT_SOURCE ${PROJECT_BINARY_DIR}/generated/invoke_script.cpp)
add_custom_command(OUTPUT ${TARVOX_INVOKE_SCRIPT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${TARVOX_INVOKE_SCRIPT} -DOUTPUT=${TARVOX_INVOKE_SCRIPT_SOURCE}
          -P ${PROJECT_SOURCE_DIR}/cmake/embed_script.cmake
  DEPENDS ${TARVOX_INVOKE_SCRIPT} ${PROJECT_SOURCE_DIR}/cmake/embed_script.cmake
  COMMENT "Embedding the injected bridge script"
  VERBATIM)

# The icon from the brand artwork: each size rendered by rsvg-convert, joined
# by icotool (Debian's librsvg2-bin and icoutils).
find_program(TARVOX_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(TARVOX_ICOTOOL icotool REQUIRED)
set(TARVOX_ICON ${PROJECT_BINARY_DIR}/generated/tarvox-connect.ico)
set(TARVOX_ICON_PNGS)
foreach(size 16 20 24 32 40 48 64 256)
  set(png ${PROJECT_BINARY_DIR}/generated/icon-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${TARVOX_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${TARVOX_UI_DIR}/tarvox.svg
    DEPENDS ${TARVOX_UI_DIR}/tarvox.svg VERBATIM)
  list(APPEND TARVOX_ICON_PNGS ${png})
endforeach()
add_custom_command(OUTPUT ${TARVOX_ICON}
  COMMAND ${TARVOX_ICOTOOL} --create --output=${TARVOX_ICON} ${TARVOX_ICON_PNGS}
  DEPENDS ${TARVOX_ICON_PNGS}
  COMMENT "Converting the icon"
  VERBATIM)

# Manifest (per-monitor DPI awareness v2, the common controls' look), icon and
# version information.
string(REPLACE "." "," TARVOX_VERSION_COMMAS "${PROJECT_VERSION}.0")
set(TARVOX_VERSION_QUAD "${PROJECT_VERSION}.0")
set(TARVOX_MANIFEST ${PROJECT_BINARY_DIR}/generated/tarvox-connect.manifest)
configure_file(packaging/windows/tarvox-connect.manifest ${TARVOX_MANIFEST} @ONLY)
set(TARVOX_RESOURCES ${PROJECT_BINARY_DIR}/generated/tarvox-connect.rc)
configure_file(packaging/windows/tarvox-connect.rc.in ${TARVOX_RESOURCES} @ONLY)
set_source_files_properties(${TARVOX_RESOURCES} PROPERTIES
  OBJECT_DEPENDS "${TARVOX_ICON};${TARVOX_MANIFEST}")

add_executable(tarvox-connect WIN32 src/shell/windows/window_main.cpp
  ${TARVOX_PAGE_ASSETS_SOURCE} ${TARVOX_INVOKE_SCRIPT_SOURCE} ${TARVOX_RESOURCES})
target_link_libraries(tarvox-connect PRIVATE tarvox_shell)
target_link_options(tarvox-connect PRIVATE -municode)
# The window program loads the WebView2 loader from its own folder at run time:
# the build's programs find it there as the unpacked zip's do.
add_custom_command(TARGET tarvox-connect POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TARVOX_WEBVIEW2_LOADER_DLL}
          $<TARGET_FILE_DIR:tarvox-connect>/WebView2Loader.dll
  VERBATIM)

add_executable(tarvox-connect-console src/shell/windows/console_main.cpp)
set_target_properties(tarvox-connect-console PROPERTIES OUTPUT_NAME tarvox-connect SUFFIX .com)
target_link_libraries(tarvox-connect-console PRIVATE tarvox_shell)
target_link_options(tarvox-connect-console PRIVATE -municode)

# The zip's notice names every third-party component the programs carry.
include(cmake/third_party_notices.cmake)
tarvox_third_party_notices(windows)
tarvox_link_map(tarvox-connect)
tarvox_link_map(tarvox-connect-console)
