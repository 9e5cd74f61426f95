#include "station/catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvox::station {
namespace {

json::Value document(const std::string& text) { return json::parse(text).value(); }

std::vector<ModelEntry> entries_of(const std::string& text) { return list_models(document(text)); }

std::string elements(std::size_t count, const std::string& element) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "" : ",") + element;
  return text;
}

struct Case {
  const char* what;
  std::string catalog;
  std::vector<ModelEntry> expected;
};

TEST(ListModels, FindsTheModelArrayAndNamesItsModels) {
  const std::string long_id(200, 'm');
  const std::string long_name(200, 'n');
  const std::vector<Case> cases = {
      {"not an object", R"([{"id":"a"}])", {}},
      {"neither member", R"({"items":[{"id":"a"}]})", {}},
      {"data preferred", R"({"models":[{"id":"m"}],"data":[{"id":"d"}]})", {{"d", "d"}}},
      {"models when no data", R"({"models":[{"slug":"s"}]})", {{"s", "s"}}},
      {"data not an array does not fall back", R"({"data":{"id":"x"},"models":[{"id":"m"}]})", {}},
      {"data null does not fall back", R"({"data":null,"models":[{"id":"m"}]})", {}},
      {"skips what is not a usable id",
       R"({"data":[1,"x",null,[],{},{"id":5,"slug":"s"},{"id":null},{"slug":["s"]},{"id":""},)"
       R"({"id":" \t\u3000"},{"id":"a\u0007b"},{"id":"a\u009fb"},{"id":"ok"}]})",
       {{"ok", "ok"}}},
      {"id wins over slug", R"({"data":[{"slug":"s","id":"i"}]})", {{"i", "i"}}},
      {"trimmed with the Unicode white-space set",
       R"({"data":[{"id":"\u00a0\u2003gpt-4o\u3000\n"}]})",
       {{"gpt-4o", "gpt-4o"}}},
      {"zero-width space is not white space",
       R"({"data":[{"id":"\u200bm"}]})",
       {{"\u200bm", "\u200bm"}}},
      {"200 bytes pass, 201 do not",
       R"({"data":[{"id":")" + long_id + R"("},{"id":")" + long_id + R"(x"}]})",
       {{long_id, long_id}}},
      {"repeats after trimming keep the first, named by the first",
       R"({"data":[{"id":" m ","name":"First"},{"id":"m","name":"Second"},{"id":"n"}]})",
       {{"m", "First"}, {"n", "n"}}},
      {"display_name wins over name",
       R"({"data":[{"id":"m","name":"N","display_name":"D"}]})",
       {{"m", "D"}}},
      {"unusable display_name does not fall back to name",
       R"({"data":[{"id":"a","display_name":"","name":"N"},{"id":"b","display_name":7,"name":"N"},)"
       R"({"id":"c","display_name":"x\u0000y"},{"id":"d","display_name":")" +
           long_name + R"(x"}]})",
       {{"a", "a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}}},
      {"name kept exactly as written, 200 bytes allowed",
       R"({"data":[{"id":"a","display_name":"  Fancy A "},{"id":"b","name":")" + long_name +
           R"("}]})",
       {{"a", "  Fancy A "}, {"b", long_name}}},
      {"document order, not sorted",
       R"({"data":[{"id":"z"},{"id":"a"},{"id":"m"}]})",
       {{"z", "z"}, {"a", "a"}, {"m", "m"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(entries_of(c.catalog), c.expected) << c.what;
}

TEST(ListModels, LooksAtTheFirst5000ElementsOnly) {
  // Every element counts towards the window, skipped ones too.
  const std::string fillers = elements(kModelWindow - 1, "0");
  EXPECT_EQ(entries_of(R"({"data":[)" + fillers + R"(,{"id":"last"}]})"),
            (std::vector<ModelEntry>{{"last", "last"}}));
  EXPECT_TRUE(entries_of(R"({"data":[)" + fillers + R"(,0,{"id":"late"}]})").empty());
}

TEST(ModelDisplayName, SearchesTheWholeArrayForTheFirstElementNamingTheId) {
  const json::Value models = json::parse("[" + elements(kModelWindow + 10, R"({"id":"x"})") +
                                         R"(,{"slug":" late ","name":"Late"},)"
                                         R"({"id":"late","name":"Later"}])")
                                 .value();
  const ModelLookup lookup(models);
  EXPECT_EQ(model_display_name(lookup, "late"), "Late");
  EXPECT_EQ(model_display_name(lookup, "absent"), "absent");
}

TEST(ExtractModels, GivesTheIdsAlone) {
  EXPECT_EQ(extract_models(document(R"({"data":[{"id":" b "},{"slug":"a"},{"id":"b"}]})")),
            (std::vector<std::string>{"b", "a"}));
}

}  // namespace
}  // namespace tarvox::station
