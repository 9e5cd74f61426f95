#include "storage/client.h"

namespace tarvox {

std::string_view wire_id(Client client) {
  switch (client) {
    case Client::Claude: return "claude";
    case Client::Codex: return "codex";
    case Client::ClaudeDesktop: return "claude-desktop";
    case Client::ClaudeVscode: return "claude-vscode";
    case Client::CodexDesktop: return "codex-desktop";
  }
  return "claude";
}

std::optional<Client> client_from_wire_id(std::string_view wire) {
  for (Client client : kAllClients) {
    if (wire_id(client) == wire) return client;
  }
  return std::nullopt;
}

Client storage_client(Client client) {
  return client == Client::CodexDesktop ? Client::Codex : client;
}

std::string_view storage_id(Client client) { return wire_id(storage_client(client)); }

}  // namespace tarvox
