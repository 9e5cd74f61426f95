#include "formats/toml/tagged_json.h"

#include <charconv>
#include <cmath>
#include <string>

#include "formats/toml/scalar_text.h"

namespace tarvox::toml {
namespace {

nlohmann::json table_json(const Document& document, const Table& table);
nlohmann::json value_json(const Document& document, const Value& value);

std::string float_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

nlohmann::json tagged(const char* type, std::string value) {
  return nlohmann::json{{"type", type}, {"value", std::move(value)}};
}

nlohmann::json value_json(const Document& document, const Value& value) {
  const std::string_view raw = document.view(value.raw);
  switch (value.kind) {
    case ValueKind::String:
      return tagged("string", decode_string(raw));
    case ValueKind::Integer:
      return tagged("integer", std::to_string(decode_integer(raw)));
    case ValueKind::Float:
      return tagged("float", float_text(decode_float(raw)));
    case ValueKind::Boolean:
      return tagged("bool", std::string(raw));
    case ValueKind::OffsetDateTime:
      return tagged("datetime", normalise_date_time(raw));
    case ValueKind::LocalDateTime:
      return tagged("datetime-local", normalise_date_time(raw));
    case ValueKind::LocalDate:
      return tagged("date-local", std::string(raw));
    case ValueKind::LocalTime:
      return tagged("time-local", std::string(raw));
    case ValueKind::Array: {
      nlohmann::json array = nlohmann::json::array();
      for (const Value& element : value.array->elements) array.push_back(value_json(document, element));
      return array;
    }
    case ValueKind::InlineTable:
      return table_json(document, *value.table);
  }
  return nullptr;
}

nlohmann::json table_json(const Document& document, const Table& table) {
  nlohmann::json object = nlohmann::json::object();
  for (const Entry& entry : table.entries) {
    nlohmann::json& slot = object[entry.name];
    if (const auto* key_value = std::get_if<KeyValue>(&entry.item.content)) {
      slot = value_json(document, key_value->value);
    } else if (const auto* child = std::get_if<Table>(&entry.item.content)) {
      slot = table_json(document, *child);
    } else {
      slot = nlohmann::json::array();
      for (const Table& element : std::get<ArrayOfTables>(entry.item.content).tables) {
        slot.push_back(table_json(document, element));
      }
    }
  }
  return object;
}

}  // namespace

nlohmann::json to_tagged_json(const Document& document) { return table_json(document, document.root); }

}  // namespace tarvox::toml
