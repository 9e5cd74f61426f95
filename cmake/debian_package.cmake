# Installation under /usr and the Debian package built from it by CPack
# (scripts/package). Only the program and what the desktop needs to show it are
# installed; tests, developer tools and benchmarks stay in the build tree.

include(GNUInstallDirs)

set(TARVOX_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging/linux)
set(TARVOX_APPLICATION_ID com.tarvox.connect)
set(TARVOX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarvox-connect)

# The install tree must not depend on the umask of whoever builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian wants manual pages and changelogs compressed with gzip -9n: no file
# name or time stamp in the header, so the package comes out the same each time.
find_program(TARVOX_GZIP gzip REQUIRED)
function(tarvox_gzipped source output_variable)
  get_filename_component(name ${source} NAME)
  set(copy ${CMAKE_BINARY_DIR}/packaging/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${TARVOX_GZIP} -9nf ${copy}
    DEPENDS ${source}
    VERBATIM)
  set(${output_variable} ${copy}.gz PARENT_SCOPE)
endfunction()
tarvox_gzipped(${TARVOX_PACKAGING_DIR}/tarvox-connect.1 TARVOX_MANUAL_PAGE)
tarvox_gzipped(${TARVOX_PACKAGING_DIR}/changelog TARVOX_CHANGELOG)
add_custom_target(tarvox_packaging_files ALL DEPENDS ${TARVOX_MANUAL_PAGE} ${TARVOX_CHANGELOG})

# The program and its window module side by side in the package's own folder,
# where the program looks for the module; the command is a link to it. Not
# under /usr/lib: CPack takes any shared object one folder below it for a
# public library and has the package run ldconfig on install and removal.
install(TARGETS tarvox-connect RUNTIME DESTINATION libexec/tarvox-connect)
install(TARGETS tarvox-connect-window LIBRARY DESTINATION libexec/tarvox-connect
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ../libexec/tarvox-connect/tarvox-connect
  ${CMAKE_BINARY_DIR}/packaging/tarvox-connect SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tarvox-connect DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TARVOX_PACKAGING_DIR}/${TARVOX_APPLICATION_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TARVOX_PACKAGING_DIR}/${TARVOX_APPLICATION_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TARVOX_UI_DIR}/tarvox.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${TARVOX_APPLICATION_ID}.svg)
install(FILES ${TARVOX_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The copyright file names every third-party component the program carries.
tarvox_third_party_notices(linux)
install(FILES ${CMAKE_BINARY_DIR}/third-party/copyright ${TARVOX_CHANGELOG}
  DESTINATION ${TARVOX_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvox-connect)
set(CPACK_PACKAGE_VENDOR Tarvox)
set(CPACK_PACKAGE_CONTACT "Tarvox <support@tarvox.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point AI coding clients at a relay station")
set(CPACK_PACKAGE_DESCRIPTION
  "Tarvox Connect points locally installed AI coding clients (Codex desktop and
terminal, Claude Code in a terminal and in VS Code, the Claude desktop app in
its gateway mode) at one relay station: it fetches the models an API key may
use, lets the user pick some, and rewrites the client's own configuration
files in place, with a backup, verification, rollback and a reviewed restore.

It runs as a window, as a terminal interface (status, models, import,
restore, points) and as a JSON command bridge for scripts (--stdio).")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tarvox.com)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
