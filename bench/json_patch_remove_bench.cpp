#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/json/json.h"
#include "formats/json_patch/json_patch.h"

namespace {

using tarvox::json_patch::PatchPlan;
using tarvox::json_patch::RemoveMatching;

// One object of `members` short members, one per line, as a settings file
// with a very long map would hold them.
std::string wide_object(std::int64_t members) {
  std::string text = "{\n";
  for (std::int64_t i = 0; i < members; ++i) {
    text += "  \"key-" + std::to_string(i) + "\": " + std::to_string(i) + (i + 1 < members ? ",\n" : "\n");
  }
  return text + "}\n";
}

// Removing every member: the removal must cost no more than reading and
// writing the object, so doubling the members at most doubles the time.
void BM_RemoveEveryMember(benchmark::State& state) {
  const std::string text = wide_object(state.range(0));
  PatchPlan plan;
  plan.removals.push_back(RemoveMatching{.object_path = {}, .rule = [](std::string_view) { return true; }});
  for (auto _ : state) {
    auto result = tarvox::json_patch::apply_json_patch(plan, "/bench/settings.json", text);
    if (!result) state.SkipWithError("patch refused");
    benchmark::DoNotOptimize(result);
  }
  state.SetComplexityN(state.range(0));
}

// The floor: reading the object alone, which the patcher does first.
void BM_ReadObject(benchmark::State& state) {
  const std::string text = wide_object(state.range(0));
  for (auto _ : state) {
    auto document = tarvox::json::parse(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_RemoveEveryMember)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadObject)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
