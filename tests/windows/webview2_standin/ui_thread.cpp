#include "ui_thread.h"

#include <windows.h>

#include <memory>
#include <utility>

namespace tarvox::standin {
namespace {

constexpr UINT kRunTask = WM_APP + 1;

DWORD ui_thread_id = 0;
HWND queue = nullptr;

void run(LPARAM task) {
  const std::unique_ptr<std::function<void()>> owned(
      reinterpret_cast<std::function<void()>*>(task));
  (*owned)();
}

LRESULT CALLBACK queue_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask) {
    run(lparam);
    return 0;
  }
  if (message == WM_TIMER) {
    ::KillTimer(window, wparam);
    run(static_cast<LPARAM>(wparam));
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void adopt_ui_thread() {
  if (queue != nullptr) return;
  ui_thread_id = ::GetCurrentThreadId();
  WNDCLASSW type = {};
  type.lpfnWndProc = queue_procedure;
  type.hInstance = ::GetModuleHandleW(nullptr);
  type.lpszClassName = L"TarvoxWebView2StandIn";
  ::RegisterClassW(&type);
  queue = ::CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            type.hInstance, nullptr);
}

bool on_ui_thread() { return ::GetCurrentThreadId() == ui_thread_id; }

void close_host_windows() {
  ::EnumThreadWindows(
      ui_thread_id,
      [](HWND window, LPARAM) -> BOOL {
        if ((::GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION) {
          ::PostMessageW(window, WM_CLOSE, 0, 0);
        }
        return TRUE;
      },
      0);
}

void later(std::function<void()> task, unsigned delay_ms) {
  auto* owned = new std::function<void()>(std::move(task));
  if (delay_ms == 0) {
    ::PostMessageW(queue, kRunTask, 0, reinterpret_cast<LPARAM>(owned));
  } else {
    // The timer's id is the task itself: unique while it waits.
    ::SetTimer(queue, reinterpret_cast<UINT_PTR>(owned), delay_ms, nullptr);
  }
}

}  // namespace tarvox::standin
