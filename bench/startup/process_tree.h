#pragma once
// The processes a program started (WebKit's web process among them) and
// their resident memory, read from /proc.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarvox::bench {

// Every live descendant of `pid` whose command name (as /proc truncates it,
// 15 bytes) starts with `name`.
std::vector<pid_t> descendants_named(pid_t pid, const std::string& name);

// Resident set size in kibibytes; 0 when the process is gone.
long resident_kib(pid_t pid);

}  // namespace tarvox::bench
