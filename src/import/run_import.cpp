#include "import/run_import.h"

#include "detect/detect_client.h"
#include "detect/guidance.h"
#include "import/client_planners.h"
#include "platform/paths.h"
#include "storage/transaction.h"
#include "storage/write_lock.h"

namespace tarvox {
namespace {

ImportResult result_of(const ConfigLocations& locations, const ImportPlan& plan, bool changed,
                       std::vector<std::string> warnings) {
  ImportResult result;
  result.client = plan.client;
  result.model = plan.default_model;
  result.selected_models = plan.selected_models;
  result.base_url = plan.base_url;
  result.changed = changed;
  result.config_path = platform::display(path_of(locations, primary_file(plan.client)));
  result.next_steps = next_steps(plan.client);
  result.warnings = std::move(warnings);
  return result;
}

}  // namespace

Result<ImportResult> run_import(platform::Platform& os, const ConfigLocations& locations,
                                const ImportPlan& plan) {
  auto lock = acquire_write_lock(os, locations);
  if (!lock) return fail(lock.error());

  Compatibility compatibility = detect_client(os, locations, plan.client);
  if (compatibility.blocked) return fail(*compatibility.blocked);

  auto changes = plan_client_changes(os, locations, plan);
  if (!changes) return fail(changes.error());
  auto outcome = apply_changes(os, locations, plan.client, std::move(*changes));
  if (!outcome) return fail(outcome.error());

  return result_of(locations, plan, *outcome == ApplyOutcome::Changed,
                   std::move(compatibility.warnings));
}

}  // namespace tarvox
