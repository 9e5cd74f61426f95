#include "support/station_home.h"

namespace tarvox::testing {

StationHome::StationHome(std::string catalog) {
  serve_catalog(station.routes(), "/v1/models", std::move(catalog));
}

void StationHome::fresh_home() {
  home = std::make_unique<TempHome>();
  locations = home->locations();
}

}  // namespace tarvox::testing
