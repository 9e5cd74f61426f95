#pragma once
// The world of an end-to-end test: a fake station on 127.0.0.1 serving one
// catalog, and a private home that table tests renew for each case.

#include <memory>
#include <string>

#include "storage/locations.h"
#include "support/fake_station.h"
#include "support/temp_home.h"

namespace tarvox::testing {

class StationHome {
 public:
  explicit StationHome(std::string catalog);

  void fresh_home();

  FakeStation station;
  std::unique_ptr<TempHome> home = std::make_unique<TempHome>();
  ConfigLocations locations = home->locations();
};

}  // namespace tarvox::testing
