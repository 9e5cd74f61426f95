#include "shell/windows/startup_failure.h"

#include <cstdio>
#include <string>

#include "platform/wtf8.h"
#include "shell/fatal_error.h"
#include "shell/windows/message_box.h"

namespace tarvox::shell::windows {
namespace {

constexpr std::string_view kCannotStart = "无法启动 Tarvox Connect：";

// The owner of the next fatal box; set only on the window's thread, just before it shows.
HWND box_owner = nullptr;

void show_owned_box(std::string_view message) { show_error_message_box_in(box_owner, message); }

}  // namespace

std::string describe_error(HRESULT error) {
  LPWSTR text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring description(text != nullptr ? text : L"", length);
  ::LocalFree(text);
  while (!description.empty() && (description.back() == L'\n' || description.back() == L'\r' ||
                                  description.back() == L' ')) {
    description.pop_back();
  }
  if (!description.empty()) return platform::to_wtf8(description);
  char number[32];
  std::snprintf(number, sizeof(number), "错误 0x%08lX。", static_cast<unsigned long>(error));
  return number;
}

void fail_to_start(std::string_view description) {
  fatal_error(std::string(kCannotStart) + std::string(description), show_error_message_box);
}

void fail_to_start(HRESULT error) { fail_to_start(describe_error(error)); }

void fail_to_start_in(HWND window, std::string_view description) {
  box_owner = window;
  fatal_error(std::string(kCannotStart) + std::string(description), show_owned_box);
}

}  // namespace tarvox::shell::windows
