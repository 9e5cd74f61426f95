# The Windows programs, one core: tarvox-connect.exe (GUI subsystem: start-up,
# the window's entry, the fatal message box) and tarvox-connect.com (console
# subsystem: the bridge and the terminal interface). In a console, typing
# "tarvox-connect" finds the .com first; a double click opens the .exe.

include(cmake/webview2_sdk.cmake)
target_link_libraries(tarvox_shell PUBLIC webview2::sdk)

add_executable(tarvox-connect WIN32 src/shell/windows/window_main.cpp)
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
