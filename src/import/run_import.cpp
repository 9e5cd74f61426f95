#include "import/run_import.h"

#include <utility>

#include "detect/detect_client.h"
#include "detect/guidance.h"
#include "import/client_planners.h"
#include "platform/paths.h"
#include "storage/write_lock.h"

namespace tarvox {
namespace {

struct PlannedImport {
  std::vector<FileChange> changes;
  std::vector<std::string> warnings;
};

// Detection, its blocking reason, then the client's planners: what an import
// decides before it commits anything.
Result<PlannedImport> plan_import(platform::Platform& os, const ConfigLocations& locations,
                                  const ImportPlan& plan) {
  Compatibility compatibility = detect_client(os, locations, plan.client);
  if (compatibility.blocked) return fail(*compatibility.blocked);

  auto changes = plan_client_changes(os, locations, plan);
  if (!changes) return fail(changes.error());
  return PlannedImport{std::move(*changes), std::move(compatibility.warnings)};
}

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

  auto planned = plan_import(os, locations, plan);
  if (!planned) return fail(planned.error());
  auto outcome = apply_changes(os, locations, plan.client, std::move(planned->changes));
  if (!outcome) return fail(outcome.error());

  return result_of(locations, plan, *outcome == ApplyOutcome::Changed,
                   std::move(planned->warnings));
}

Result<ImportPreview> preview_import(platform::Platform& os, const ConfigLocations& locations,
                                     const ImportPlan& plan) {
  auto planned = plan_import(os, locations, plan);
  if (!planned) return fail(planned.error());
  std::erase_if(planned->changes, changes_nothing);
  const bool changes = !planned->changes.empty();
  return ImportPreview{std::move(planned->changes),
                       result_of(locations, plan, changes, std::move(planned->warnings))};
}

}  // namespace tarvox
