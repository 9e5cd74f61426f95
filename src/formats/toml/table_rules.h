#pragma once
// TOML's rules on defining tables: which header or dotted key may open or
// extend which table, and which counts as a second definition.

#include <cstddef>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "formats/toml/document.h"
#include "formats/toml/toml.h"

namespace tarvox::toml {

struct KeyName {
  std::string text;         // decoded
  std::size_t offset = 0;   // where the key starts in the text
};

// The table that the header `names` ([a.b] or, with `array_of_tables`,
// [[a.b]]) opens under `root`, created from `header` (its decor and position)
// or, for a table so far only implied by deeper headers, given that decor.
// Names that become keys are moved out of `names`.
tl::expected<Table*, SyntaxError> define_header_table(Table& root, std::vector<KeyName>& names,
                                                      bool array_of_tables, Table header);

// The table that the dotted key part `name` names inside `table`, created when
// missing (taking `name.text`). Only tables created by dotted keys may be
// extended this way.
tl::expected<Table*, SyntaxError> enter_dotted_table(Table& table, KeyName& name);

}  // namespace tarvox::toml
