/*
 * Times a patch plan applied to a generated settings document, next to a plain nlohmann read and
 * write of the same text. Both benchmarks build that text once, before the timed loop, from the
 * group count given by Arg, so only the work on the finished string is measured. They end in
 * set_counters, which makes the document size the complexity variable. Time is therefore fitted
 * against bytes and not groups, and rows with equal arguments can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "formats/json_patch/json_patch.h"

namespace {

using tarvox::json_patch::PatchPlan;
using tarvox::json_patch::RemoveMatching;
using tarvox::json_patch::SetValue;

// One project entry, about 2 KiB pretty-printed: the kind of per-project state
// clients keep (paths, flags, counters, a short history).
void append_project(std::string& text, std::int64_t group, std::int64_t project) {
  // Both numbers go into the id, so group 3, project 7 becomes "3-7" and no two entries in the
  // document share a path.
  const std::string id = std::to_string(group) + "-" + std::to_string(project);
  text += "      \"/home/user/work/project-" + id + "\": {\n";
  text += "        \"allowedTools\": [\n          \"Bash(git status)\",\n          \"Read\"\n        ],\n";
  text += "        \"hasTrustDialogAccepted\": true,\n";
  text += "        \"lastCost\": 0.4375,\n";
  text += "        \"lastDuration\": " + std::to_string(1000 + project) + ",\n";
  // The title mixes multi-byte UTF-8 with escaped quotes, so the text is not plain ASCII
  // throughout. The space after the last hex escape also ends it: a hex digit there would be read
  // as part of the escape.
  text += "        \"title\": \"\xE9\xA1\xB9\xE7\x9B\xAE " + id + " \\\"main\\\"\",\n";
  text += "        \"history\": [\n";
  for (int entry = 0; entry < 14; ++entry) {
    text += entry == 0 ? "" : ",\n";
    text += "          {\n            \"display\": \"fix the failing test in src/module_" +
            std::to_string(entry) + ".cpp\",\n            \"pastedContents\": {}\n          }";
  }
  // No comma or newline follows the closing brace, because settings_text puts the separator before
  // each project after the first.
  text += "\n        ]\n      }";
}

// A settings document of `groups` × 64 projects (about 128 KiB per group),
// under a root with the members an import touches. No object has more than 64
// members, as in real files; nlohmann's ordered reader is quadratic in that.
std::string settings_text(std::int64_t groups) {
  std::string text = "{\n  \"model\": \"old-model\",\n  \"apiKeyHelper\": \"/bin/key\",\n";
  text += "  \"env\": {\n    \"PATH\": \"/usr/bin\",\n    \"ANTHROPIC_API_KEY\": \"sk-test-0000\"\n  },\n";
  text += "  \"projects\": {\n";
  for (std::int64_t group = 0; group < groups; ++group) {
    text += group == 0 ? "" : ",\n";
    text += "    \"group-" + std::to_string(group) + "\": {\n";
    for (std::int64_t project = 0; project < 64; ++project) {
      if (project > 0) text += ",\n";
      append_project(text, group, project);
    }
    text += "\n    }";
  }
  return text + "\n  }\n}\n";
}

PatchPlan claude_like_plan() {
  PatchPlan plan;
  // This rule is aimed at the root's own members. It matches "model", which a set below targets
  // too, so the plan covers a member that is both removed and set.
  plan.removals.push_back(RemoveMatching{
      .object_path = {},
      .rule = [](std::string_view key) { return key == "apiKeyHelper" || key == "model"; }});
  plan.removals.push_back(RemoveMatching{
      .object_path = {"env"},
      .rule = [](std::string_view key) { return key.starts_with("ANTHROPIC_"); }});
  plan.sets.push_back(SetValue{.target = {"model"}, .value = "m1"});
  plan.sets.push_back(SetValue{.target = {"availableModels"}, .value = {"m1", "m2"}});
  // The generated env holds none of these three names, though all of them fit the prefix rule
  // above. The one member there that the rule matches is ANTHROPIC_API_KEY; PATH does not match.
  for (const char* name : {"ANTHROPIC_BASE_URL", "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_DEFAULT_OPUS_MODEL"}) {
    plan.sets.push_back(SetValue{.target = {"env", name}, .value = "v"});
  }
  return plan;
}

void set_counters(benchmark::State& state, const std::string& text) {
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
}

void BM_ApplyJsonPatch(benchmark::State& state) {
  const std::string text = settings_text(state.range(0));
  const PatchPlan plan = claude_like_plan();
  for (auto _ : state) {
    auto result = tarvox::json_patch::apply_json_patch(plan, "/bench/settings.json", text);
    if (!result) state.SkipWithError("patch refused");
    benchmark::DoNotOptimize(result);
  }
  set_counters(state, text);
}

// The floor: nlohmann's own order-keeping reader and writer, no plan, no checks.
void BM_OrderedJsonParseDump(benchmark::State& state) {
  const std::string text = settings_text(state.range(0));
  for (auto _ : state) {
    // The two-space indent is the one settings_text uses, so the output stays close to the input
    // in size.
    std::string written = nlohmann::ordered_json::parse(text).dump(2);
    benchmark::DoNotOptimize(written);
  }
  set_counters(state, text);
}

// 64 groups make about 8 MiB; 128 doubles it.
BENCHMARK(BM_ApplyJsonPatch)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_OrderedJsonParseDump)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
