# The page of ui/ as both windows serve it, embedded at build time: defines
# TARVOX_UI_DIR, TARVOX_UI_FILES, TARVOX_PAGE_DIR and TARVOX_PAGE_ASSETS_SOURCE,
# the generated source that defines embedded_page_assets().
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
