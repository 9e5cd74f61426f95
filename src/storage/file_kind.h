#pragma once
// File kinds as the program's records and the restore dialog name them.

#include <optional>
#include <string_view>

#include "storage/client.h"
#include "storage/locations.h"

namespace tarvox {

// The case-sensitive name stored in records ("ClaudeSettings", ...).
std::string_view kind_name(FileKind kind);
std::optional<FileKind> kind_from_name(std::string_view name);

// What the restore dialog shows for a file.
std::string_view kind_label(FileKind kind);

// Whether records of the client's storage id may contain the kind.
bool kind_owned_by(FileKind kind, Client client);

}  // namespace tarvox
