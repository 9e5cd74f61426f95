#pragma once
// The command line as UTF-8, as every transport reads it. Windows hands a
// program its arguments as UTF-16; the narrow argv of the C runtime would have
// lost what the ANSI code page cannot hold.

#include <string>
#include <vector>

namespace tarvox::shell::windows {

class Utf8Arguments {
 public:
  Utf8Arguments(int argc, wchar_t** argv);

  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  const char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> arguments_;
  std::vector<const char*> pointers_;  // one per argument, then null, as argv
};

}  // namespace tarvox::shell::windows
