// Prints, as one JSON string, the system's description of the HRESULT given
// in hexadecimal ("0x80070005"), as FormatMessageW gives it: what a message
// built from "the system's description" of that error must show.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "formats/json/json.h"
#include "platform/wtf8.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const auto error = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 16));
  LPWSTR text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length == 0) return 1;
  const std::string description = tarvox::platform::to_wtf8(std::wstring(text, length));
  ::LocalFree(text);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  std::printf("%s\n", tarvox::json::write_compact(description).value_or("null").c_str());
  return 0;
}
