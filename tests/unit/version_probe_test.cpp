// Reading a client's version from its "--version" output: the token rule, the
// output checks and the exit code.

#include <gtest/gtest.h>

#include "detect/version_probe.h"
#include "detect/version_text.h"
#include "support/fault_platform.h"
#include "support/stub_program.h"
#include "support/temp_home.h"

namespace tarvox {
namespace {

struct OutputCase {
  std::string output;
  std::optional<std::string> version;
};

TEST(VersionText, FirstPieceStartingWithADigitAndHoldingADot) {
  const std::vector<OutputCase> cases = {
      {"2.0.14 (Claude Code)\n", "2.0.14"},
      {"codex-cli 0.46.0", "0.46.0"},
      {"  \t\r\n10.2.0\r\n", "10.2.0"},
      {"v1.2 3 4.5", "4.5"},
      {"build-2.1", std::nullopt},
      {"2", std::nullopt},
      {"", std::nullopt},
      {"1.2.3-beta+build.7, more", "1.2.3-beta+build.7,"},
      // Unicode white space separates pieces: ideographic space, no-break
      // space, line separator, next line.
      {"版本\u30001.2.3", "1.2.3"},
      {"x\u00A02.0\u2028y", "2.0"},
      {"x\u00853.1", "3.1"},
      // Zero-width space is not white space: it stays inside the piece.
      {"x\u200B4.0", std::nullopt},
      {"4.0\u200B", "4.0\u200B"},
      {"1.0 \xFF", std::nullopt},
      {std::string("1.0\0x", 5), std::string("1.0\0x", 5)},
  };
  for (const auto& c : cases) EXPECT_EQ(version_in_output(c.output), c.version) << c.output;
}

class VersionProbeTest : public ::testing::Test {
 protected:
  std::optional<std::string> probe(const std::string& output, int exit_code = 0) {
    return probe_version(os, testing::write_stub_program(home.path(), "claude", output, exit_code));
  }

  testing::TempHome home;
  testing::FaultPlatform os{home.path()};
};

TEST_F(VersionProbeTest, OutputChecksAndExitCode) {
  struct Case {
    std::string output;
    int exit_code;
    std::optional<std::string> version;
  };
  const std::string padding(kMaxVersionOutputBytes - 6, ' ');
  const std::vector<Case> cases = {
      {"2.0.14 (Claude Code)\n", 0, "2.0.14"},
      {"codex-cli 0.46.0\n", 0, "0.46.0"},
      {"build-2.1\n", 0, std::nullopt},
      {"2.0.14\n", 1, std::nullopt},
      {"\xC3\x28 2.0.14\n", 0, std::nullopt},
      {padding + "1.2.3\n", 0, "1.2.3"},    // exactly the cap
      {padding + "1.2.34\n", 0, std::nullopt},  // one byte over
  };
  for (const auto& c : cases) {
    EXPECT_EQ(probe(c.output, c.exit_code), c.version) << c.output.size() << " bytes, exit "
                                                        << c.exit_code;
  }
}

}  // namespace
}  // namespace tarvox
