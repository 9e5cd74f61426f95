#include "formats/toml/toml_patch.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "formats/toml/document_edit.h"
#include "formats/toml/scalar_text.h"
#include "formats/toml/toml.h"

namespace tarvox::toml {
namespace {

constexpr const char* kTableWord = "表";

PatchError wrong_type(const std::string& file_path, KeyPath key) {
  return PatchError{patch::WrongType{file_path, std::move(key), kTableWord}};
}

bool is_assigned(const PatchPlan& plan, const KeyPath& path) {
  return std::any_of(plan.assignments.begin(), plan.assignments.end(),
                     [&](const SetOperation& operation) { return operation.path == path; });
}

}  // namespace

tl::expected<Document, PatchError> parse_toml(std::optional<std::string_view> text,
                                              const std::string& file_path) {
  if (!text) return Document{};
  if (auto failure = patch::check_utf8(file_path, *text)) return tl::unexpected(std::move(*failure));
  auto document = parse(*text);
  if (!document) {
    const SyntaxError& error = document.error();
    return tl::unexpected(PatchError{patch::parse_failure_at(file_path, *text, error.offset, error.description)});
  }
  return std::move(*document);
}

tl::expected<std::string, PatchError> apply_toml_patch(const PatchPlan& plan, const std::string& file_path,
                                                       std::optional<std::string_view> text) {
  auto document = parse_toml(text, file_path);
  if (!document) return tl::unexpected(std::move(document.error()));
  for (const KeyPath& path : plan.removals) {
    if (is_assigned(plan, path)) continue;
    if (auto removed = remove_key(*document, path); !removed) {
      return tl::unexpected(wrong_type(file_path, std::move(removed.error())));
    }
  }
  for (const SetOperation& operation : plan.assignments) {
    if (auto set = set_item(*document, operation.path, operation.item); !set) {
      return tl::unexpected(wrong_type(file_path, std::move(set.error())));
    }
  }
  return write(*document);
}

std::optional<std::string> find_string(const Document& document, const KeyPath& path) {
  const Table* table = &document.root;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const Entry* entry = table->find(path[i]);
    if (entry == nullptr) return std::nullopt;
    if (i + 1 == path.size()) {
      const auto* key_value = std::get_if<KeyValue>(&entry->item.content);
      if (key_value == nullptr || key_value->value.kind != ValueKind::String) return std::nullopt;
      return decode_string(document.view(key_value->value.raw));
    }
    table = as_table_like(entry->item);
    if (table == nullptr) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tarvox::toml
