#include "formats/json_patch/json_patch.h"

#include <string>
#include <utility>

#include "formats/json_patch/patch_input.h"
#include "formats/json_patch/plan_apply.h"
#include "formats/json_patch/text_style.h"

namespace tarvox::json_patch {

tl::expected<std::string, PatchError> apply_json_patch(const PatchPlan& plan,
                                                       std::string_view file_path,
                                                       std::optional<std::string_view> text) {
  auto input = read_patch_input(file_path, text);
  if (!input) return tl::unexpected(std::move(input.error()));
  if (auto applied = apply_plan(plan, input->document, file_path); !applied) {
    return tl::unexpected(std::move(applied.error()));
  }
  auto written = write_in_style(input->document, input->style);
  if (!written) {
    // The reader's own wording for the same fault.
    return tl::unexpected(PatchError{patch::WriteFailure{.file_path = std::string(file_path),
                                                         .detail = "invalid UTF-8 in string"}});
  }
  return std::move(*written);
}

}  // namespace tarvox::json_patch
