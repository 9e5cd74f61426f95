// How the window serves the page: which URLs are the page's, which asset a URL
// names, with which media type, and where the page may navigate.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "shell/navigation_policy.h"
#include "shell/page_assets.h"
#include "shell/page_url.h"

namespace tarvox::shell {
namespace {

TEST(PageServingTest, AssetPathOfUrl) {
  const std::array<std::pair<const char*, std::optional<std::string>>, 12> cases = {{
      {"tarvox://app/index.html", "index.html"},
      {"tarvox://app/", "index.html"},
      {"tarvox://app/?fresh=1", "index.html"},
      {"tarvox://app/lib/bridge.js", "lib/bridge.js"},
      {"tarvox://app/main.js?v=2#top", "main.js"},
      {"tarvox://app/tarvox.svg#icon", "tarvox.svg"},
      {"tarvox://app", std::nullopt},
      {"tarvox://app.evil/index.html", std::nullopt},
      {"tarvox://app@evil/index.html", std::nullopt},
      {"tarvox://other/index.html", std::nullopt},
      {"https://app/index.html", std::nullopt},
      {"file:///tarvox://app/index.html", std::nullopt},
  }};
  for (const auto& [url, expected] : cases) {
    const auto path = asset_path_of(url);
    EXPECT_EQ(path ? std::optional<std::string>(*path) : std::nullopt, expected) << url;
  }
}

TEST(PageServingTest, FindsOnlyEmbeddedAssetsByExactPath) {
  const std::array<PageAsset, 3> assets = {{
      {"index.html", "<!doctype html>"},
      {"lib/bridge.js", "export {};"},
      {"tarvox.svg", "<svg/>"},
  }};
  const PageAsset* index = find_page_asset(assets, "tarvox://app/");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->bytes, "<!doctype html>");
  const PageAsset* script = find_page_asset(assets, "tarvox://app/lib/bridge.js?x");
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->path, "lib/bridge.js");

  for (const char* url : {"tarvox://app/bridge.js", "tarvox://app/lib/", "tarvox://app/Index.html",
                          "tarvox://app/lib%2Fbridge.js", "tarvox://app//index.html",
                          "https://example.com/index.html"}) {
    EXPECT_EQ(find_page_asset(assets, url), nullptr) << url;
  }
  EXPECT_EQ(find_page_asset({}, "tarvox://app/index.html"), nullptr);
}

TEST(PageServingTest, MediaTypes) {
  const std::array<std::pair<const char*, const char*>, 10> cases = {{
      {"index.html", "text/html; charset=utf-8"},
      {"main.js", "text/javascript; charset=utf-8"},
      {"views/card.MJS", "text/javascript; charset=utf-8"},
      {"styles.css", "text/css; charset=utf-8"},
      {"tarvox.svg", "image/svg+xml"},
      {"icons/logo.PNG", "image/png"},
      {"fonts/inter.woff2", "font/woff2"},
      {"LICENSE", "application/octet-stream"},
      {"lib.d/readme", "application/octet-stream"},
      {"archive.tar.gz", "application/octet-stream"},
  }};
  for (const auto& [path, media_type] : cases) EXPECT_EQ(media_type_of(path), media_type) << path;
}

TEST(PageServingTest, NavigationStaysOnThePage) {
  for (const char* url :
       {"tarvox://app/index.html", "tarvox://app/index.html#restore", "tarvox://app/"}) {
    EXPECT_TRUE(may_navigate(NavigationKind::InWindow, url)) << url;
    EXPECT_FALSE(may_navigate(NavigationKind::NewWindow, url)) << url;
  }
  for (const char* url :
       {"https://example.com/", "http://127.0.0.1:8080/v1/models", "file:///etc/passwd",
        "about:blank", "data:text/html,<p>x</p>", "javascript:alert(1)", "tarvox://app",
        "tarvox://app.evil/", "tarvox://evil/index.html", ""}) {
    EXPECT_FALSE(may_navigate(NavigationKind::InWindow, url)) << url;
    EXPECT_FALSE(may_navigate(NavigationKind::NewWindow, url)) << url;
  }
}

}  // namespace
}  // namespace tarvox::shell
