# What the Windows build takes from Debian: the header-only libraries, seen
# through a folder of their own (adding /usr/include itself would put the Linux
# C library in front of MinGW's), and GoogleTest built from Debian's sources.
# Everything is linked statically: the program needs nothing beside itself.

set(TARVOX_HEADER_ONLY_DIR ${PROJECT_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${TARVOX_HEADER_ONLY_DIR})
foreach(header_dir nlohmann tl CLI dtl)
  if(NOT EXISTS /usr/include/${header_dir})
    message(FATAL_ERROR "/usr/include/${header_dir} is missing (run scripts/bootstrap)")
  endif()
  file(CREATE_LINK /usr/include/${header_dir} ${TARVOX_HEADER_ONLY_DIR}/${header_dir} SYMBOLIC)
endforeach()

function(tarvox_header_only_target name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${TARVOX_HEADER_ONLY_DIR})
endfunction()
tarvox_header_only_target(nlohmann_json::nlohmann_json)
tarvox_header_only_target(tl::expected)
tarvox_header_only_target(CLI11::CLI11)
set(DTL_INCLUDE_DIR ${TARVOX_HEADER_ONLY_DIR})

# Windows 10 is the oldest system the program supports.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN
  NOMINMAX)
add_link_options(-static)
