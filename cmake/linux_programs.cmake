# The Linux programs: one executable with the window (GTK 3 + WebKitGTK 4.1,
# src/shell/gtk/), the bridge and the terminal interface.

# The window: GTK 3 + WebKitGTK 4.1 (src/shell/gtk/) showing the page of ui/,
# embedded at build time. A library of its own, so tests of the core never
# link the toolkit.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
include(cmake/page_assets.cmake)
file(GLOB TARVOX_WINDOW_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/shell/gtk/*.cpp)
add_library(tarvox_window STATIC ${TARVOX_WINDOW_SOURCES} ${TARVOX_PAGE_ASSETS_SOURCE})
target_link_libraries(tarvox_window PUBLIC tarvox_shell PkgConfig::WEBKITGTK)

add_executable(tarvox-connect src/shell/main.cpp)
target_link_libraries(tarvox-connect PRIVATE tarvox_window)
