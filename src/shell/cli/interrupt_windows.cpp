#include <windows.h>

#include <atomic>
#include <cstdio>

#include "shell/cli/exit_codes.h"
#include "shell/cli/interrupt.h"
#include "shell/cli/terminal.h"

namespace tarvox::shell::cli {
namespace {

std::atomic<bool> g_holding{false};
std::atomic<bool> g_held{false};

// Windows calls this on a thread of its own. While held, a note and "handled",
// so the import or restore goes on; otherwise the echo back, the cursor to a
// fresh line (a spinner may be showing), and the end, without running exit
// handlers that could wait on locks the main thread holds.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_holding.load()) {
    g_held.store(true);
    return TRUE;
  }
  restore_echo_after_signal();
  DWORD mode = 0;
  if (::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), "\n", 1, &written, nullptr);
  }
  ::TerminateProcess(::GetCurrentProcess(), kExitInterrupted);
  return TRUE;
}

}  // namespace

void install_interrupt_handlers() { ::SetConsoleCtrlHandler(on_console_event, TRUE); }

void hold_interrupts() { g_holding.store(true); }

bool interrupt_pending() { return g_held.load(); }

}  // namespace tarvox::shell::cli
