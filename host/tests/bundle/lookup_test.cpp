/*
 * Tests bundle lookup against tables built from the fixture exports, comparing each result with
 * the matching file read from disk. resolve_entry maps a request path to a table key. lookup_asset
 * returns the body and MIME type, or falls back to the landing document, and gives nothing when
 * there is none. find_entry matches exact keys, decompress_entry unpacks one entry, and
 * percent_decode is tested by itself. Other tests cover every file round-tripping, the script hash
 * list, and tables whose blob or index has been altered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bundle/asset_lookup.hpp"
#include "fixture_tables.hpp"

namespace velmora::bundle {
namespace {

using testing::fixture_dir;
using testing::fixture_table;
using testing::no_landing_table;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

// Keys start with "/", so appending one to the fixture folder gives the file's path on disk.
std::string fixture_file(std::string_view key) {
  return read_file(fixture_dir() + std::string(key));
}

struct LookupCase {
  std::string request;
  std::string served_key;
  std::string mime_type;
};

void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << "\"" << c.request << "\"";
}

class LookupTest : public ::testing::TestWithParam<LookupCase> {};

// Both the key the request resolves to and the asset served are checked, so a right body under the
// wrong MIME type still fails.
TEST_P(LookupTest, ServesTheExpectedFile) {
  const LookupCase& c = GetParam();
  const BundleEntry* entry = resolve_entry(fixture_table(), c.request);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->key, c.served_key);

  const std::optional<Asset> asset = lookup_asset(fixture_table(), c.request);
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(asset->body, fixture_file(c.served_key));
  EXPECT_EQ(asset->mime_type, c.mime_type);
}

// Traced from the cases: "" and "/" give /index.html, and a path without a leading slash still
// resolves. "/settings" gains ".html" and "/docs" gains "/index.html". Escapes are decoded before
// matching, so "%2Fsettings%2Fareas" finds /settings/areas.html. Matching is case-sensitive, so
// "/TRACK" and any unknown route get the landing document.
INSTANTIATE_TEST_SUITE_P(
    Routes, LookupTest,
    ::testing::Values(LookupCase{"/", "/index.html", "text/html"},
                      LookupCase{"", "/index.html", "text/html"},
                      LookupCase{"/index.html", "/index.html", "text/html"},
                      LookupCase{"/signin", "/signin.html", "text/html"},
                      LookupCase{"signin", "/signin.html", "text/html"},
                      LookupCase{"/settings", "/settings.html", "text/html"},
                      LookupCase{"/settings/areas", "/settings/areas.html", "text/html"},
                      // A trailing slash matches none of "/settings/", "/settings/.html" and
                      // "/settings//index.html": the landing document, not settings.html.
                      LookupCase{"/settings/", "/index.html", "text/html"},
                      LookupCase{"/docs", "/docs/index.html", "text/html"},
                      LookupCase{"/track.txt", "/track.txt", "text/plain"},
                      LookupCase{"%2Fsettings%2Fareas", "/settings/areas.html", "text/html"},
                      LookupCase{"/settings%2fareas", "/settings/areas.html", "text/html"},
                      LookupCase{"/track%2ehtml", "/track.html", "text/html"},
                      LookupCase{"/files/a%20b.txt", "/files/a b.txt", "text/plain"},
                      LookupCase{"/blog", "/index.html", "text/html"},
                      LookupCase{"/privacy", "/index.html", "text/html"},
                      LookupCase{"/TRACK", "/index.html", "text/html"},
                      LookupCase{"/track.html/", "/index.html", "text/html"},
                      LookupCase{"/empty.txt", "/empty.txt", "text/plain"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The type comes from the file extension: .woff2 maps to application/font-woff and an unknown
// extension to application/octet-stream. For a .bin file the PNG signature in its bytes decides
// the type instead.
INSTANTIATE_TEST_SUITE_P(
    MimeTypes, LookupTest,
    ::testing::Values(
        LookupCase{"/_static/media/dot.png", "/_static/media/dot.png", "image/png"},
        LookupCase{"/favicon.ico", "/favicon.ico", "image/vnd.microsoft.icon"},
        LookupCase{"/_static/media/inter.woff2", "/_static/media/inter.woff2",
                   "application/font-woff"},
        // Starts with an XML declaration; still served as SVG.
        LookupCase{"/_static/media/eu.4c2b.svg", "/_static/media/eu.4c2b.svg", "image/svg+xml"},
        LookupCase{"/_static/chunks/app.js", "/_static/chunks/app.js", "text/javascript"},
        LookupCase{"/_static/style.css", "/_static/style.css", "text/css"},
        LookupCase{"/manifest.json", "/manifest.json", "application/json"},
        LookupCase{"/notes.xyz", "/notes.xyz", "application/octet-stream"},
        // PNG bytes under a name with no known extension: the signature decides.
        LookupCase{"/_static/media/picture.bin", "/_static/media/picture.bin", "image/png"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Malformed or hostile request paths: all get the landing document, and none may read
// outside the table (the address sanitizer build and the fuzzer watch the same code).
class BadInputTest : public ::testing::TestWithParam<std::string> {};

// The exact landing bytes are compared, so an answer from a different file cannot pass as the
// fallback.
TEST_P(BadInputTest, GetsTheLandingDocument) {
  const std::optional<Asset> asset = lookup_asset(fixture_table(), GetParam());
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(asset->body, fixture_file("/index.html"));
  EXPECT_EQ(asset->mime_type, "text/html");
}

// With no index.html in the table, every one of these requests gets no answer at all.
TEST_P(BadInputTest, IsNotFoundWithoutALandingDocument) {
  EXPECT_EQ(lookup_asset(no_landing_table(), GetParam()), std::nullopt);
}

// The cases cover parent steps, plain and escaped, and a NUL kept in by its explicit length 12 as
// well as one escaped as %00. They also cover truncated or invalid escapes, bytes that are not
// UTF-8, 10 KiB of one character, and 3414 "%2F", which is 10242 characters that decode to 3414
// slashes.
INSTANTIATE_TEST_SUITE_P(
    Paths, BadInputTest,
    ::testing::Values(std::string("/../../etc/passwd"), std::string("/settings/../track"),
                      std::string("/..%2F..%2Fetc%2Fpasswd"), std::string("/%2e%2e/index"),
                      std::string("/track\0.html", 12), std::string("/track%00.html"),
                      std::string("%"), std::string("%2"), std::string("/track%2"),
                      std::string("/%zz"), std::string("%%%"), std::string("//"),
                      std::string("/\xff\xfe\x80"), std::string(10 * 1024, 'a'),
                      std::string(10 * 1024, '%'),
                      []() {
                        std::string s;
                        for (int i = 0; i < 3414; ++i) s += "%2F";
                        return s;
                      }()),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(MissingLanding, OtherFilesAreStillServed) {
  // A table without a landing document still serves the files it has; only the fallback is lost.
  const std::optional<Asset> asset = lookup_asset(no_landing_table(), "/signin");
  ASSERT_TRUE(asset.has_value());
  EXPECT_EQ(asset->mime_type, "text/html");
  EXPECT_NE(asset->body.find("signin only"), std::string::npos);
  EXPECT_EQ(lookup_asset(no_landing_table(), "/"), std::nullopt);
  EXPECT_EQ(lookup_asset(no_landing_table(), "/blog"), std::nullopt);
}

// This runs the same check as the compiled-bundle test, but against the fixture table and with
// decompress_entry called directly.
TEST(RoundTrip, EveryFixtureFileIsInTheTableAndDecompressesToItself) {
  std::size_t files = 0;
  for (const auto& f : std::filesystem::recursive_directory_iterator(fixture_dir())) {
    if (!f.is_regular_file()) continue;
    ++files;
    const std::string key = "/" + f.path().lexically_relative(fixture_dir()).generic_string();
    const BundleEntry* entry = find_entry(fixture_table(), key);
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_EQ(decompress_entry(fixture_table(), *entry), read_file(f.path())) << key;
  }
  std::size_t entries = 0;
  for (const BundleEntry& e : fixture_table().entries) entries += e.key.empty() ? 0 : 1;
  EXPECT_EQ(entries, files);
}

TEST(ScriptHashes, AreTheBase64Sha256OfEachScript) {
  // openssl dgst -sha256 -binary fixture/_static/chunks/app.js | base64
  const auto hashes = fixture_table().script_hashes;
  ASSERT_EQ(hashes.size(), 1u);
  // The fixture holds one script, so exactly one hash is expected.
  EXPECT_EQ(hashes[0], "'sha256-ATrwAC2A2gHljh/fw4O3p2GK/FBVljNBBO7uoWHIIEY='");
}

// A damaged stream or an index entry pointing past the blob fails that request alone.
TEST(DamagedTable, FailsTheRequestInsteadOfServingGarbage) {
  // The blob and entries are copied into local vectors, and the damaged table is pointed at them.
  // The later edits to those vectors are expected to show through damaged while good stays intact.
  const BundleTable& good = fixture_table();
  std::vector<std::uint8_t> blob(good.blob.begin(), good.blob.end());
  std::vector<BundleEntry> entries(good.entries.begin(), good.entries.end());
  BundleTable damaged = good;
  damaged.blob = blob;
  damaged.entries = entries;

  const BundleEntry* track = find_entry(good, "/track.html");
  ASSERT_NE(track, nullptr);
  // The entry's slot is its index in good.entries, found by pointer arithmetic, so the same slot
  // can be edited in the copy.
  const std::size_t slot = static_cast<std::size_t>(track - good.entries.data());
  // XOR with 0x5a changes every compressed byte of /track.html. That request must fail, while
  // /signin, stored elsewhere in the blob, is still served.
  for (std::uint32_t i = 0; i < track->compressed_size; ++i) blob[track->offset + i] ^= 0x5a;
  EXPECT_EQ(lookup_asset(damaged, "/track"), std::nullopt);
  EXPECT_TRUE(lookup_asset(damaged, "/signin").has_value());

  // The offset now points at the blob's last byte with a size of 100, so the range runs past the
  // end and must be refused.
  entries[slot].offset = static_cast<std::uint32_t>(blob.size() - 1);
  entries[slot].compressed_size = 100;
  EXPECT_EQ(lookup_asset(damaged, "/track"), std::nullopt);

  entries[slot] = *track;
  // Applying the same XOR again restores the original bytes, since x ^ k ^ k equals x, so only the
  // size changes below can make the lookup fail.
  for (std::uint32_t i = 0; i < track->compressed_size; ++i) blob[track->offset + i] ^= 0x5a;
  entries[slot].size = track->size + 1;  // the stream ends early
  EXPECT_EQ(lookup_asset(damaged, "/track"), std::nullopt);
  entries[slot].size = track->size - 1;  // the stream runs on
  EXPECT_EQ(lookup_asset(damaged, "/track"), std::nullopt);
}

struct DecodeCase {
  std::string input;
  std::string decoded;
};

class PercentDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Only "%" followed by two hex digits of either case is decoded, and "+" stays as it is. In "%%41"
// the first "%" has no hex after it and is kept, then "%41" becomes "A". "%2541" decodes once to
// "%41" and is not decoded again.
TEST_P(PercentDecodeTest, Decodes) {
  EXPECT_EQ(percent_decode(GetParam().input), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Escapes, PercentDecodeTest,
                         ::testing::Values(DecodeCase{"/plain/path.html", "/plain/path.html"},
                                           DecodeCase{"%41%4a%4A", "AJJ"}, DecodeCase{"%2F", "/"},
                                           DecodeCase{"a+b", "a+b"},
                                           DecodeCase{"%00", std::string("\0", 1)},
                                           DecodeCase{"%ff", "\xff"},
                                           // Broken escapes stay literal.
                                           DecodeCase{"%", "%"}, DecodeCase{"abc%", "abc%"},
                                           DecodeCase{"%4", "%4"}, DecodeCase{"%zz1", "%zz1"},
                                           DecodeCase{"%4g", "%4g"}, DecodeCase{"%%41", "%A"},
                                           DecodeCase{"%2%41", "%2A"},
                                           // Decoded once only.
                                           DecodeCase{"%2541", "%41"}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace velmora::bundle
