#pragma once
// The five configuration targets, their wire ids and their storage ids.

#include <array>
#include <optional>
#include <string_view>

namespace tarvox {

// Declaration order is the enumeration's order.
enum class Client { Claude, Codex, ClaudeDesktop, ClaudeVscode, CodexDesktop };

inline constexpr std::array<Client, 5> kAllClients = {
    Client::Claude, Client::Codex, Client::ClaudeDesktop, Client::ClaudeVscode,
    Client::CodexDesktop};

// "claude", "codex", "claude-desktop", "claude-vscode", "codex-desktop".
std::string_view wire_id(Client client);

// Exact, case-sensitive match of a wire id.
std::optional<Client> client_from_wire_id(std::string_view wire);

// Both Codex entry points share one configuration and one backup.
Client storage_client(Client client);
std::string_view storage_id(Client client);

}  // namespace tarvox
