#include "app/restore_points.h"

#include "app/restore_records.h"
#include "restore/restore_points.h"

namespace tarvox::app {

Reply restore_points(AppState& state) {
  json::Value points = json::Value::array();
  for (const auto& point : restore::restore_points(state.os(), state.locations())) {
    points.push_back(to_json(point));
  }
  return points;
}

}  // namespace tarvox::app
