// The user, the environment, clocks and randomness on POSIX.

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/platform.h"

namespace tarvox::platform {
namespace {

std::optional<std::string> password_database_home() {
  std::vector<char> buffer(16 * 1024);
  constexpr std::size_t kLargestBuffer = 1024 * 1024;
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < kLargestBuffer) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    std::string home = found->pw_dir;
    if (!posix_is_absolute(home)) return std::nullopt;
    return home;
  }
}

}  // namespace

std::optional<std::string> SystemPlatform::profile_dir() {
  const auto home = env("HOME");
  if (home && posix_is_absolute(*home)) return home;
  return password_database_home();
}

std::optional<std::string> SystemPlatform::env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string SystemPlatform::default_local_base(const std::string& home) {
  const auto config_home = env("XDG_CONFIG_HOME");
  if (config_home && posix_is_absolute(*config_home)) return *config_home;
  return posix_join(home, ".config");
}

std::string SystemPlatform::default_roaming_base(const std::string& home) {
  return default_local_base(home);
}

std::int64_t SystemPlatform::wall_clock_ns() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

MonotonicTime SystemPlatform::monotonic_now() { return std::chrono::steady_clock::now(); }

void SystemPlatform::sleep_for(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

std::uint32_t SystemPlatform::random_below(std::uint32_t bound) {
  thread_local std::mt19937 engine{std::random_device{}()};
  if (bound == 0) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine);
}

}  // namespace tarvox::platform
