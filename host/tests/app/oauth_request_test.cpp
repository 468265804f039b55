/*
 * Table-driven tests for the redirect-handling helpers, one named case per rule. They cover
 * query-value decoding, looking up a parameter in an HTTP request's first line, lossy UTF-8
 * conversion, the escaped failure page, and classifying a callback request together with its
 * response.
 */
#include "app/oauth_request.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora::oauth {
namespace {

// name becomes the test's suffix through the naming lambda, so it may contain only letters, digits
// and underscores.
struct DecodeCase {
  const char* name;
  std::string raw;
  std::string decoded;
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, FollowsTheRedirectValueRules) {
  EXPECT_EQ(decode_query_value(GetParam().raw), GetParam().decoded);
}

// '+' decodes as a space, but an escaped plus stays '+', and hex digits may be either case. An
// escape takes at most two characters after '%', counted as characters, so a multibyte character
// counts as one. If those characters do not form a number, the escape is dropped together with
// them: "a%4zb" gives "ab". A lone final digit or a sign before a digit still yields a byte, and
// decoded bytes that are not valid UTF-8 are replaced.
INSTANTIATE_TEST_SUITE_P(
    Values, Decode,
    ::testing::Values(DecodeCase{"plain", "4/0AbCd-_.~", "4/0AbCd-_.~"},
                      DecodeCase{"plus_is_space", "a+b", "a b"},
                      DecodeCase{"escaped_slash", "4%2F0Ab", "4/0Ab"},
                      DecodeCase{"lower_case_hex", "%2f", "/"},
                      DecodeCase{"escaped_plus_stays_plus", "%2B", "+"},
                      DecodeCase{"utf8_escapes_form_one_character", "caf%C3%A9", "caf\xC3\xA9"},
                      DecodeCase{"lone_high_byte_is_replaced", "a%FFb",
                                 "a\xEF\xBF\xBD"
                                 "b"},
                      DecodeCase{"nul_byte", "a%00b", std::string("a\0b", 3)},
                      DecodeCase{"one_digit_at_the_end", "abc%4", "abc\x04"},
                      DecodeCase{"percent_at_the_end_is_dropped", "abc%", "abc"},
                      DecodeCase{"bad_escape_is_dropped_with_what_it_took", "a%zzb", "ab"},
                      DecodeCase{"half_bad_escape_takes_two", "a%4zb", "ab"},
                      DecodeCase{"sign_before_a_digit", "a%+5b",
                                 "a\x05"
                                 "b"},
                      DecodeCase{"sign_alone_is_dropped", "a%+", "a"},
                      DecodeCase{"escape_takes_characters_not_bytes",
                                 "%\xC3\xA9"
                                 "1x",
                                 "x"},
                      DecodeCase{"text_after_escape", "%41%42C", "ABC"}),
    [](const auto& info) { return std::string(info.param.name); });

struct LookupCase {
  const char* name;
  std::string request;
  std::string param;
  // nullopt means the parameter is absent, which differs from an empty value.
  std::optional<std::string> value;
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, ReadsTheQueryOfTheRequestLine) {
  EXPECT_EQ(find_query_param(GetParam().request, GetParam().param), GetParam().value);
}

// Only the target in the request's first line is searched, and fields may be separated by tabs or
// a non-ASCII space. The query ends at a second '?'. Parts without '=' are skipped, the first
// match wins, and a value stops at the next '='.
INSTANTIATE_TEST_SUITE_P(
    Requests, Lookup,
    ::testing::Values(
        LookupCase{"code", "GET /?state=s&code=abc HTTP/1.1\r\nHost: x\r\n\r\n", "code", "abc"},
        LookupCase{"first_of_two", "GET /?code=a&code=b HTTP/1.1", "code", "a"},
        LookupCase{"names_are_case_sensitive", "GET /?Code=a HTTP/1.1", "code", std::nullopt},
        LookupCase{"value_is_cut_at_equals", "GET /?code=ab=cd HTTP/1.1", "code", "ab"},
        LookupCase{"second_question_mark_ends_the_query", "GET /?code=abc?state=s HTTP/1.1",
                   "state", std::nullopt},
        LookupCase{"part_without_equals_is_skipped", "GET /?code&code=x HTTP/1.1", "code", "x"},
        LookupCase{"empty_value", "GET /?code= HTTP/1.1", "code", ""},
        LookupCase{"path_before_query", "GET /callback/x?code=1 HTTP/1.1", "code", "1"},
        LookupCase{"only_the_first_line", "GET / HTTP/1.1\r\nReferer: /?code=x\r\n", "code",
                   std::nullopt},
        LookupCase{"no_query", "GET /favicon.ico HTTP/1.1", "code", std::nullopt},
        LookupCase{"no_target", "GET\r\n", "code", std::nullopt},
        LookupCase{"empty_request", "", "code", std::nullopt},
        LookupCase{"line_without_newline", "GET /?code=z", "code", "z"},
        LookupCase{"tabs_separate_fields", "GET\t/?code=t\tHTTP/1.1", "code", "t"},
        LookupCase{"unicode_space_separates_fields", "GET\u00A0/?code=u HTTP/1.1", "code", "u"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LossyText, ReplacesEachInvalidSequenceOnce) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // The UTF-8 encoding of the Unicode replacement character.
  const std::string r = "\xEF\xBF\xBD";
  for (const Case& c : std::initializer_list<Case>{
           {"plain", "plain"},
           {"\xC3\xA9", "\xC3\xA9"},
           {"a\xFF"
            "b",
            "a" + r + "b"},
           {"\xE2\x82", r},                           // truncated three-byte sequence
           {"\xE0\x80\x80", r + r + r},               // overlong: no valid prefix
           {"\xED\xA0\x80", r + r + r},               // surrogate
           {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600
           {"\xF4\x90\x80\x80", r + r + r + r},       // beyond U+10FFFF
       }) {
    EXPECT_EQ(to_utf8_lossy(c.bytes), c.text) << testing::PrintToString(c.bytes);
  }
}

TEST(FailurePage, ShowsTheDescriptionAsText) {
  // <, >, &, ' and " must all come out as entities, so the description shows as text and never as
  // markup.
  const std::string body = failure_body("<script>alert('x')</script> & \"more\"");
  EXPECT_EQ(body,
            "<html><body style='font-family:system-ui;text-align:center;padding-top:50px'>"
            "<h2>Authentication failed</h2><p>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; "
            "&amp; &quot;more&quot;</p><p>You can close this tab.</p></body></html>");
}

TEST(CallbackRequest, AnErrorWinsOverACodeAndPrefersItsDescription) {
  CallbackRequest both =
      read_callback_request("GET /?code=abc&error=access_denied&state=s HTTP/1.1\r\n\r\n");
  EXPECT_EQ(both.kind, CallbackRequest::Kind::provider_error);
  EXPECT_EQ(both.description, "access_denied");

  CallbackRequest described = read_callback_request(
      "GET /?error=access_denied&error_description=The+user+said+no HTTP/1.1\r\n\r\n");
  // error_description is decoded, with '+' read as a space.
  EXPECT_EQ(described.description, "The user said no");
  // Any response for a described error starts with the shared response head.
  EXPECT_EQ(response_for(described).substr(0, kResponseHead.size()), kResponseHead);

  CallbackRequest stray = read_callback_request("GET /favicon.ico HTTP/1.1\r\n\r\n");
  EXPECT_EQ(stray.kind, CallbackRequest::Kind::nothing);
  // A request with neither a code nor an error is classed as nothing and gets an empty response.
  EXPECT_EQ(response_for(stray), "");
}

}  // namespace
}  // namespace velmora::oauth
