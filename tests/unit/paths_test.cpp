#include "platform/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvox::platform {
namespace {

struct AbsoluteCase {
  std::string path;
  bool windows;
  bool posix;
};

TEST(Paths, IsAbsolute) {
  const std::vector<AbsoluteCase> cases = {
      {R"(C:\x)", true, false},
      {"C:/x", true, false},
      {R"(c:\)", true, false},
      {R"(\\server\share\x)", true, false},
      {R"(\\server\share)", true, false},
      {"//server/share/x", true, true},
      {R"(\\?\C:\x)", true, false},
      {R"(\\.\x)", true, false},
      {R"(\x)", false, false},
      {"/x", false, true},
      {"/", false, true},
      {"C:x", false, false},
      {"C:", false, false},
      {R"(x\y)", false, false},
      {"x/y", false, false},
      {R"(\\server)", false, false},
      {R"(\\server\)", false, false},
      {R"(1:\x)", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_is_absolute(c.path), c.windows) << c.path;
    EXPECT_EQ(posix_is_absolute(c.path), c.posix) << c.path;
  }
}

struct JoinCase {
  std::string directory;
  std::string relative;
  std::string windows;
  std::string posix;
};

TEST(Paths, JoinAddsOneSeparatorAndKeepsTheRelativePartAsWritten) {
  const std::vector<JoinCase> cases = {
      {R"(C:\Users\ann\AppData/Local)", "Claude", R"(C:\Users\ann\AppData/Local\Claude)",
       R"(C:\Users\ann\AppData/Local/Claude)"},
      {R"(D:\x\)", "Claude", R"(D:\x\Claude)", R"(D:\x\/Claude)"},
      {"D:/x/", "a", "D:/x/a", "D:/x/a"},
      {"/home/ann", "Code/User/settings.json", R"(/home/ann\Code/User/settings.json)",
       "/home/ann/Code/User/settings.json"},
      {"/", ".claude", "/.claude", "/.claude"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_join(c.directory, c.relative), c.windows) << c.directory;
    EXPECT_EQ(posix_join(c.directory, c.relative), c.posix) << c.directory;
  }
}

struct ParentCase {
  std::string path;
  std::optional<std::string> parent;
};

TEST(Paths, PosixParent) {
  const std::vector<ParentCase> cases = {
      {"/a/b", "/a"},        {"/a", "/"},    {"/", std::nullopt}, {"a", std::nullopt},
      {"", std::nullopt},    {"a/b", "a"},   {"/a//b", "/a"},     {"/a/b/", "/a"},
      {R"(/a\b)", "/"},      {"//", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(posix_parent(c.path), c.parent) << c.path;
}

TEST(Paths, WindowsParent) {
  const std::vector<ParentCase> cases = {
      {R"(C:\a\b)", R"(C:\a)"},
      {R"(C:\a)", R"(C:\)"},
      {"C:/a", "C:/"},
      {R"(C:\)", std::nullopt},
      {R"(C:\Users\ann\AppData/Local\Claude)", R"(C:\Users\ann\AppData/Local)"},
      {R"(\\server\share\x)", R"(\\server\share\)"},
      {R"(\\server\share)", std::nullopt},
      {R"(\\?\C:\x)", R"(\\?\C:\)"},
      {R"(\a)", R"(\)"},
      {"a", std::nullopt},
      {R"(a\b)", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_parent(c.path), c.parent) << c.path;
}

struct SamePathCase {
  std::string a;
  std::string b;
  bool same;
};

TEST(Paths, WindowsSamePathComparesComponents) {
  const std::vector<SamePathCase> cases = {
      {R"(C:\Users\ann\.claude\settings.json)", "C:/Users/ann/.claude/settings.json", true},
      {R"(C:\a\b)", R"(c:\a\b)", true},
      {R"(C:\a\\b\)", R"(C:\a\.\b)", true},
      {R"(C:\Users\Ann)", R"(C:\Users\ann)", false},
      {R"(C:\a)", "C:a", false},
      {R"(C:\)", "C:", false},
      {R"(\\server\share\a)", "//server/share/a", true},
      {R"(\\server\share\a)", R"(\server\share\a)", false},
      {R"(C:\a)", R"(D:\a)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_same_path(c.a, c.b), c.same) << c.a << " ~ " << c.b;
}

TEST(Paths, PosixSamePathComparesComponents) {
  const std::vector<SamePathCase> cases = {
      {"/home/ann/.claude", "/home//ann/./.claude/", true},
      {"/home/ann", "/home/Ann", false},
      {"/a", "a", false},
      {R"(/a\b)", "/a/b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(posix_same_path(c.a, c.b), c.same) << c.a << " ~ " << c.b;
}

struct SplitCase {
  std::string value;
  std::vector<std::string> entries;
};

TEST(Paths, WindowsSearchPathSplitsAtSemicolonsOutsideQuotes) {
  const std::vector<SplitCase> cases = {
      {R"(C:\bin;D:\tools)", {R"(C:\bin)", R"(D:\tools)"}},
      {R"(C:\bin;;rel;)", {R"(C:\bin)", "", "rel", ""}},
      {R"("C:\a;b";D:\c)", {R"(C:\a;b)", R"(D:\c)"}},
      {R"(C:\x"y"z)", {R"(C:\xyz)"}},
      {R"("C:\open;end)", {R"(C:\open;end)"}},
      {"C:/a:b", {"C:/a:b"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_split_search_path(c.value), c.entries) << c.value;
}

TEST(Paths, PosixSearchPathSplitsAtEveryColon) {
  const std::vector<SplitCase> cases = {
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
      {":/a::rel:", {"", "/a", "", "rel", ""}},
      {R"("/a:b";c)", {R"("/a)", R"(b";c)"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(posix_split_search_path(c.value), c.entries) << c.value;
}

#ifdef _WIN32
TEST(Paths, NativeRulesAreWindowsHere) {
  EXPECT_TRUE(is_absolute(R"(C:\x)"));
  EXPECT_FALSE(is_absolute("/x"));
  EXPECT_EQ(join(R"(C:\Users\ann)", ".codex"), R"(C:\Users\ann\.codex)");
  EXPECT_EQ(parent(R"(C:\Users\ann\.codex)"), R"(C:\Users\ann)");
  EXPECT_TRUE(same_path("c:/a//b", R"(C:\a\b)"));
  EXPECT_EQ(split_search_path("/a;b:/c"), (std::vector<std::string>{"/a", "b:/c"}));
}
#else
TEST(Paths, NativeRulesArePosixHere) {
  EXPECT_FALSE(is_absolute(R"(C:\x)"));
  EXPECT_TRUE(is_absolute("/x"));
  EXPECT_EQ(join("/home/ann", ".codex"), "/home/ann/.codex");
  EXPECT_EQ(parent("/home/ann/.codex"), "/home/ann");
  EXPECT_TRUE(same_path("/a//b", "/a/b"));
  EXPECT_EQ(split_search_path("/a;b:/c"), (std::vector<std::string>{"/a;b", "/c"}));
}
#endif

TEST(Paths, DisplayReplacesInvalidUtf8) {
  EXPECT_EQ(display("/home/\xE4\xBD\xA0"), "/home/\xE4\xBD\xA0");
  EXPECT_EQ(display("/home/a\xFF"), "/home/a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tarvox::platform
