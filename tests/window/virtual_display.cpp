/*
 * Runs an Xvfb server as a child process and looks at its windows through Xlib. The constructor
 * learns the display number over a pipe, and from then on only the process id and the display name
 * are kept. Each query or close request opens its own short connection from that name. Waiting is
 * repeated listing, and a listing describes the root window's direct children, leaving out those
 * that are not ordinary visible windows.
 */
#include "window/virtual_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <thread>

namespace tarvox::testing {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

// Xvfb writes the display number it took, then a line feed, once it accepts
// connections.
std::string read_display_number(int fd) {
  std::string number;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') number += c;
  return number;
}

using Connection = std::unique_ptr<Display, int (*)(Display*)>;

// A window may go between being listed and being looked at (a message box
// closing, Wine tearing down a program's windows): the call that asked about
// it fails and the window is passed over, where Xlib's own handler would end
// the test program.
int ignore_vanished_window(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

Connection connect(const std::string& name) {
  // Xlib has one error handler for the whole process, so this also applies to connections opened
  // elsewhere in the test program.
  XSetErrorHandler(ignore_vanished_window);
  Connection display(XOpenDisplay(name.c_str()), XCloseDisplay);
  if (!display) throw std::runtime_error("cannot connect to " + name);
  return display;
}

// Returns the raw bytes of a property of whatever type, or an empty vector when the window lacks
// it or has gone. The length limit counts 32-bit units, so at most 65536 * 4 = 262144 bytes are
// asked for.
std::vector<unsigned char> property(Display* display, Window window, const char* name) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, window, atom, 0, 1 << 16, False, AnyPropertyType, &actual_type,
                         &format, &count, &remaining, &data) != Success ||
      data == nullptr) {
    return {};
  }
  // Xlib hands over 32-bit items as an array of long, which takes 8 bytes per item on 64-bit
  // Linux. Three atoms there are 24 bytes; counting format / 8 would copy only 12 of them.
  const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
  std::vector<unsigned char> bytes(data, data + count * unit);
  XFree(data);
  return bytes;
}

std::string title_of(Display* display, Window window) {
  const auto name = property(display, window, "_NET_WM_NAME");
  // An empty _NET_WM_NAME is treated like a missing one and falls back to WM_NAME.
  if (!name.empty()) return {name.begin(), name.end()};
  const auto legacy = property(display, window, "WM_NAME");
  return {legacy.begin(), legacy.end()};
}

bool is_dialog(Display* display, Window window) {
  const auto types = property(display, window, "_NET_WM_WINDOW_TYPE");
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  // The property may list several types, one long each, and a match at any position counts.
  for (std::size_t i = 0; i + sizeof(long) <= types.size(); i += sizeof(long)) {
    long atom = 0;
    // Copied bytewise because the vector holds plain bytes, not long objects.
    std::copy_n(types.data() + i, sizeof(long), reinterpret_cast<unsigned char*>(&atom));
    if (static_cast<Atom>(atom) == dialog) return true;
  }
  return false;
}

std::optional<TopLevel> describe(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  // Override-redirect windows, such as menus and tooltips, bypass window management and are not
  // counted as top-level.
  if (attributes.map_state != IsViewable || attributes.override_redirect) return std::nullopt;
  TopLevel top;
  top.id = window;
  top.title = title_of(display, window);
  top.dialog = is_dialog(display, window);
  // The position is relative to the parent, which is the root for windows from top_levels(), so
  // these are screen coordinates.
  top.x = attributes.x;
  top.y = attributes.y;
  top.width = attributes.width;
  top.height = attributes.height;
  XSizeHints hints{};
  long supplied = 0;
  // Without the PMinSize flag the hint fields mean nothing, so the minimum stays 0.
  if (XGetWMNormalHints(display, window, &hints, &supplied) != 0 && (hints.flags & PMinSize)) {
    top.min_width = hints.min_width;
    top.min_height = hints.min_height;
  }
  return top;
}

}  // namespace

bool VirtualDisplay::available() { return ::access(kXvfb, X_OK) == 0; }

VirtualDisplay::VirtualDisplay(int width, int height) {
  int ready[2] = {-1, -1};
  if (::pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both pipe ends close on exec, but the duplicate at 3 does not carry that flag, so the server
  // keeps just the descriptor that -displayfd names.
  posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Without -noreset the server resets whenever its last client leaves, and
  // refuses a connection that arrives meanwhile.
  const char* arguments[] = {kXvfb,          "-displayfd", "3",   "-screen",  "0",
                             screen.c_str(), "-nolisten",  "tcp", "-noreset", nullptr};
  const int spawned =
      ::posix_spawn(&pid_, kXvfb, &actions, nullptr, const_cast<char* const*>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ready[1]);
  if (spawned != 0) {
    ::close(ready[0]);
    throw std::runtime_error("cannot start Xvfb");
  }
  // This blocks until a line feed or end of file. The parent's write end must be closed by now, or
  // a server that dies early would never produce end of file.
  const std::string number = read_display_number(ready[0]);
  ::close(ready[0]);
  if (number.empty()) {
    // A constructor that throws gets no destructor call, so the child has to be ended and reaped
    // here.
    stop();
    throw std::runtime_error("Xvfb did not start");
  }
  name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() { stop(); }

// Call only after a successful spawn: kill() with the initial pid of -1 would signal every process
// the user may signal. The wait reaps the child and blocks until it has ended.
void VirtualDisplay::stop() {
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::vector<TopLevel> VirtualDisplay::top_levels() const {
  const Connection display = connect(name_);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<TopLevel> windows;
  if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children,
                 &count) == 0) {
    return windows;
  }
  // The children come in stacking order, lowest first, so wait_for() returns the lowest window
  // that matches.
  for (unsigned int i = 0; i < count; ++i) {
    if (auto top = describe(display.get(), children[i])) windows.push_back(*top);
  }
  if (children != nullptr) XFree(children);
  return windows;
}

std::optional<TopLevel> VirtualDisplay::wait_for(const std::function<bool(const TopLevel&)>& wanted,
                                                 std::chrono::seconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const TopLevel& window : top_levels()) {
      if (wanted(window)) return window;
    }
    // The time is checked after a look, so even a limit of zero gets one full listing.
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void VirtualDisplay::close(const TopLevel& window) const {
  const Connection display = connect(name_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.id;
  event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] =
      static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // which is how WM_PROTOCOLS messages reach a program.
  XSendEvent(display.get(), window.id, False, NoEventMask, &event);
  XFlush(display.get());
}

}  // namespace tarvox::testing
