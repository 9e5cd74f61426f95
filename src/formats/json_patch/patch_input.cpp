/*
 * Turns a file's optional text into a root object and the style to write it back in. Absent or
 * blank text gives an empty object; other text is parsed strictly and refused when its root is not
 * an object.
 */
#include "formats/json_patch/patch_input.h"

#include <string>
#include <utility>

namespace tarvox::json_patch {
namespace {

PatchInput empty_document(TextStyle style) {
  return PatchInput{.document = json::Value::object(), .style = std::move(style)};
}

}  // namespace

tl::expected<PatchInput, patch::PatchError> read_patch_input(std::string_view file_path,
                                                            std::optional<std::string_view> text) {
  if (!text) return empty_document(TextStyle{});
  const std::string path(file_path);
  // This check comes first because is_blank and detect_text_style decode without validating.
  if (auto ill_formed = patch::check_utf8(path, *text)) return tl::unexpected(std::move(*ill_formed));

  std::string_view body = *text;
  const bool byte_order_mark = body.starts_with(kByteOrderMark);
  if (byte_order_mark) body.remove_prefix(kByteOrderMark.size());
  // A file of just a mark and white space counts as empty but keeps its mark; the other style
  // fields take their defaults.
  if (is_blank(body)) {
    TextStyle style;
    style.byte_order_mark = byte_order_mark;
    return empty_document(std::move(style));
  }

  auto parsed = json::parse(body);
  if (!parsed) {
    const json::ParseError& fault = parsed.error();
    return tl::unexpected(patch::PatchError{patch::ParseFailure{
        .file_path = path, .line = fault.line, .column = fault.column, .detail = fault.message()}});
  }
  if (!parsed->is_object()) {
    return tl::unexpected(patch::PatchError{patch::WrongType{
        .file_path = path, .key = {}, .type_word = std::string(kObjectTypeWord)}});
  }
  return PatchInput{.document = std::move(*parsed),
                    .style = detect_text_style(body, byte_order_mark)};
}

}  // namespace tarvox::json_patch
