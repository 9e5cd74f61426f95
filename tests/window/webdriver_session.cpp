/*
 * Starts WebKitWebDriver on a loopback port and drives the program through its HTTP interface. The
 * constructor has a fixed order: find a port, start the driver, wait until it answers, then open
 * the session that launches the program. Scripts, keys and the address query then go through
 * request(), which unwraps the reply's value and turns failures into exceptions. The session id
 * forms part of their paths, so they need a completed constructor.
 */
#include "window/webdriver_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace tarvox::testing {
namespace {

constexpr const char* kDriver = "/usr/bin/WebKitWebDriver";

// A port nobody listens on right now (the driver takes it a moment later).
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in the address is still 0, which lets the kernel pick a free one; getsockname() then
  // reads back which it was.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

pid_t start_driver(int port, const std::vector<std::string>& environment) {
  const std::string port_option = "--port=" + std::to_string(port);
  const char* arguments[] = {kDriver, port_option.c_str(), nullptr};
  // The array only points into the strings of `environment`, which must outlive the spawn. The
  // driver gets these entries alone and inherits nothing from the test's own environment.
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, kDriver, &actions, nullptr,
                                    const_cast<char* const*>(arguments), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start WebKitWebDriver");
  return pid;
}

void wait_until_ready(httplib::Client& http) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Any HTTP reply ends the wait, whatever its status; only a failed connection or exchange leads
  // to another try.
  while (!http.Get("/status")) {
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("WebKitWebDriver does not answer");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

bool WebDriverSession::available() { return ::access(kDriver, X_OK) == 0; }

WebDriverSession::WebDriverSession(const std::vector<std::string>& environment) {
  const int port = free_port();
  driver_ = start_driver(port, environment);
  try {
    http_ = std::make_unique<httplib::Client>("127.0.0.1", port);
    // Opening a session and running an asynchronous script are answered only once they finish, so
    // a reply can be long in coming.
    http_->set_read_timeout(std::chrono::seconds(60));
    wait_until_ready(*http_);
    const json::Value capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"webkitgtk:browserOptions",
             {{"binary", TARVOX_BINARY}, {"args", json::Value::array({"--automation"})}}}}}}}};
    // session_ is set only when the driver has accepted the session; every earlier failure lands
    // in the handler below.
    session_ = request("POST", "/session", capabilities)["sessionId"].get<std::string>();
  } catch (...) {
    // The destructor does not run after a throwing constructor, so the driver would otherwise be
    // left running.
    stop_driver();
    throw;
  }
}

WebDriverSession::~WebDriverSession() {
  // The session must end first, while the driver is still there to close the window. The result is
  // ignored, as the driver is stopped either way.
  if (!session_.empty()) http_->Delete("/session/" + session_);
  stop_driver();
}

// Needs the pid of a started driver, since -1 would address every process within reach. It returns
// once the driver has ended and been reaped.
void WebDriverSession::stop_driver() {
  ::kill(driver_, SIGTERM);
  int status = 0;
  ::waitpid(driver_, &status, 0);
}

json::Value WebDriverSession::run_async(const std::string& body) {
  // The driver appends its callback as the last script argument. With an empty args list that is
  // arguments[0], and it becomes `done` for the body.
  const json::Value call = {{"script", "const done = arguments[arguments.length - 1];\n" + body},
                            {"args", json::Value::array()}};
  return request("POST", "/session/" + session_ + "/execute/async", call);
}

void WebDriverSession::send_keys(const std::string& selector, const std::string& keys) {
  const json::Value found = request("POST", "/session/" + session_ + "/element",
                                    {{"using", "css selector"}, {"value", selector}});
  // The reply names the element under the one fixed WebDriver key.
  const std::string element = found.begin().value().get<std::string>();
  request("POST", "/session/" + session_ + "/element/" + element + "/value", {{"text", keys}});
}

std::string WebDriverSession::current_url() {
  return request("GET", "/session/" + session_ + "/url", nullptr).get<std::string>();
}

// A null body is sent as empty text and serves the GET calls. Any method other than "GET" goes out
// as a POST.
json::Value WebDriverSession::request(const std::string& method, const std::string& path,
                                      const json::Value& body) {
  const std::string text = body.is_null() ? "" : json::write_compact(body).value();
  const auto response =
      method == "GET" ? http_->Get(path) : http_->Post(path, text, "application/json");
  if (!response) throw std::runtime_error("no answer from WebKitWebDriver to " + path);
  auto reply = json::parse(response->body);
  if (!reply || !reply->contains("value")) {
    throw std::runtime_error("unreadable answer from WebKitWebDriver to " + path);
  }
  // WebDriver errors carry a "value" too, describing the error, so the status has to be checked
  // before the value is handed back as a result.
  if (response->status != 200) {
    throw std::runtime_error("WebDriver error on " + path + ": " + response->body);
  }
  return (*reply)["value"];
}

}  // namespace tarvox::testing
