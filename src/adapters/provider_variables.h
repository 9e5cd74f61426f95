#pragma once
// Environment variable names that would route Claude Code to another provider
// or give it other credentials. Both Claude Code adapters remove them.

#include <string_view>

namespace tarvox {

// Exact, case-sensitive rule on the name alone.
bool is_provider_variable(std::string_view name);

}  // namespace tarvox
