# The Linux program: one executable with the bridge and the terminal
# interface, and next to it the module with the window (GTK 3 + WebKitGTK 4.1,
# src/shell/gtk/) that it loads only to open the window.

# The window: GTK 3 + WebKitGTK 4.1 (src/shell/gtk/) showing the page of ui/,
# embedded at build time.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
set(TARVOX_UI_DIR ${PROJECT_SOURCE_DIR}/ui CACHE PATH "Folder of the page assets to embed")
if(NOT EXISTS ${TARVOX_UI_DIR}/index.html)
  message(WARNING "No ${TARVOX_UI_DIR}/index.html: the window will have no page to show")
endif()
file(GLOB_RECURSE TARVOX_UI_FILES CONFIGURE_DEPENDS ${TARVOX_UI_DIR}/*)
# The page as served: ui/ with its modules joined into one script. The page
# tests serve this folder too, so they see what the window shows.
set(TARVOX_PAGE_DIR ${PROJECT_BINARY_DIR}/page)
set(TARVOX_PAGE_ASSETS_SOURCE ${PROJECT_BINARY_DIR}/generated/page_assets.cpp)
add_custom_command(OUTPUT ${TARVOX_PAGE_ASSETS_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DUI_DIR=${TARVOX_UI_DIR} -DOUT_DIR=${TARVOX_PAGE_DIR} -DENTRY=main.js
          -P ${PROJECT_SOURCE_DIR}/cmake/bundle_page.cmake
  COMMAND ${CMAKE_COMMAND} -DASSETS_DIR=${TARVOX_PAGE_DIR} -DOUTPUT=${TARVOX_PAGE_ASSETS_SOURCE}
          -P ${PROJECT_SOURCE_DIR}/cmake/embed_page_assets.cmake
  DEPENDS ${TARVOX_UI_FILES} ${PROJECT_SOURCE_DIR}/cmake/bundle_page.cmake
          ${PROJECT_SOURCE_DIR}/cmake/embed_page_assets.cmake
  COMMENT "Joining and embedding the page assets"
  VERBATIM)
# The module knows the core only through the requests it hands over: it takes
# none of it, just how the page is served and where it may go. Only its entry
# is exported, so nothing in it stands in for the program's own symbols.
file(GLOB TARVOX_WINDOW_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/shell/gtk/*.cpp)
add_library(tarvox-connect-window MODULE ${TARVOX_WINDOW_SOURCES} ${TARVOX_PAGE_ASSETS_SOURCE}
  src/shell/page_assets.cpp src/shell/page_url.cpp src/shell/navigation_policy.cpp)
set_target_properties(tarvox-connect-window PROPERTIES
  PREFIX "" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(tarvox-connect-window PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tarvox-connect-window PRIVATE PkgConfig::WEBKITGTK)

add_executable(tarvox-connect src/shell/main.cpp)
target_link_libraries(tarvox-connect PRIVATE tarvox_shell ${CMAKE_DL_LIBS})
# The program finds the module in its own folder (src/shell/window_loader.h).
add_dependencies(tarvox-connect tarvox-connect-window)
