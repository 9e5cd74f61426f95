#pragma once
// The bridge's records as people read them in a terminal, in Chinese. The
// texts the core put into a record (paths, warnings, messages) appear
// unchanged.

#include <string>

#include "formats/json/json.h"
#include "shell/cli/style.h"

namespace tarvox::shell::cli {

// A record as text for people.
using View = std::string (*)(const json::Value& record, const Style& style);

// StatusResult: an aligned table of the five clients, then each client's
// blocking reason and warnings.
std::string status_view(const json::Value& status, const Style& style);

// DiscoveryResult: the models, id and display name.
std::string models_view(const json::Value& discovery, const Style& style);

// The list of RestorePoint: one block per client.
std::string points_view(const json::Value& points, const Style& style);

// One RestorePoint: whether it can be restored, since when, and what a
// restore does to each of its files.
std::string point_view(const json::Value& point, const Style& style);

// ImportResult, after the import or as a dry run would end.
std::string import_result_view(const json::Value& result, const Style& style);

// The warnings of an ImportResult alone (a dry run's closing lines).
std::string warnings_view(const json::Value& warnings, const Style& style);

// ConnectionTestResult: the station answered with text, and how fast.
std::string connection_test_view(const json::Value& result, const Style& style);

// RestoreResult.
std::string restore_result_view(const json::Value& result, const Style& style);

}  // namespace tarvox::shell::cli
