#pragma once
// A private home whose program search path is its own "a" and "b" folders,
// for the client detection tests.

#include <filesystem>
#include <string>
#include <vector>

#include "detect/detect_client.h"
#include "support/fault_platform.h"
#include "support/temp_home.h"

namespace tarvox::testing {

// What separates the entries of PATH on this system.
#ifdef _WIN32
inline constexpr char kSearchPathSeparator = ';';
#else
inline constexpr char kSearchPathSeparator = ':';
#endif

struct ClientMachine {
  ClientMachine() {
    std::filesystem::create_directories(native_path(home.at("a")));
    std::filesystem::create_directories(native_path(home.at("b")));
    os.set_env("PATH", home.at("a") + kSearchPathSeparator + home.at("b"));
  }

  Compatibility detect(Client client) { return detect_client(os, home.locations(), client); }

  // The programs started so far, in order.
  std::vector<std::string> started() const {
    std::vector<std::string> programs;
    for (const auto& call : os.calls_of(Op::StartProgram)) programs.push_back(call.path);
    return programs;
  }

  TempHome home;
  FaultPlatform os{home.path()};
};

}  // namespace tarvox::testing
