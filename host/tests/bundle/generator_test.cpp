// The generator as the build runs it: the errors a developer meets must say what to do.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bundle/bundle_table.hpp"
#include "fixture_tables.hpp"
#include "perfect_hash_builder.hpp"

namespace velmora::bundle {
namespace {

namespace fs = std::filesystem;

// exit_code is -1 when popen fails or the generator does not end normally, for example when it is
// killed by a signal.
struct RunResult {
  int exit_code;
  std::string output;
};

// Uses POSIX single-quoting: each ' becomes '\'' so the shell rejoins the pieces, so it's becomes
// 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// 2>&1 merges the generator's stderr into the pipe, so output holds both streams. The loop keeps
// reading until fread returns 0.
RunResult run_generator(const std::string& args) {
  const std::string command = quote(VELMORA_BUNDLE_GEN) + " " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  std::string output;
  std::array<char, 4096> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

void write_text(const fs::path& path, const std::string& text) {
  // Parent folders are created first, so nested paths such as icons/icon.png can be written into
  // an empty scratch folder.
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A manifest that is valid but for the piece a case replaces.
std::string manifest_with(const std::string& window, const std::string& icons) {
  // Every field the generator requires is present here, so each case fails only on the window or
  // icon list it passes in.
  return R"({"productName": "Velmora", "version": "1.25.0", "identifier": "app.velmora.desktop",
  "app": {"origin": "velmora://localhost/", "windows": [)" +
         window + R"(]},
  "capability": {"identifier": "c", "windows": ["main"], "appOriginOnly": true,
                 "defaultGroups": [], "allow": []},
  "bundle": {"icon": [)" +
         icons + "]}}";
}

struct FailureCase {
  std::string name;
  std::string export_dir;  // relative to the scratch folder; "fixture" means the test fixture
  std::string manifest;    // written to scratch/manifest.json when not empty
  int exit_code;
  std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class GeneratorFailureTest : public ::testing::TestWithParam<FailureCase> {};

// Each case starts from its own emptied scratch folder, named after the case. That folder gets an
// icon holding only the PNG signature, plus an export named incomplete that has a page but no
// index.html. A failed run must leave neither output file behind.
TEST_P(GeneratorFailureTest, FailsWithAnActionableMessage) {
  const FailureCase& c = GetParam();
  const fs::path scratch = fs::path(VELMORA_TEST_SCRATCH_DIR) / c.name;
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  write_text(scratch / "icons" / "icon.png", "\x89PNG\r\n\x1a\n");
  write_text(scratch / "incomplete" / "track.html", "<p>");

  // Any value other than "fixture" is a folder under scratch; "missing" names one that is never
  // created.
  const std::string export_dir =
      c.export_dir == "fixture" ? testing::fixture_dir() : (scratch / c.export_dir).string();
  std::string args = "--web-out " + quote(export_dir) + " --out-cpp " +
                     quote((scratch / "out.cpp").string()) + " --out-blob " +
                     quote((scratch / "out.bin").string()) + " --function ns::table";
  // With no manifest text, the --manifest option is left out entirely.
  if (!c.manifest.empty()) {
    write_text(scratch / "manifest.json", c.manifest);
    args += " --manifest " + quote((scratch / "manifest.json").string());
  }
  const RunResult r = run_generator(args);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.output;
  EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(scratch / "out.cpp"));
  EXPECT_FALSE(fs::exists(scratch / "out.bin"));
}

const std::string kWindow = R"({"label": "main", "url": "index.html", "width": 1200})";
const std::string kIcons = R"("icons/icon.png")";

// The lambda turns each case's name into the test name; the same names are used as scratch folder
// names.
INSTANTIATE_TEST_SUITE_P(
    Inputs, GeneratorFailureTest,
    ::testing::Values(
        FailureCase{"no_export", "missing", "", 1, "does not exist: run `make build`"},
        FailureCase{
            "no_index", "incomplete", "", 1,
            "index.html is missing, so the export is incomplete: run `npm run build` in web/"},
        FailureCase{"manifest_not_json", "fixture", "{\"productName\": ", 1, "is not valid JSON"},
        FailureCase{"manifest_without_name", "fixture",
                    R"({"version": "1.25.0", "identifier": "x"})", 1,
                    "manifest.productName is missing"},
        FailureCase{"window_typo", "fixture",
                    manifest_with(R"({"label": "main", "url": "index.html", "widht": 1})", kIcons),
                    1, "app.windows[0].widht is not a window setting"},
        FailureCase{
            "window_bad_type", "fixture",
            manifest_with(R"({"label": "main", "url": "index.html", "center": "yes"})", kIcons), 1,
            "app.windows[0].center must be true or false"},
        FailureCase{"icon_missing", "fixture", manifest_with(kWindow, R"("icons/32x32.png")"), 1,
                    "lists icons/32x32.png, but"},
        FailureCase{"no_default_icon", "fixture", manifest_with(kWindow, ""), 1,
                    "must list an \"icon.png\""}),
    [](const auto& info) { return info.param.name; });

TEST(GeneratorOptions, UnknownOptionPrintsUsage) {
  const RunResult r = run_generator("--frobnicate");
  // A bad option ends with status 2, which sets it apart from the status 1 that the input errors
  // above end with.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.output.find("unknown option --frobnicate"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("usage: velmora-bundle-gen"), std::string::npos) << r.output;
}

// Every key must land in its own slot and be found there again by the run-time formula.
TEST(PerfectHash, PlacesEveryKeyInItsOwnSlot) {
  // The sizes include 0, and slot_count must be max(1, n), so an empty key set still gets one
  // slot. Each key's slot is recomputed with hash_key, split_hash and slot_for. It must equal the
  // builder's slot_of_key and no two keys may share a slot.
  for (std::size_t n : {0u, 1u, 2u, 7u, 700u, 5000u}) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i)
      keys.push_back("/_next/static/media/" + std::to_string(i) + ".svg");
    const tools::PerfectHash ph = tools::build_perfect_hash(keys);
    ASSERT_EQ(ph.slot_count, std::max<std::size_t>(1, n));
    std::vector<bool> used(ph.slot_count, false);
    for (std::size_t i = 0; i < n; ++i) {
      const auto parts =
          split_hash(hash_key(keys[i], ph.seed),
                     static_cast<std::uint32_t>(ph.displacements.size()), ph.slot_count);
      const std::uint32_t slot = slot_for(parts, ph.displacements[parts.bucket], ph.slot_count);
      ASSERT_EQ(slot, ph.slot_of_key[i]) << keys[i];
      ASSERT_FALSE(used[slot]) << "n=" << n << " " << keys[i];
      used[slot] = true;
    }
  }
}

TEST(PerfectHash, RejectsDuplicateKeys) {
  // The repeated "/a.html" must make the builder throw rather than place the key twice.
  EXPECT_THROW(tools::build_perfect_hash({"/a.html", "/b.html", "/a.html"}), std::runtime_error);
}

}  // namespace
}  // namespace velmora::bundle
