# The stand-in WebView2 runtime: a test-only WebView2Loader.dll built from the
# SDK's WebView2.h, which tests put beside tarvox-connect.exe instead of the
# SDK's loader. It lives in its own folder of the build so that nothing that
# ships (the zip, the install) can pick it up by name.

set(TARVOX_STANDIN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows/webview2_standin)
add_library(webview2_standin SHARED
  ${TARVOX_STANDIN_DIR}/com_object.cpp ${TARVOX_STANDIN_DIR}/event_args.cpp
  ${TARVOX_STANDIN_DIR}/loader.cpp ${TARVOX_STANDIN_DIR}/page_player.cpp
  ${TARVOX_STANDIN_DIR}/page_script.cpp ${TARVOX_STANDIN_DIR}/ui_thread.cpp
  ${TARVOX_STANDIN_DIR}/web_resources.cpp ${TARVOX_STANDIN_DIR}/webview.cpp
  ${TARVOX_STANDIN_DIR}/WebView2Loader.def)
set_target_properties(webview2_standin PROPERTIES
  OUTPUT_NAME WebView2Loader PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/webview2-standin)
# The C form of the SDK's interfaces: every slot of a table has a name.
target_compile_definitions(webview2_standin PRIVATE CINTERFACE COBJMACROS)
target_link_libraries(webview2_standin PRIVATE webview2::sdk nlohmann_json::nlohmann_json ole32 shell32)


# The stand-in's own check, against a host written with the SDK's C++ interfaces.
target_link_libraries(webview2_standin_test PRIVATE webview2::sdk shlwapi)
target_compile_definitions(webview2_standin_test PRIVATE
  TARVOX_STANDIN_DLL="$<TARGET_FILE:webview2_standin>")
add_dependencies(webview2_standin_test webview2_standin)
