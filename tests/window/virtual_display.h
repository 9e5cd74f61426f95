#pragma once
// An Xvfb server on a display number it picks itself, and what a test needs to
// see on it: the top-level windows with their titles, kind, geometry and size
// limits, and a way to close one as a window manager would.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvox::testing {

struct TopLevel {
  unsigned long id = 0;
  std::string title;
  bool dialog = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int min_width = 0;  // 0 when the window sets no minimum
  int min_height = 0;
};

class VirtualDisplay {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 1024;

  // Throws when the server cannot start; available() tells whether it is installed.
  explicit VirtualDisplay(int width = kWidth, int height = kHeight);
  // Programs still on the display lose it and end.
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  static bool available();

  // ":{number}", for DISPLAY.
  const std::string& name() const { return name_; }

  // The mapped top-level windows now.
  std::vector<TopLevel> top_levels() const;
  // Polls until a mapped top-level window satisfies `wanted`, or `limit` passes.
  std::optional<TopLevel> wait_for(const std::function<bool(const TopLevel&)>& wanted,
                                   std::chrono::seconds limit) const;
  // Asks the window to close (WM_DELETE_WINDOW), as the title bar's button does.
  void close(const TopLevel& window) const;

 private:
  void stop();

  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace tarvox::testing
