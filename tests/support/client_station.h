#pragma once
// A station for the real AI clients on 127.0.0.1: it serves the model catalog
// at /v1/models, writes down every request that reaches it, and answers the two
// interfaces the clients call with the shortest streams they accept —
// Anthropic Messages (POST /v1/messages) and OpenAI Responses
// (POST /v1/responses) — each saying kStationAnswer.

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "support/fake_station.h"

namespace tarvox::testing {

struct RecordedRequest {
  std::string method;
  std::string path;  // without the query
  httplib::Headers headers;  // names compared without regard to case
  std::string body;

  // The header's value, or "" when the request has none.
  std::string header(const std::string& name) const;
  // The request body's "model" member, or "" when it has none.
  std::string model() const;
};

// How the station answers the two interfaces (the catalog is always served).
enum class ClientAnswer {
  Text,          // the shortest stream with kAnswer
  KeyRefused,    // 401 with the protocol's error body
  PathMissing,   // 404, no body: as a station without the interface
  ModelRefused,  // 400 naming the model
  NoText,        // a complete stream without any text
};

class ClientStation {
 public:
  static constexpr const char* kAnswer = "The station answers: 7c1e";

  explicit ClientStation(std::string catalog);

  std::string base_url() const { return station_.base_url(); }
  // How many requests have come so far, of any kind.
  std::size_t count() const;
  // The requests to `method` `path`, in the order they came, leaving out the
  // first `since` requests of all.
  std::vector<RecordedRequest> requests_to(const std::string& method, const std::string& path,
                                           std::size_t since = 0) const;
  // From now on, for POST /v1/messages and POST /v1/responses.
  void answer_with(ClientAnswer answer) { answer_ = answer; }

 private:
  void record(const httplib::Request& request);

  FakeStation station_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::atomic<ClientAnswer> answer_{ClientAnswer::Text};
};

}  // namespace tarvox::testing
