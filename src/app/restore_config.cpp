#include "app/restore_config.h"

#include "app/restore_records.h"
#include "restore/restore_client.h"

namespace tarvox::app {

Reply restore_config(AppState& state, const RestoreArgs& args) {
  // Declared first, so the gate is released last, on every path.
  auto busy = state.acquire_busy();
  if (!busy) return fail(busy.error());

  const auto turn = state.wait_for_write_turn();
  auto result = restore::restore_client(state.os(), state.locations(), args.client, args.review_id,
                                        args.overwrite_modified);
  if (!result) return fail(result.error());

  // The files are back as before the import; a further import needs a fresh discovery.
  if (auto emptied = state.empty_slot(); !emptied) return fail(emptied.error());
  return to_json(*result);
}

}  // namespace tarvox::app
