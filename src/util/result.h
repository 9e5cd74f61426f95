#pragma once
// Errors travel as values: a result, or one complete user-facing message.

#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace tarvox {

template <class T>
using Result = tl::expected<T, std::string>;

// A step that only succeeds or fails with a message.
using Status = Result<void>;

inline tl::unexpected<std::string> fail(std::string message) {
  return tl::unexpected<std::string>(std::move(message));
}

}  // namespace tarvox
