// A second program instance for the write-lock tests: takes the write lock of
// the app dir given as its argument, prints "locked" (or the refusal message,
// then exits 1) and holds the lock until its standard input ends.

#include <iostream>
#include <string>

#include "platform/platform.h"
#include "storage/locations.h"
#include "storage/write_lock.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lock_holder APP_DIR\n";
    return 2;
  }
  tarvox::platform::SystemPlatform os;
  tarvox::ConfigLocations locations;
  locations.app_dir = argv[1];
  const auto lock = tarvox::acquire_write_lock(os, locations);
  if (!lock) {
    std::cout << lock.error() << std::endl;
    return 1;
  }
  std::cout << "locked" << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}
