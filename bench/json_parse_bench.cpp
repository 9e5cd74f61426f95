#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "formats/json/json.h"

namespace {

// One member is 42 bytes, so 200,000 members make about 8 MiB: the size at
// which nlohmann's own ordered reader takes tens of seconds.
std::string object_with_keys(std::int64_t count) {
  const std::string value(28, 'v');
  std::string text = "{";
  for (std::int64_t key = 0; key < count; ++key) {
    // The offset gives every name the same seven digits.
    text += key == 0 ? "\"k" : ",\"k";
    text += std::to_string(1'000'000 + key);
    text += "\":\"" + value + "\"";
  }
  return text + "}";
}

void BM_ParseObjectWithManyKeys(benchmark::State& state) {
  const std::string text = object_with_keys(state.range(0));
  for (auto _ : state) {
    auto value = tarvox::json::parse(text);
    if (!value) state.SkipWithError("document refused");
    benchmark::DoNotOptimize(value);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ParseObjectWithManyKeys)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Arg(200'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
