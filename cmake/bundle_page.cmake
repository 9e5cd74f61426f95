# Writes the page as the window serves it into OUT_DIR: every file of UI_DIR
# that is not a script, and the entry module ENTRY (main.js) joined with every
# module it imports into one script of the same name. The window then answers
# one request for the script instead of one per module, each of which would
# wait for the one before it to be read.
#   cmake -DUI_DIR=<dir> -DOUT_DIR=<dir> -DENTRY=main.js -P bundle_page.cmake
#
# The modules keep to what this joiner understands: `import { a, b as c } from
# './relative.js';` and `export` in front of a function, class or const/let
# declaration. Each module becomes a function whose scope holds its own names
# and that returns its exports; modules run once, in the order in which an
# ES module graph without cycles would run them. Anything else stops the
# build rather than giving a page that behaves differently.

cmake_minimum_required(VERSION 3.25)

set(IMPORT_REGEX "import[ \t\r\n]*{([^}]*)}[ \t\r\n]*from[ \t\r\n]*'([^']*)'")
set(EXPORT_REGEX "export[ \t]+(async[ \t]+function|function|class|const|let)[ \t*]+([A-Za-z_][A-Za-z0-9_]*)")

function(module_variable path out)
  string(MAKE_C_IDENTIFIER "module_${path}" name)
  set(${out} "${name}" PARENT_SCOPE)
endfunction()

# The module that `specifier` names from the module `importer` (both relative to UI_DIR).
function(resolve_module importer specifier out)
  if(NOT specifier MATCHES "^\\.\\.?/.*\\.js$")
    message(FATAL_ERROR "bundle_page: ${importer}: only relative .js imports are joined: ${specifier}")
  endif()
  get_filename_component(importer_dir "${UI_DIR}/${importer}" DIRECTORY)
  get_filename_component(absolute "${specifier}" ABSOLUTE BASE_DIR "${importer_dir}")
  file(RELATIVE_PATH relative "${UI_DIR}" "${absolute}")
  if(NOT EXISTS "${UI_DIR}/${relative}" OR relative MATCHES "^\\.\\.")
    message(FATAL_ERROR "bundle_page: ${importer}: no module ${specifier}")
  endif()
  set(${out} "${relative}" PARENT_SCOPE)
endfunction()

# `{ a, b as c }` → `{ a, b: c }`, a destructuring of the module's exports.
function(import_binding names out)
  string(REGEX REPLACE "[ \t\r\n]+as[ \t\r\n]+" ": " binding "${names}")
  string(REGEX REPLACE "[ \t\r\n]+" " " binding "${binding}")
  string(STRIP "${binding}" binding)
  set(${out} "const { ${binding} } = " PARENT_SCOPE)
endfunction()

# Appends `path` and, before it, every module it imports (depth first, in
# import order) to the global ordering, once each.
function(visit path)
  get_property(done GLOBAL PROPERTY bundle_done)
  if(path IN_LIST done)
    return()
  endif()
  get_property(active GLOBAL PROPERTY bundle_active)
  if(path IN_LIST active)
    message(FATAL_ERROR "bundle_page: import cycle through ${path}")
  endif()
  set_property(GLOBAL APPEND PROPERTY bundle_active "${path}")

  file(READ "${UI_DIR}/${path}" source)
  string(REGEX MATCHALL "${IMPORT_REGEX}" imports "${source}")
  set(prologue "")
  foreach(statement IN LISTS imports)
    string(REGEX REPLACE "${IMPORT_REGEX}" "\\1" names "${statement}")
    string(REGEX REPLACE "${IMPORT_REGEX}" "\\2" specifier "${statement}")
    resolve_module("${path}" "${specifier}" dependency)
    visit("${dependency}")
    import_binding("${names}" binding)
    module_variable("${dependency}" variable)
    string(APPEND prologue "  ${binding}${variable};\n")
  endforeach()
  string(REGEX REPLACE "${IMPORT_REGEX}[ \t]*;?" "" body "${source}")

  string(REGEX MATCHALL "${EXPORT_REGEX}" exports "${body}")
  set(exported "")
  foreach(declaration IN LISTS exports)
    string(REGEX REPLACE "${EXPORT_REGEX}" "\\2" name "${declaration}")
    list(APPEND exported "${name}")
  endforeach()
  string(REGEX REPLACE "(^|\n)export[ \t]+" "\\1" body "${body}")
  if(body MATCHES "(^|\n)[ \t]*(import|export)[ \t{*]")
    message(FATAL_ERROR "bundle_page: ${path}: an import or export this joiner does not understand")
  endif()

  list(JOIN exported ", " export_names)
  module_variable("${path}" variable)
  set(chunk "// ${path}\nconst ${variable} = (() => {\n${prologue}${body}\nreturn { ${export_names} };\n})();\n\n")
  set_property(GLOBAL APPEND_STRING PROPERTY bundle_text "${chunk}")
  set_property(GLOBAL APPEND PROPERTY bundle_done "${path}")
endfunction()

foreach(required UI_DIR OUT_DIR ENTRY)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "bundle_page: ${required} is not set")
  endif()
endforeach()

set_property(GLOBAL PROPERTY bundle_done "")
set_property(GLOBAL PROPERTY bundle_active "")
set_property(GLOBAL PROPERTY bundle_text "")
visit("${ENTRY}")
get_property(bundle GLOBAL PROPERTY bundle_text)

file(REMOVE_RECURSE "${OUT_DIR}")
file(GLOB_RECURSE files RELATIVE "${UI_DIR}" "${UI_DIR}/*")
foreach(file IN LISTS files)
  if(NOT file MATCHES "\\.js$")
    configure_file("${UI_DIR}/${file}" "${OUT_DIR}/${file}" COPYONLY)
  endif()
endforeach()
file(WRITE "${OUT_DIR}/${ENTRY}"
  "// Generated from the modules of ui/ by cmake/bundle_page.cmake. Do not edit.\n\n${bundle}")
