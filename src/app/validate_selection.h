#pragma once
// Turns the page's selection into the plan of one import, checked against the
// discovery it names.

#include "adapters/import_plan.h"
#include "app/app_state.h"
#include "app/records.h"
#include "util/result.h"

namespace tarvox::app {

inline constexpr std::size_t kMaxSelectedModels = 200;

// Runs under the slot lock; the plan holds copies, so the discovery stays in
// the slot for a retry. For Codex clients the catalog file's text is built here.
Result<ImportPlan> validate_selection(const DiscoveryRecord& discovery,
                                      const SelectionInput& selection);

// The plan of the selection from the discovery in the state's slot: the
// discovery looked up (id and age) and the selection validated, under the
// slot lock. The discovery stays in the slot.
Result<ImportPlan> plan_from_slot(AppState& state, const SelectionInput& selection);

}  // namespace tarvox::app
