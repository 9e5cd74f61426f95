#include "shell/cli/session.h"

#include <iostream>

#include "shell/bridge_protocol.h"
#include "shell/cli/exit_codes.h"

namespace tarvox::shell::cli {

Session::Session()
    : terminal_(Terminal::of_this_process(core_.os().env("NO_COLOR").has_value())),
      out_style_(terminal_.colour_output()),
      err_style_(terminal_.colour_errors()) {}

app::Reply Session::call(std::string_view command, const json::Value& args) {
  auto call = core_.table().prepare(core_.state(), command, args);
  if (!call) return fail(call.error());
  return call->run();
}

int Session::print_json(const json::Value& value) {
  auto text = json::write_compact(value);
  if (!text) return failed(kUnencodableResult);
  print(*text + "\n");
  return kExitOk;
}

int Session::report(const app::Reply& reply, bool json, View view) {
  if (!reply) return failed(reply.error());
  if (json) return print_json(*reply);
  print(view(*reply, out_style_));
  return kExitOk;
}

void Session::print(std::string_view text) { std::cout << text << std::flush; }

void Session::tell(std::string_view text) { std::cerr << text; }

int Session::failed(std::string_view message) {
  tell(err_style_(Tone::Red, message) + "\n");
  return kExitFailed;
}

int Session::usage_error(std::string_view message) {
  tell(message);
  if (!message.ends_with('\n')) tell("\n");
  return kExitUsage;
}

}  // namespace tarvox::shell::cli
