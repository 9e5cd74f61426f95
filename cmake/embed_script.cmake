# Writes OUTPUT, a C++ source that defines tarvox::shell::windows::kInvokeScript
# (declared in shell/windows/invoke_script.h) as the text of INPUT, a script
# kept as a file of its own so that the page tests can load it as it is.
#   cmake -DINPUT=<file.js> -DOUTPUT=<file.cpp> -P embed_script.cmake

file(READ "${INPUT}" script)
if(script MATCHES "\\)js\"")
  message(FATAL_ERROR "${INPUT} holds the raw string's closing delimiter )js\"")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by cmake/embed_script.cmake. Do not edit.

#include \"shell/windows/invoke_script.h\"

namespace tarvox::shell::windows {

const wchar_t* const kInvokeScript = LR\"js(${script})js\";

}  // namespace tarvox::shell::windows
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
