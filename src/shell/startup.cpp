#include "shell/startup.h"

#include <utility>

#include "storage/locations.h"

namespace tarvox::shell {
namespace {

ConfigLocations locations_or_end(platform::Platform& os, ShowFatalMessage show) {
  auto locations = resolve_locations(os);
  if (!locations) fatal_error(locations.error(), show);
  return std::move(*locations);
}

}  // namespace

Core::Core(ShowFatalMessage show) : state_(locations_or_end(os_, show), os_) {
  app::register_commands(table_);
}

}  // namespace tarvox::shell
