#pragma once
// The document's data in toml-test's tagged JSON: tables as objects, arrays
// as arrays, every scalar as {"type": ..., "value": ...} with its value as
// text. The interface of the public TOML conformance suite.

#include <nlohmann/json.hpp>

#include "formats/toml/document.h"

namespace tarvox::toml {

nlohmann::json to_tagged_json(const Document& document);

}  // namespace tarvox::toml
