#include "shell/windows/renderer_watch.h"

#include <cwchar>

namespace tarvox::shell::windows {

RendererAction RendererWatch::unresponsive(ULONGLONG now) {
  if (asking_) return RendererAction::kNone;
  if (!hang_started_ || now - last_hang_report_ > kHangOverMs) hang_started_ = now;
  last_hang_report_ = now;
  if (now - *hang_started_ < kHangThresholdMs) return RendererAction::kNone;
  asking_ = true;
  return RendererAction::kAsk;
}

void RendererWatch::answered() {
  asking_ = false;
  hang_started_.reset();
}

RendererAction RendererWatch::crashed(ULONGLONG now) {
  while (!reloads_.empty() && now - reloads_.front() >= kCrashWindowMs) reloads_.pop_front();
  if (reloads_.size() >= kCrashReloads) return RendererAction::kGiveUp;
  reloads_.push_back(now);
  return RendererAction::kReload;
}

ULONGLONG window_clock() {
  wchar_t offset[32] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"TARVOX_TEST_CLOCK_OFFSET_MS", offset, 32);
  const ULONGLONG added = length > 0 && length < 32 ? std::wcstoull(offset, nullptr, 10) : 0;
  return ::GetTickCount64() + added;
}

}  // namespace tarvox::shell::windows
