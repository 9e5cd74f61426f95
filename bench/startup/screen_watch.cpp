/*
 * Looks at an X display from outside the programs that draw on it, over one connection held for
 * the object's lifetime. A caller gets a window id by title and then asks how many of its pixels
 * have a given colour. Each call queries the server afresh, so the window may vanish between the
 * two; the failed request then shows up as a zero or null return.
 */
#include "startup/screen_watch.h"

#include <X11/Xutil.h>

#include <stdexcept>

namespace tarvox::bench {
namespace {

std::string title_of(Display* display, Window window) {
  XTextProperty name{};
  if (XGetWMName(display, window, &name) == 0 || name.value == nullptr) return {};
  // The length comes from nitems, and the bytes are copied here because the buffer is freed on the
  // next line.
  std::string title(reinterpret_cast<const char*>(name.value), name.nitems);
  XFree(name.value);
  return title;
}

bool mapped(Display* display, Window window) {
  XWindowAttributes attributes{};
  // IsViewable also requires that the ancestors are mapped. Override-redirect windows, such as
  // menus and tooltips, are left out.
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable && !attributes.override_redirect;
}

// Errors about windows that vanished between two requests are expected here.
int ignore_errors(Display* /*display*/, XErrorEvent* /*event*/) { return 0; }

// Polled every few milliseconds while the programs start: the usual 32-bit
// layout is read directly rather than through a call per pixel.
long count_in(XImage& image, unsigned long rgb) {
  long count = 0;
  const bool direct = image.bits_per_pixel == 32 && image.byte_order == LSBFirst;
  for (int y = 0; y < image.height; ++y) {
    // Rows are stepped by bytes_per_line, since a row can end in padding beyond its pixels.
    const auto* row = reinterpret_cast<const unsigned char*>(image.data) + y * image.bytes_per_line;
    for (int x = 0; x < image.width; ++x) {
      // The low byte comes first: bytes c9 58 69 combine to 0x6958c9. The fourth byte is not read.
      const unsigned long pixel =
          direct ? static_cast<unsigned long>(row[4 * x]) | static_cast<unsigned long>(row[4 * x + 1]) << 8 |
                       static_cast<unsigned long>(row[4 * x + 2]) << 16
                 : XGetPixel(&image, x, y);
      if ((pixel & 0xffffff) == rgb) ++count;
    }
  }
  return count;
}

}  // namespace

ScreenWatch::ScreenWatch(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str()), XCloseDisplay) {
  if (!display_) throw std::runtime_error("cannot open display " + display_name);
  // Xlib's default handler ends the process on a protocol error. The replacement applies to the
  // whole process, not just this display.
  XSetErrorHandler(ignore_errors);
}

std::optional<Window> ScreenWatch::find(const std::string& title) const {
  Display* display = display_.get();
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return std::nullopt;
  }
  std::optional<Window> found;
  // The loop stops at the first match, so the list is freed once, after it, on both outcomes.
  for (unsigned int i = 0; i < count && !found; ++i) {
    if (mapped(display, children[i]) && title_of(display, children[i]) == title) found = children[i];
  }
  if (children != nullptr) XFree(children);
  return found;
}

long ScreenWatch::count_pixels(Window window, unsigned long rgb) const {
  Display* display = display_.get();
  XWindowAttributes attributes{};
  // The size is asked for on each call, because the window may have been resized since the last
  // one.
  if (XGetWindowAttributes(display, window, &attributes) == 0) return 0;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  const long count = count_in(*image, rgb);
  // This frees the pixel data together with the image structure.
  XDestroyImage(image);
  return count;
}

}  // namespace tarvox::bench
