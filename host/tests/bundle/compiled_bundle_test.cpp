// The bundle and context compiled into velmora from web/out and host/manifest.json.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "bundle/asset_lookup.hpp"
#include "context/app_context.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The file is read in binary mode so bytes compare exactly; a file that cannot be opened yields an
// empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

// Each regular file under the export is looked up by "/" plus its path relative to the export,
// with forward slashes, so web/out/_next/a.js becomes "/_next/a.js". The table entry must exist,
// and the asset must decompress to the file's bytes. The test is skipped when the export folder is
// absent.
TEST(CompiledBundle, EveryExportedFileRoundTrips) {
  const fs::path web_out = VELMORA_TEST_WEB_OUT;
  if (!fs::is_directory(web_out)) GTEST_SKIP() << web_out << " is not there to compare with";
  std::size_t files = 0;
  for (const auto& f : fs::recursive_directory_iterator(web_out)) {
    if (!f.is_regular_file()) continue;
    ++files;
    const std::string key = "/" + f.path().lexically_relative(web_out).generic_string();
    const bundle::BundleEntry* entry = bundle::find_entry(bundle::compiled_table(), key);
    ASSERT_NE(entry, nullptr) << key << " is not in the bundle: rebuild the host";
    const std::optional<bundle::Asset> asset = bundle::lookup_asset(key);
    ASSERT_TRUE(asset.has_value()) << key;
    ASSERT_EQ(asset->body, read_file(f.path())) << key << " differs: rebuild the host";
  }
  std::size_t entries = 0;
  // Entries with an empty key are not counted, so only the filled entries have to match the number
  // of files.
  for (const auto& e : bundle::compiled_table().entries) entries += e.key.empty() ? 0 : 1;
  EXPECT_EQ(entries, files);
}

TEST(CompiledBundle, LandingDocumentIsHtml) {
  const std::optional<bundle::Asset> asset = bundle::lookup_asset("/");
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(asset->mime_type, "text/html");
  // An unknown route is answered with the landing document's body.
  EXPECT_EQ(bundle::lookup_asset("/no-such-route")->body, asset->body);
}

TEST(CompiledBundle, HasAHashForEveryScript) {
  const auto& table = bundle::compiled_table();
  std::size_t scripts = 0;
  for (const auto& e : table.entries) {
    // The size guard keeps substr from starting before the beginning of a key shorter than three
    // characters.
    scripts += e.key.size() >= 3 && e.key.substr(e.key.size() - 3) == ".js" ? 1 : 0;
  }
  EXPECT_EQ(table.script_hashes.size(), scripts);
  EXPECT_EQ(generated_context().script_hashes.size(), scripts);
  // Forty-three base64 characters plus "=" make 44, the base64 length of a 32-byte SHA-256 digest,
  // and the quotes and "sha256-" prefix give the form used for a script source.
  const std::regex source("'sha256-[A-Za-z0-9+/]{43}='");
  for (std::string_view h : table.script_hashes) {
    EXPECT_TRUE(std::regex_match(h.begin(), h.end(), source)) << h;
  }
}

TEST(GeneratedContext, CarriesTheManifest) {
  const AppContext& c = generated_context();
  EXPECT_EQ(c.product_name, "Velmora");
  EXPECT_EQ(c.version, "1.25.0");
  EXPECT_EQ(c.identifier, "app.velmora.desktop");
  EXPECT_EQ(c.origin, "velmora://localhost/");

  ASSERT_EQ(c.windows.size(), 1u);
  const WindowSettings& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Velmora");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1200, 800));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(800, 600));
  EXPECT_TRUE(w.center && w.resizable && w.decorations && w.visible && w.focus && w.drag_drop);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.always_on_top || w.zoom_hotkeys ||
               w.use_https_scheme || w.incognito);

  EXPECT_EQ(c.capability.identifier, "main-capability");
  EXPECT_TRUE(c.capability.app_origin_only);
  EXPECT_EQ(std::vector<std::string_view>(c.capability.windows.begin(), c.capability.windows.end()),
            (std::vector<std::string_view>{"main", "apple-auth"}));
  // For the default groups only the count is checked, while the allow list is compared in full and
  // in order.
  EXPECT_EQ(c.capability.default_groups.size(), 9u);
  const std::vector<std::string_view> allow(c.capability.allow.begin(), c.capability.allow.end());
  EXPECT_EQ(allow, (std::vector<std::string_view>{
                       "plugin:window|create", "plugin:window|close", "plugin:window|destroy",
                       "plugin:window|set_fullscreen", "plugin:window|set_theme",
                       "plugin:webview|create_webview_window", "plugin:webview|webview_close",
                       "set_tray_state", "set_idle_threshold", "get_autostart", "set_autostart"}));
}

TEST(GeneratedContext, DefaultIconIsTheIconSetsPng) {
  const std::string expected = read_file(fs::path(VELMORA_TEST_HOST_DIR) / "icons" / "icon.png");
  const auto icon = generated_context().default_icon_png;
  // Checking that the icon file is not empty keeps an unreadable file from matching an empty
  // embedded icon.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon.data()), icon.size()), expected);
}

}  // namespace
}  // namespace velmora
