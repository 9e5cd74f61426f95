#include "shell/cli/spinner.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace tarvox::shell::cli {
namespace {

constexpr std::array<std::string_view, 10> kFrames = {"⠋", "⠙", "⠹", "⠸", "⠼",
                                                      "⠴", "⠦", "⠧", "⠇", "⠏"};
constexpr std::chrono::milliseconds kTick{100};
constexpr std::string_view kClearLine = "\r\033[K";

// Through C's standard error, which locks itself: the main thread prints
// nothing while a spinner runs, and std::cerr is not shared between threads.
void show(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

Spinner::Spinner(bool enabled, std::string label) : label_(std::move(label)) {
  if (enabled) thread_ = std::thread([this] { run(); });
}

Spinner::~Spinner() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_one();
  thread_.join();
}

void Spinner::run() {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  for (std::size_t frame = 0; !stop_.wait_for(lock, kTick, [this] { return stopping_; }); ++frame) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    show(std::string(kClearLine) + std::string(kFrames[frame % kFrames.size()]) + " " + label_ +
         " " + std::to_string(seconds.count()) + " 秒");
  }
  show(kClearLine);
}

}  // namespace tarvox::shell::cli
