#pragma once
// What to do when the page's renderer fails. A renderer that does not answer
// is reported every few seconds until it answers again, on a busy machine as
// well as for a page stuck in a loop: nothing is done until it has not
// answered for a while, and then the user decides. A renderer that crashed is
// reloaded, but a page that crashes at every load is not reloaded for ever.

#include <windows.h>

#include <deque>
#include <optional>

namespace tarvox::shell::windows {

enum class RendererAction { kNone, kReload, kAsk, kGiveUp };

class RendererWatch {
 public:
  // A hang is acted on once it has lasted this long...
  static constexpr ULONGLONG kHangThresholdMs = 30'000;
  // ...and is over when no report came for this long (reports come every few
  // seconds while it lasts).
  static constexpr ULONGLONG kHangOverMs = 15'000;
  // At most this many reloads after crashes within the window below.
  static constexpr std::size_t kCrashReloads = 3;
  static constexpr ULONGLONG kCrashWindowMs = 60'000;

  RendererAction unresponsive(ULONGLONG now);
  RendererAction crashed(ULONGLONG now);
  // The user answered the question about a hang: a hang that goes on is
  // counted again from its next report.
  void answered();

 private:
  std::optional<ULONGLONG> hang_started_;
  ULONGLONG last_hang_report_ = 0;
  bool asking_ = false;
  std::deque<ULONGLONG> reloads_;
};

// Milliseconds since some fixed moment, for the watch. The tests' stand-in
// runtime moves it forward through TARVOX_TEST_CLOCK_OFFSET_MS (added to the
// system's tick count) instead of making a test wait for tens of seconds.
ULONGLONG window_clock();

}  // namespace tarvox::shell::windows
