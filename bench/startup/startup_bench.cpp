// Start-up of the program's window against a bare GTK + WebKitGTK window
// showing a static page, side by side on one virtual display (Xvfb), runs
// taken in turns so that both see the same load on the machine.
//
// Measured per run: the time from starting the process until the page's first
// view is on the screen, drawn by its script: the first moment the window
// shows a block of the page's accent colour (the program's primary button
// and current step; the bare page's script paints such a block). Then, once
// the page has settled, the resident memory of WebKit's web process.
//
//   startup_bench [--runs N] [--program PATH]
//
// --program measures another build of tarvox-connect (e.g. an older one).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "startup/process_tree.h"
#include "startup/screen_watch.h"
#include "window/virtual_display.h"

namespace {

using tarvox::bench::ScreenWatch;
using tarvox::testing::TopLevel;
using tarvox::testing::VirtualDisplay;
using Clock = std::chrono::steady_clock;

constexpr unsigned long kAccent = 0x6958c9;
// A button's worth of pixels: no anti-aliased edge or caret gets this far.
constexpr long kMarkerPixels = 600;
constexpr auto kPoll = std::chrono::milliseconds(5);
constexpr auto kLimit = std::chrono::seconds(30);
// After the first view: the status arrives, fonts and caches settle.
constexpr auto kSettle = std::chrono::milliseconds(1500);

struct Contender {
  std::string label;
  std::string title;
  std::string program;
  std::filesystem::path home;
};

struct Sample {
  double first_view_ms = 0;
  double web_process_mib = 0;
};

pid_t spawn(const Contender& contender, const std::string& display) {
  const std::vector<std::string> env = {"DISPLAY=" + display, "HOME=" + contender.home.string(),
                                        "XDG_CACHE_HOME=" + (contender.home / ".cache").string(),
                                        "PATH=/usr/bin:/bin", "NO_AT_BRIDGE=1"};
  std::vector<char*> envp;
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(contender.program.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + contender.program);
  return pid;
}

std::optional<Window> wait_for_first_view(const ScreenWatch& screen, const std::string& title,
                                          Clock::time_point deadline) {
  std::optional<Window> window;
  while (Clock::now() < deadline) {
    if (!window) window = screen.find(title);
    if (window && screen.count_pixels(*window, kAccent) >= kMarkerPixels) return window;
    std::this_thread::sleep_for(kPoll);
  }
  return std::nullopt;
}

double web_process_mib(pid_t pid) {
  long kib = 0;
  for (const pid_t web : tarvox::bench::descendants_named(pid, "WebKitWebProces")) {
    kib += tarvox::bench::resident_kib(web);
  }
  return static_cast<double>(kib) / 1024.0;
}

// Closes the window as its title bar would, and waits for the program to end.
void finish(const VirtualDisplay& display, std::optional<Window> window, pid_t pid) {
  if (window) {
    TopLevel top;
    top.id = *window;
    display.close(top);
  }
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<Sample> run_once(const VirtualDisplay& display, const ScreenWatch& screen,
                               const Contender& contender) {
  const auto start = Clock::now();
  const pid_t pid = spawn(contender, display.name());
  const auto window = wait_for_first_view(screen, contender.title, start + kLimit);
  std::optional<Sample> sample;
  if (window) {
    const std::chrono::duration<double, std::milli> elapsed = Clock::now() - start;
    std::this_thread::sleep_for(kSettle);
    sample = Sample{elapsed.count(), web_process_mib(pid)};
  }
  finish(display, window, pid);
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Options {
  int runs = 7;
  std::string program = TARVOX_BINARY;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--runs") {
      options.runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (name == "--program") {
      options.program = argv[i + 1];
    } else {
      throw std::runtime_error("usage: startup_bench [--runs N] [--program PATH]");
    }
  }
  return options;
}

void report(const std::vector<Contender>& contenders, const std::vector<std::vector<Sample>>& samples) {
  std::printf("%-16s %12s %14s   first view of each run (ms)\n", "", "first view", "web process");
  std::vector<double> medians;
  for (std::size_t c = 0; c < contenders.size(); ++c) {
    std::vector<double> times;
    std::vector<double> memory;
    std::string each;
    for (const Sample& sample : samples[c]) {
      times.push_back(sample.first_view_ms);
      memory.push_back(sample.web_process_mib);
      each += " " + std::to_string(static_cast<int>(sample.first_view_ms));
    }
    medians.push_back(median(times));
    std::printf("%-16s %9.0f ms %10.0f MiB  %s\n", contenders[c].label.c_str(), medians.back(),
                median(memory), each.c_str());
  }
  std::printf("ratio (median)   %9.2fx\n", medians[0] / medians[1]);
}

}  // namespace

int main(int argc, char** argv) try {
  const Options options = parse(argc, argv);
  if (!VirtualDisplay::available()) throw std::runtime_error("Xvfb is not installed");
  char home_template[] = "/tmp/tarvox-startup-XXXXXX";
  if (mkdtemp(home_template) == nullptr) throw std::runtime_error("no temporary folder");
  const std::filesystem::path root = home_template;
  const std::vector<Contender> contenders = {
      {"Tarvox Connect", "Tarvox Connect", options.program, root / "program"},
      {"bare WebKitGTK", "Bare WebKitGTK", TARVOX_BARE_WINDOW, root / "bare"},
  };
  for (const Contender& contender : contenders) std::filesystem::create_directories(contender.home);

  const VirtualDisplay display;
  const ScreenWatch screen(display.name());
  // One unmeasured start each: caches and the webview's data folder exist
  // afterwards, as on any start but the very first.
  for (const Contender& contender : contenders) run_once(display, screen, contender);

  std::vector<std::vector<Sample>> samples(contenders.size());
  for (int run = 0; run < options.runs; ++run) {
    for (std::size_t c = 0; c < contenders.size(); ++c) {
      const auto sample = run_once(display, screen, contenders[c]);
      if (!sample) throw std::runtime_error(contenders[c].label + ": no first view within 30 s");
      samples[c].push_back(*sample);
    }
  }
  std::filesystem::remove_all(root);
  std::printf("%d runs each, on %s\n", options.runs, display.name().c_str());
  report(contenders, samples);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "startup_bench: %s\n", error.what());
  return 1;
}
