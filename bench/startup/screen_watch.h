#pragma once
// What a person would see on an X display: whether a window with a given
// title is mapped, and how much of it is painted in one colour.

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

namespace tarvox::bench {

class ScreenWatch {
 public:
  // Throws when the display cannot be opened.
  explicit ScreenWatch(const std::string& display_name);

  // The mapped top-level window with this title, if there is one now.
  std::optional<Window> find(const std::string& title) const;
  // How many of the window's pixels are exactly `rgb` (0xRRGGBB); 0 when the
  // window cannot be read (e.g. it is not mapped yet).
  long count_pixels(Window window, unsigned long rgb) const;

 private:
  std::unique_ptr<Display, int (*)(Display*)> display_;
};

}  // namespace tarvox::bench
