#include "shell/windows/utf8_arguments.h"

#include "platform/wtf8.h"

namespace tarvox::shell::windows {

Utf8Arguments::Utf8Arguments(int argc, wchar_t** argv) {
  arguments_.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments_.push_back(platform::to_wtf8(argv[i]));
  for (const auto& argument : arguments_) pointers_.push_back(argument.c_str());
  pointers_.push_back(nullptr);
}

}  // namespace tarvox::shell::windows
