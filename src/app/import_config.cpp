#include "app/import_config.h"

#include "app/validate_selection.h"
#include "import/run_import.h"

namespace tarvox::app {

Reply import_config(AppState& state, const SelectionInput& selection) {
  // Declared first, so the gate is released last, on every path.
  auto busy = state.acquire_busy();
  if (!busy) return fail(busy.error());

  auto plan = plan_from_slot(state, selection);
  if (!plan) return fail(plan.error());
  const auto turn = state.wait_for_write_turn();
  auto result = run_import(state.os(), state.locations(), *plan);
  if (!result) return fail(result.error());

  // The files are written; a further import needs a fresh discovery.
  if (auto emptied = state.empty_slot(); !emptied) return fail(emptied.error());
  return to_json(*result);
}

Result<ImportPreview> preview_import_config(AppState& state, const SelectionInput& selection) {
  auto busy = state.acquire_busy();
  if (!busy) return fail(busy.error());

  auto plan = plan_from_slot(state, selection);
  if (!plan) return fail(plan.error());
  return preview_import(state.os(), state.locations(), *plan);
}

}  // namespace tarvox::app
