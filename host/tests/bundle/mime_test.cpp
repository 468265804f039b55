/*
 * Runs detect_mime_type over a table of path and content pairs, with one value-parameterised test
 * per MimeCase, and checks that the detected type equals the expected string exactly. The cases
 * cover text told apart by extension, content signatures that override the extension, text that
 * only resembles a signature, and inputs that give the detector nothing to match.
 */
#include "bundle/mime.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora::bundle {
namespace {

using namespace std::string_literals;

// One expectation: a key-style path beginning with "/", the raw file bytes, and the exact type
// string the detector must return.
struct MimeCase {
  std::string path;
  std::string content;
  std::string mime_type;
};

// gtest calls this to print a parameter, so a failing case is reported by its path rather than by
// the struct's raw bytes.
void PrintTo(const MimeCase& c, std::ostream* os) {
  *os << c.path;
}

class MimeTest : public ::testing::TestWithParam<MimeCase> {};

TEST_P(MimeTest, Detects) {
  EXPECT_EQ(detect_mime_type(GetParam().path, GetParam().content), GetParam().mime_type);
}

// The s suffix builds a std::string of the literal's full length; without it the embedded NUL
// bytes would end the string early.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;

// Test names come from the index (case0, case1 and so on) because gtest names may hold only
// letters, digits and underscores, while the paths hold slashes and dots.
INSTANTIATE_TEST_SUITE_P(
    Rules, MimeTest,
    ::testing::Values(
        // Text is told apart by extension.
        MimeCase{"/index.html", "<!DOCTYPE html><html>", "text/html"},
        MimeCase{"/a/b.js", "export const a = 1;", "text/javascript"},
        MimeCase{"/s.css", "body{}", "text/css"},
        MimeCase{"/manifest.json", "{}", "application/json"},
        MimeCase{"/track.txt", "0:[]", "text/plain"}, MimeCase{"/UPPER.HTML", "<p>", "text/html"},
        MimeCase{"/flag.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
        MimeCase{"/flag.svg", "<?xml version=\"1.0\"?><svg/>", "image/svg+xml"},
        // Binary signatures win over the name, except for SVG.
        MimeCase{"/favicon.png", kPng, "image/png"}, MimeCase{"/no-extension", kPng, "image/png"},
        MimeCase{"/odd.svg", kPng, "image/svg+xml"},
        MimeCase{"/favicon.ico", "\0\0\1\0\1\0\x10\x10"s, "image/vnd.microsoft.icon"},
        MimeCase{"/f.woff2", "wOF2\0\1\0\0"s, "application/font-woff"},
        MimeCase{"/f.woff", "wOFF\0\1\0\0"s, "application/font-woff"},
        MimeCase{"/f.ttf", "\0\1\0\0\0\x10"s, "font/ttf"},
        MimeCase{"/f.otf", "OTTO\0\x10"s, "font/otf"},
        MimeCase{"/p.jpg", "\xff\xd8\xff\xe0\0\x10JFIF"s, "image/jpeg"},
        MimeCase{"/p.gif", "GIF89a\1\0\1\0", "image/gif"},
        MimeCase{"/p.webp", "RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
        MimeCase{"/p.avif",
                 "\0\0\0\x1c"
                 "ftypavif\0\0\0\0"s,
                 "image/avif"},
        MimeCase{"/p.bmp", "BM\x10\0\0\0\0\0\0\0\0\0\0\0\0\0"s, "image/bmp"},
        // Text that merely starts like a signature stays text.
        MimeCase{"/notes.txt", "BMW owners club\n", "text/plain"},
        MimeCase{"/names.txt", "OTTO and ANNA\n", "text/plain"},
        MimeCase{"/zero.ico", "\0\0\1\0\0\0"s, "application/octet-stream"},
        // Nothing to go on.
        MimeCase{"/notes.xyz", "plain words", "application/octet-stream"},
        MimeCase{"/README", "plain words", "application/octet-stream"},
        MimeCase{"/empty.xyz", "", "application/octet-stream"},
        MimeCase{"/dir.d/file", "x", "application/octet-stream"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace velmora::bundle
