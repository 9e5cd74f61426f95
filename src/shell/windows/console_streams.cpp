#include "shell/windows/console_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace tarvox::shell::windows {
namespace {

// Escape sequences (colour, clearing the spinner's line) are understood by
// the console of Windows 10 once asked for.
void enable_escape_sequences(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode) != 0) {
    ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

}  // namespace

void prepare_standard_streams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  ::SetConsoleOutputCP(CP_UTF8);
  enable_escape_sequences(STD_OUTPUT_HANDLE);
  enable_escape_sequences(STD_ERROR_HANDLE);
}

}  // namespace tarvox::shell::windows
