#include "shell/cli/interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "shell/cli/exit_codes.h"
#include "shell/cli/terminal.h"

namespace tarvox::shell::cli {
namespace {

// Lock-free atomics are safe to use in a signal handler.
std::atomic<bool> g_holding{false};
std::atomic<bool> g_held{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe only: while held, a note; otherwise the terminal's echo
// back, the cursor to a fresh line (a spinner may be showing), and the exit.
void on_interrupt(int) {
  if (g_holding.load()) {
    g_held.store(true);
    return;
  }
  restore_echo_after_signal();
  if (::isatty(STDERR_FILENO) == 1) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, "\n", 1);
  }
  ::_exit(kExitInterrupted);
}

}  // namespace

void install_interrupt_handlers() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  // Calls the core is making when a held signal arrives simply go on.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

void hold_interrupts() { g_holding.store(true); }

bool interrupt_pending() { return g_held.load(); }

}  // namespace tarvox::shell::cli
