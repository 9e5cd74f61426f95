#pragma once
// The real program driven through WebKitWebDriver: the driver starts
// `tarvox-connect --automation` with the given environment (its own), and the
// session runs scripts in the window's page.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/json/json.h"

namespace httplib {
class Client;
}

namespace tarvox::testing {

class WebDriverSession {
 public:
  static bool available();

  // `environment`: NAME=value entries for the driver and the program it starts.
  // Throws when the driver or the session cannot start.
  explicit WebDriverSession(const std::vector<std::string>& environment);
  // Ends the session (the driver closes the window) and stops the driver.
  ~WebDriverSession();
  WebDriverSession(const WebDriverSession&) = delete;
  WebDriverSession& operator=(const WebDriverSession&) = delete;

  // Runs `body` as an asynchronous script: it ends by calling `done(value)`,
  // and that value is returned. Throws on a WebDriver error.
  json::Value run_async(const std::string& body);
  std::string current_url();
  // Types `keys` (WebDriver key codes allowed) into the first element that
  // the CSS selector finds, as real key events after focusing it.
  void send_keys(const std::string& selector, const std::string& keys);

 private:
  json::Value request(const std::string& method, const std::string& path, const json::Value& body);
  void stop_driver();

  pid_t driver_ = -1;
  std::unique_ptr<httplib::Client> http_;
  std::string session_;
};

}  // namespace tarvox::testing
