// The terminal's unified diffs: hunks, line numbers and markers as `diff -u`
// writes them.

#include "shell/cli/unified_diff.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvox::shell::cli {
namespace {

// Both ends are included and line N reads N, so hunk ranges in the expectations can be checked
// against the text by eye. With `from` above `to` the result is empty.
std::string numbered(int from, int to) {
  std::string text;
  for (int line = from; line <= to; ++line) text += std::to_string(line) + "\n";
  return text;
}

// An absent text stands for a file that does not exist, while "" is a file that exists with no
// lines; the two give different headers.
struct DiffCase {
  const char* name;
  std::optional<std::string> before;
  std::optional<std::string> after;
  std::string hunks;  // everything after the two header lines
};

TEST(UnifiedDiffTest, HunksAsDiffWritesThem) {
  const std::vector<DiffCase> cases = {
      {"new file", std::nullopt, "a\nb\n", "@@ -0,0 +1,2 @@\n+a\n+b\n"},
      {"removed file", "a\n", std::nullopt, "@@ -1 +0,0 @@\n-a\n"},
      {"removed lines first within a change", "{\n  old\n}\n", "{\n  new\n  more\n}\n",
       "@@ -1,3 +1,4 @@\n {\n-  old\n+  new\n+  more\n }\n"},
      {"three lines of context", numbered(1, 10), numbered(1, 4) + "five\n" + numbered(6, 10),
       "@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"changes six lines apart share a hunk", numbered(1, 9),
       "one\n" + numbered(2, 7) + "eight\n9\n",
       "@@ -1,9 +1,9 @@\n-1\n+one\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+eight\n 9\n"},
      {"changes seven lines apart do not", numbered(1, 10), "one\n" + numbered(2, 8) + "nine\n10\n",
       "@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n@@ -6,5 +6,5 @@\n 6\n 7\n 8\n-9\n+nine\n 10\n"},
      {"last line without a line feed", "a\nb", "a\nb\n",
       "@@ -1,2 +1,2 @@\n a\n-b\n\\ 文件末尾没有换行符\n+b\n"},
      {"empty file to text", "", "x", "@@ -0,0 +1 @@\n+x\n\\ 文件末尾没有换行符\n"},
  };
  for (const DiffCase& test : cases) {
    // All rows share one expectation, so the trace is what names the failing row.
    SCOPED_TRACE(test.name);
    const std::string old_header = test.before ? "old\tlabel" : "/dev/null";
    const std::string new_header = test.after ? "new\tlabel" : "/dev/null";
    EXPECT_EQ(unified_diff({"old\tlabel", test.before}, {"new\tlabel", test.after}),
              "--- " + old_header + "\n+++ " + new_header + "\n" + test.hunks);
  }
}

// Differing labels alone produce no output, not even the two header lines.
TEST(UnifiedDiffTest, NothingForEqualTexts) {
  EXPECT_EQ(unified_diff({"a", "same\n"}, {"b", "same\n"}), "");
  EXPECT_EQ(unified_diff({"a", std::nullopt}, {"b", std::nullopt}), "");
  // An empty file is a file: creating it is a change without lines.
  EXPECT_EQ(unified_diff({"a", std::nullopt}, {"b", ""}), "--- /dev/null\n+++ b\n");
}

}  // namespace
}  // namespace tarvox::shell::cli
