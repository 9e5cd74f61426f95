# Writes OUTPUT, a C++ source that defines tarvox::shell::embedded_page_assets():
# every file under ASSETS_DIR (recursively, sorted by relative path; none when
# the folder is missing) with its bytes. Bytes, not string literals, so sizes
# stay within every compiler's limits.
#   cmake -DASSETS_DIR=<dir> -DOUTPUT=<file.cpp> -P embed_page_assets.cmake

file(GLOB_RECURSE assets RELATIVE "${ASSETS_DIR}" "${ASSETS_DIR}/*")
list(SORT assets)
list(LENGTH assets count)

set(arrays "")
set(table "")
set(index 0)
foreach(asset IN LISTS assets)
  # The path becomes part of a URL and of a C++ string literal: keep it plain.
  if(NOT asset MATCHES "^[A-Za-z0-9._/-]+$")
    message(FATAL_ERROR "Page asset name not allowed (letters, digits, . _ - / only): ${asset}")
  endif()
  file(READ "${ASSETS_DIR}/${asset}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # 32 bytes a line (CMake's regular expressions have no counted repetition).
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REPEAT "0x[0-9a-f][0-9a-f]," 32 line_of_bytes)
  string(REGEX REPLACE "(${line_of_bytes})" "\\1\n" bytes "${bytes}")
  # A trailing zero keeps empty files from becoming zero-length arrays.
  string(APPEND arrays "constexpr unsigned char kAsset${index}[] = {\n${bytes}0x00};\n")
  string(APPEND table "    {\"${asset}\", bytes_of(kAsset${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${ASSETS_DIR} by cmake/embed_page_assets.cmake. Do not edit.

#include \"shell/page_assets.h\"

#include <array>

namespace tarvox::shell {
namespace {

${arrays}
std::string_view bytes_of(const unsigned char* bytes, std::size_t size) {
  return {reinterpret_cast<const char*>(bytes), size};
}

const std::array<PageAsset, ${count}> kAssets = {{
${table}}};

}  // namespace

std::span<const PageAsset> embedded_page_assets() { return kAssets; }

}  // namespace tarvox::shell
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
