# Writes OUTPUT, a C++ source that defines tarvox::net::embedded_ca_roots():
# every ROOTS_DIR/*.crt (PEM) in name order, each ending in a newline. Bytes,
# not a string literal, so the size stays within every compiler's limits.
#   cmake -DROOTS_DIR=<dir> -DOUTPUT=<file.cpp> -P embed_ca_roots.cmake

file(GLOB certificates "${ROOTS_DIR}/*.crt")
list(SORT certificates)
if(NOT certificates)
  message(FATAL_ERROR "No root certificates (*.crt) in ${ROOTS_DIR}")
endif()

set(hex "")
foreach(certificate IN LISTS certificates)
  file(READ "${certificate}" content HEX)
  string(APPEND hex "${content}")
  if(NOT content MATCHES "0a$")
    string(APPEND hex "0a")
  endif()
endforeach()

# 32 bytes a line (CMake's regular expressions have no counted repetition).
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 32 line_of_bytes)
string(REGEX REPLACE "(${line_of_bytes})" "\\1\n" bytes "${bytes}")

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${ROOTS_DIR}/*.crt by cmake/embed_ca_roots.cmake. Do not edit.

#include \"net/ca_roots.h\"

namespace tarvox::net {
namespace {

constexpr unsigned char kRoots[] = {
${bytes}
};

}  // namespace

std::string_view embedded_ca_roots() {
  return {reinterpret_cast<const char*>(kRoots), sizeof kRoots};
}

}  // namespace tarvox::net
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
