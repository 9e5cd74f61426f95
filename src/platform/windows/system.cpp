// The user, the environment, clocks and randomness on Windows.

#include "platform/windows/handle.h"
// After windows.h, which these need.
#include <bcrypt.h>
#include <shlobj.h>

#include <limits>
#include <thread>

#include "platform/paths.h"
#include "platform/platform.h"
#include "platform/windows/time.h"
#include "platform/wtf8.h"

namespace tarvox::platform {

std::optional<std::string> SystemPlatform::profile_dir() {
  PWSTR folder = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder);
  std::optional<std::string> home;
  if (SUCCEEDED(result) && folder != nullptr) home = to_wtf8(folder);
  // Freed whatever the outcome, as the call's contract asks.
  ::CoTaskMemFree(folder);
  if (!home || !windows_is_absolute(*home)) return std::nullopt;
  return home;
}

std::optional<std::string> SystemPlatform::env(const std::string& name) {
  const std::wstring wide_name = to_utf16(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    // 0 is both "unset" and "set to the empty string"; only the error tells.
    if (length == 0) {
      if (::GetLastError() != ERROR_SUCCESS) return std::nullopt;
      return std::string();
    }
    // Too small a buffer gets the size needed, terminator included; the value
    // may have grown in between, so the call is made again.
    if (length < value.size()) {
      value.resize(length);
      return to_wtf8(value);
    }
    value.resize(length);
  }
}

std::string SystemPlatform::default_local_base(const std::string& home) {
  return windows_join(home, "AppData/Local");
}

std::string SystemPlatform::default_roaming_base(const std::string& home) {
  return windows_join(home, "AppData/Roaming");
}

std::int64_t SystemPlatform::wall_clock_ns() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  return ticks_since_1970(now) * 100;
}

MonotonicTime SystemPlatform::monotonic_now() { return std::chrono::steady_clock::now(); }

void SystemPlatform::sleep_for(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

std::uint32_t SystemPlatform::random_below(std::uint32_t bound) {
  if (bound == 0) return 0;
  // Draws below the largest multiple of `bound` are kept, so every result is
  // equally likely.
  const std::uint32_t rejected_below =
      (std::numeric_limits<std::uint32_t>::max() - bound + 1) % bound;
  for (;;) {
    std::uint32_t draw = 0;
    const NTSTATUS status = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&draw), sizeof draw,
                                              BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // The system generator does not fail once Windows runs; if it ever did,
    // the same name would be drawn again and the caller's retry limit ends it.
    if (!BCRYPT_SUCCESS(status)) return 0;
    if (draw >= rejected_below) return draw % bound;
  }
}

}  // namespace tarvox::platform
