#pragma once

namespace tarvox::shell::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;         // the operation failed; its message is on stderr
inline constexpr int kExitUsage = 2;          // the command line cannot be run as given
inline constexpr int kExitInterrupted = 130;  // Ctrl-C or SIGTERM

}  // namespace tarvox::shell::cli
