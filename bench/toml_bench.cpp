// Reading and writing back a large config.toml, against toml++ reading the
// same text. Arguments are the number of 283-byte blocks: 29,600 make about
// 8 MiB, the largest file the program reads.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <toml++/toml.h>

#include "formats/toml/toml.h"

namespace {

// Each block adds two tables, a project and a server, with comments, an array and an inline table
// among them. Numbering from 100,000 keeps six digits in every name for the counts used here, so
// blocks are equal in size: 29,600 of 283 bytes come to 8,376,800 bytes, just under 8 MiB.
std::string config_with_blocks(std::int64_t count) {
  std::string text =
      "# Codex configuration\nmodel = \"gpt-5-codex\"   # default\napproval_policy = \"on-request\"\n\n";
  for (std::int64_t block = 0; block < count; ++block) {
    const std::string n = std::to_string(100'000 + block);
    text += "# project " + n + "\n[projects.\"/home/user/src/project-" + n + "\"]\ntrust_level = \"trusted\"\n\n";
    text += "[mcp_servers.server-" + n + "]\ncommand = \"npx\"\nargs = [\"-y\", \"@scope/server-" + n +
            "\", \"--port\", \"" + n + "\"]\nenv = { TOKEN = \"tok-" + n +
            "\", MODE = \"fast\" }\nstartup_timeout_sec = 30\nenabled = true   # keep\n\n";
  }
  return text;
}

void BM_TarvoxParseAndWrite(benchmark::State& state) {
  const std::string text = config_with_blocks(state.range(0));
  for (auto _ : state) {
    auto document = tarvox::toml::parse(text);
    if (!document) state.SkipWithError("document refused");
    std::string written = tarvox::toml::write(*document);
    // Only the length is compared, which is cheap inside the timed loop. A writer that dropped a
    // comment or changed the spacing would normally show up here as a different size.
    if (written.size() != text.size()) state.SkipWithError("document not written back");
    benchmark::DoNotOptimize(written);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_TomlPlusPlusParse(benchmark::State& state) {
  const std::string text = config_with_blocks(state.range(0));
  for (auto _ : state) {
    // The table is not written back, so this row covers reading alone, while the one above covers
    // reading and writing.
    toml::table table = toml::parse(text);
    benchmark::DoNotOptimize(table);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The counts double at each step, so linear work should double its time from row to row.
BENCHMARK(BM_TarvoxParseAndWrite)
    ->Arg(14'800)
    ->Arg(29'600)
    ->Arg(59'200)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_TomlPlusPlusParse)
    ->Arg(14'800)
    ->Arg(29'600)
    ->Arg(59'200)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
