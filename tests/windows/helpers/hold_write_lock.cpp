// A second program instance for the lock test: takes the write lock of the
// app dir given as its first argument, creates the file given as its second to
// say that it holds it, and holds it until it is killed. Exits 1 when the lock
// is refused.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "platform/wtf8.h"
#include "storage/locations.h"
#include "storage/write_lock.h"

int main() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr || count != 3) return 2;
  tarvox::platform::SystemPlatform os;
  tarvox::ConfigLocations locations;
  locations.app_dir = tarvox::platform::to_wtf8(arguments[1]);
  const auto lock = tarvox::acquire_write_lock(os, locations);
  if (!lock) return 1;
  std::ofstream(std::filesystem::path(arguments[2])) << "locked";
  ::Sleep(INFINITE);
  return 0;
}
