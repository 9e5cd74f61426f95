// Reading a station's catalog: the program's strict reader plus the model
// list, against nlohmann's own ordered reader alone on the same bytes.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "formats/json/json.h"
#include "station/catalog.h"
#include "station/catalog_request.h"

namespace {

constexpr int kModels = 5000;

// 5,000 models in the usual list format with a few details each, padded to
// exactly the largest body the program accepts.
std::string catalog_text() {
  std::string text = R"({"object":"list","data":[)";
  for (int i = 0; i < kModels; ++i) {
    const std::string id = "vendor/model-" + std::to_string(100000 + i);
    text += i == 0 ? "" : ",";
    text +=
        R"({"id":")" + id +
        R"(","object":"model","created":1700000000,)"
        R"("owned_by":"relay","display_name":"Model )" +
        std::to_string(i) +
        R"(","context_window":200000,"max_context_window":200000,)"
        R"("input_modalities":["text","image"],"supported_endpoint_types":["openai","anthropic"],)"
        R"("description":"A general model for code and text, served by the relay to every key group.",)"
        R"("pricing":{"input":0.0025,"output":0.01,"cache_read":0.00025}})";
  }
  text += R"(],"padding":")";
  const std::size_t end = std::string_view(R"("})").size();
  text += std::string(tarvox::station::MAX_CATALOG_BYTES - text.size() - end, ' ');
  return text + R"("})";
}

const std::string& catalog() {
  static const std::string text = catalog_text();
  return text;
}

void BM_BareOrderedJsonParse(benchmark::State& state) {
  for (auto _ : state) {
    auto value = nlohmann::ordered_json::parse(catalog());
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * catalog().size()));
}

void BM_CatalogParseAndModels(benchmark::State& state) {
  for (auto _ : state) {
    auto document = tarvox::json::parse(catalog());
    if (!document) state.SkipWithError("document refused");
    auto models = tarvox::station::list_models(*document);
    if (models.size() != kModels) state.SkipWithError("models missing");
    benchmark::DoNotOptimize(models);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * catalog().size()));
}

BENCHMARK(BM_BareOrderedJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogParseAndModels)->Unit(benchmark::kMillisecond);

}  // namespace
