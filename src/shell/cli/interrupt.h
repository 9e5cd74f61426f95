#pragma once
// Ctrl-C (SIGINT) and SIGTERM: the program ends at once with status 130 —
// except once configuration is about to be written, when the signal waits
// until the import or restore has finished or rolled back.

namespace tarvox::shell::cli {

void install_interrupt_handlers();

// From now on both signals are only noted, whichever thread receives them
// (libraries start threads of their own, so a signal mask of one thread would
// not do). The caller reports what was done and then exits with status 130
// itself when interrupt_pending() says one came.
void hold_interrupts();

bool interrupt_pending();

}  // namespace tarvox::shell::cli
