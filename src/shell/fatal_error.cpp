#include "shell/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace tarvox::shell {

void fatal_error(std::string_view message, ShowFatalMessage show) {
  if (show != nullptr) show(message);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace tarvox::shell
