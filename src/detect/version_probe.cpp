#include "detect/version_probe.h"

#include "detect/version_text.h"

namespace tarvox {
namespace {

using platform::ChildProgram;

// Whether the program ended by itself with exit code 0. Otherwise it has
// been killed and reaped.
bool exited_cleanly(platform::Platform& os, ChildProgram& child) {
  const platform::MonotonicTime started = os.monotonic_now();
  for (;;) {
    const ChildProgram::Poll poll = child.poll();
    if (poll.state == ChildProgram::State::Exited) return poll.exit_code == 0;
    const bool out_of_time = os.monotonic_now() - started >= kVersionProbeLimit;
    if (poll.state == ChildProgram::State::Unknown || out_of_time) {
      child.kill_and_reap();
      return false;
    }
    os.sleep_for(kVersionPollInterval);
  }
}

}  // namespace

std::optional<std::string> probe_version(platform::Platform& os, const std::string& program) {
  const auto child = os.start_program(program, {"--version"}, {kQuietClientVariable});
  if (!child || !exited_cleanly(os, *child)) return std::nullopt;
  const auto output = child->read_output(kMaxVersionOutputBytes);
  if (!output) return std::nullopt;
  return version_in_output(*output);
}

}  // namespace tarvox
