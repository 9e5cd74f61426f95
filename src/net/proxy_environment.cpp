/*
 * Builds the proxy settings for one request by trying environment variables in a fixed order and
 * taking the first value that is not empty. When none has a value, the setting is an empty string.
 */
#include "net/proxy_environment.h"

#include <initializer_list>

namespace tarvox::net {
namespace {

std::string ascii_with_case(std::string_view name, bool upper) {
  std::string spelled(name);
  for (char& c : spelled) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return spelled;
}

// The value of the first variable that is set to something.
std::string first_set(platform::Platform& os, std::initializer_list<std::string> names) {
  for (const std::string& name : names) {
    // Both spellings of one name come before the next name, so https_proxy wins over ALL_PROXY.
    for (const bool upper : {true, false}) {
      if (auto value = os.env(ascii_with_case(name, upper)); value && !value->empty()) {
        return *value;
      }
    }
  }
  return {};
}

}  // namespace

ProxySettings proxy_from_environment(platform::Platform& os, std::string_view scheme) {
  return ProxySettings{first_set(os, {std::string(scheme) + "_proxy", "all_proxy"}),
                       first_set(os, {"no_proxy"})};
}

}  // namespace tarvox::net
