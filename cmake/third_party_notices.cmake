# The third-party notices of one program set, made from packaging/third-party.json
# when the build is configured, with each component's version as this machine
# has it installed:
#   third-party/copyright               (linux: the .deb's machine-readable copyright file)
#   third-party/THIRD-PARTY-NOTICES.txt (windows: the zip's notice, LF line ends)
#   third-party/components.txt          (both: what the package checks compare the build with)
# components.txt holds one line per component, "component<TAB>id<TAB>name<TAB>version<TAB>
# packages<TAB>paths", and one "system<TAB>package patterns" line; lists are space-separated,
# "-" when empty.

set(TARVOX_THIRD_PARTY_LIST ${PROJECT_SOURCE_DIR}/packaging/third-party.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TARVOX_THIRD_PARTY_LIST})

# A JSON array member of `json` as a CMake list (none when absent).
function(tarvox_json_list json member output_variable)
  set(items)
  string(JSON count ERROR_VARIABLE missing LENGTH "${json}" ${member})
  if(NOT missing AND count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
      string(JSON item GET "${json}" ${member} ${index})
      list(APPEND items "${item}")
    endforeach()
  endif()
  set(${output_variable} "${items}" PARENT_SCOPE)
endfunction()

function(tarvox_json_text json member output_variable)
  string(JSON text ERROR_VARIABLE missing GET "${json}" ${member})
  if(missing)
    set(text "")
  endif()
  set(${output_variable} "${text}" PARENT_SCOPE)
endfunction()

function(tarvox_installed_version package output_variable)
  execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
    OUTPUT_VARIABLE version RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR version STREQUAL "")
    message(FATAL_ERROR "${package} is not installed (run scripts/bootstrap)")
  endif()
  set(${output_variable} "Debian package ${package} ${version}" PARENT_SCOPE)
endfunction()

# A path of the list: @VARIABLES@ replaced, relative ones under packaging/.
function(tarvox_list_path path output_variable)
  string(CONFIGURE "${path}" resolved @ONLY)
  if(NOT IS_ABSOLUTE "${resolved}")
    set(resolved ${PROJECT_SOURCE_DIR}/packaging/${resolved})
  endif()
  set(${output_variable} "${resolved}" PARENT_SCOPE)
endfunction()

function(tarvox_read_text path output_variable)
  tarvox_list_path("${path}" file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Licence text ${file} is missing")
  endif()
  # A changed text makes the next build configure again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  file(READ "${file}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${output_variable} "${text}" PARENT_SCOPE)
endfunction()

# Text as the continuation lines of a copyright-format field.
function(tarvox_field_lines text output_variable)
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${output_variable} " ${text}" PARENT_SCOPE)
endfunction()

# The members every notice shows, as variables of the calling function.
macro(tarvox_component_fields component)
  foreach(field name use license source license_text)
    string(JSON ${field} GET "${component}" ${field})
  endforeach()
  tarvox_json_list("${component}" copyright holders)
  tarvox_json_text("${component}" full_text full_text)
endmacro()

function(tarvox_copyright_paragraph component version output_variable)
  tarvox_component_fields("${component}")
  string(JSON files GET "${component}" files)
  list(JOIN holders "\n " copyright)
  tarvox_read_text("${license_text}" text)
  if(full_text MATCHES "^/usr/share/common-licenses/(.+)$")
    string(APPEND text "\n\nOn Debian systems, the complete text of the licence can be found in \"${full_text}\".")
  endif()
  tarvox_field_lines("${text}" text_lines)
  set(${output_variable}
    "Files: ${files}\nCopyright: ${copyright}\nLicense: ${license}\n${text_lines}\nComment: ${name} (${version}), ${use}: part of\n /usr/bin/tarvox-connect. Source: ${source}\n\n"
    PARENT_SCOPE)
endfunction()

function(tarvox_notice_entry number component version output_variable)
  tarvox_component_fields("${component}")
  list(JOIN holders "\n              " copyright)
  set(${output_variable}
    "${number}. ${name}\n   Version:   ${version}\n   Used as:   ${use}\n   Licence:   ${license}\n   Copyright: ${copyright}\n   Source:    ${source}\n\n"
    PARENT_SCOPE)
endfunction()

function(tarvox_notice_texts number component output_variable)
  tarvox_component_fields("${component}")
  list(JOIN holders "\nCopyright " copyright)
  tarvox_read_text("${license_text}" text)
  set(texts "${number}. ${name}\n\nCopyright ${copyright}\n\n${text}\n")
  if(full_text)
    tarvox_read_text("${full_text}" full)
    string(APPEND texts "\n${full}\n")
  endif()
  set(${output_variable} "========================================================================\n${texts}\n" PARENT_SCOPE)
endfunction()

function(tarvox_component_version component output_variable)
  tarvox_json_text("${component}" version_package package)
  tarvox_json_text("${component}" version_variable variable)
  if(package)
    tarvox_installed_version(${package} version)
  elseif(variable AND DEFINED ${variable})
    set(version "${${variable}}")
  else()
    string(JSON id GET "${component}" id)
    message(FATAL_ERROR "${TARVOX_THIRD_PARTY_LIST}: no version for ${id}")
  endif()
  set(${output_variable} "${version}" PARENT_SCOPE)
endfunction()

# program: linux or windows.
function(tarvox_third_party_notices program)
  file(READ ${TARVOX_THIRD_PARTY_LIST} list)
  set(out ${PROJECT_BINARY_DIR}/third-party)
  file(MAKE_DIRECTORY ${out})
  string(JSON system GET "${list}" system ${program})
  string(JSON system_note GET "${system}" note)
  tarvox_json_list("${system}" packages system_packages)
  list(JOIN system_packages " " system_patterns)
  if(system_patterns STREQUAL "")
    set(system_patterns "-")
  endif()

  set(components_lines "system\t${system_patterns}\n")
  set(paragraphs "")
  set(entries "")
  set(texts "")
  set(number 0)
  string(JSON count LENGTH "${list}" components)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON component GET "${list}" components ${index})
    tarvox_json_list("${component}" programs programs)
    if(NOT program IN_LIST programs)
      continue()
    endif()
    math(EXPR number "${number} + 1")
    string(JSON id GET "${component}" id)
    string(JSON name GET "${component}" name)
    tarvox_component_version("${component}" version)
    tarvox_json_list("${component}" packages packages)
    tarvox_json_list("${component}" paths paths)
    set(resolved_paths)
    foreach(path IN LISTS paths)
      tarvox_list_path("${path}" resolved)
      list(APPEND resolved_paths "${resolved}")
    endforeach()
    list(JOIN packages " " packages)
    list(JOIN resolved_paths " " resolved_paths)
    # Tabs around an empty field would read as one separator.
    foreach(field packages resolved_paths)
      if("${${field}}" STREQUAL "")
        set(${field} "-")
      endif()
    endforeach()
    string(APPEND components_lines "component\t${id}\t${name}\t${version}\t${packages}\t${resolved_paths}\n")
    if(program STREQUAL "linux")
      tarvox_copyright_paragraph("${component}" "${version}" paragraph)
      string(APPEND paragraphs "${paragraph}")
    else()
      tarvox_notice_entry(${number} "${component}" "${version}" entry)
      tarvox_notice_texts(${number} "${component}" text)
      string(APPEND entries "${entry}")
      string(APPEND texts "${text}")
    endif()
  endforeach()
  file(WRITE ${out}/components.txt "${components_lines}")

  if(program STREQUAL "linux")
    tarvox_field_lines("${system_note}" TARVOX_SYSTEM_NOTE)
    set(TARVOX_THIRD_PARTY_PARAGRAPHS "${paragraphs}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/copyright.in ${out}/copyright @ONLY)
  else()
    file(WRITE ${out}/THIRD-PARTY-NOTICES.txt
      "Tarvox Connect: third-party software\n\n"
      "tarvox-connect.exe and tarvox-connect.com contain the software listed below;\n"
      "WebView2Loader.dll is part of the WebView2 SDK. ${system_note}\n\n"
      "${entries}Licences\n\n${texts}")
  endif()
endfunction()

# The linker's map of a shipped binary (beside it, ".map" appended) names every
# library it read, static ones linked through -l included: the package checks
# find third-party code there that no header or build rule shows.
function(tarvox_link_map target)
  target_link_options(${target} PRIVATE "LINKER:-Map=$<TARGET_FILE:${target}>.map")
endfunction()
