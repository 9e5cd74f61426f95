#pragma once
// Whether the tests run under Wine rather than on Windows, for the few cases
// where Wine's behaviour is known to differ; such a case is skipped with its
// reason printed, never passed silently.

namespace tarvox::testing {

bool running_under_wine();

}  // namespace tarvox::testing
