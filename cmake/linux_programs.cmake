# The Linux program: one executable with the bridge and the terminal
# interface, and next to it the module with the window (GTK 3 + WebKitGTK 4.1,
# src/shell/gtk/) that it loads only to open the window.

# The window: GTK 3 + WebKitGTK 4.1 (src/shell/gtk/) showing the page of ui/,
# embedded at build time.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
include(cmake/page_assets.cmake)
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
include(cmake/third_party_notices.cmake)
tarvox_link_map(tarvox-connect)
tarvox_link_map(tarvox-connect-window)
# The program finds the module in its own folder (src/shell/window_loader.h).
add_dependencies(tarvox-connect tarvox-connect-window)
