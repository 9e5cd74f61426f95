#pragma once
// A spinner with the elapsed seconds on standard error while the program
// waits (the catalog request, the version probes), for a person watching a
// terminal.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace tarvox::shell::cli {

class Spinner {
 public:
  // Shows `label` until destroyed; shows nothing when `enabled` is false
  // (standard error is no terminal).
  Spinner(bool enabled, std::string label);
  ~Spinner();
  Spinner(const Spinner&) = delete;
  Spinner& operator=(const Spinner&) = delete;

 private:
  void run();

  std::string label_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tarvox::shell::cli
