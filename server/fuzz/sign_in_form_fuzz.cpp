// libFuzzer target: the form and token readers. The input is read as a query string or form body
// (parse_form), as the stand-in sign-in pages' authorize query, authorize form and token form of
// both providers, as an Authorization header, as the live channel's "?token=" query, and as an
// access token or a stand-in ID token to verify.
// Checks beyond the sanitizers': a form re-encoded by the service reads back as the same fields;
// the bearer reader gives back exactly what follows "Bearer "; a token that verifies is an object
// that has not expired; the sign-in pages never answer with an error of their own (5xx) other
// than the one for too many open codes, and their token answers are JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_world.hpp"
#include "net/form_post.hpp"
#include "util/time.hpp"

using namespace velmora;
using nlohmann::json;

namespace {

void check_form_round_trip(std::string_view text) {
  auto fields = api::parse_form(text);
  FormFields list(fields.begin(), fields.end());
  if (api::parse_form(form_body(list)) != fields)
    fuzz::fail("a form does not read back after encoding", std::string(text));
}

void check_claims(const std::optional<json>& claims, std::int64_t now) {
  if (!claims) return;
  if (!claims->is_object() || !claims->contains("exp") || !(*claims)["exp"].is_number() ||
      (*claims)["exp"].get<double>() <= double(now))
    fuzz::fail("a token verified without a valid exp", claims->dump());
}

void check_page(fuzz::World& world, http::verb method, const std::string& target,
                std::string_view body, bool json_answer) {
  api::Request req{method, target, 11};
  if (method == http::verb::post)
    req.set(http::field::content_type, "application/x-www-form-urlencoded");
  req.body() = std::string(body);
  req.prepare_payload();
  std::string_view whole = target;
  auto qmark = whole.find('?');
  http::response<http::string_body> res;
  try {
    res =
        world.dev_identity().handle(req, whole.substr(0, qmark),
                                    qmark == std::string_view::npos ? "" : whole.substr(qmark + 1));
  } catch (const std::exception& e) {
    fuzz::fail("an exception escaped a sign-in page", e.what());
  }
  unsigned status = fuzz::status_of(res);
  if (status >= 500 && status != 503)
    fuzz::fail("a sign-in page answered " + std::to_string(status));
  if (json_answer && !json::accept(res.body()))
    fuzz::fail("a token answer is not JSON", res.body());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::World* world = new fuzz::World();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::int64_t now = now_millis() / 1000;

  check_form_round_trip(input);

  // Targets carry no spaces or control characters; bodies carry anything.
  bool target_safe = true;
  for (unsigned char c : input) target_safe = target_safe && c > 0x20 && c != 0x7f;
  for (const char* provider : {"google", "apple"}) {
    const std::string base = std::string("/dev-identity/") + provider;
    if (target_safe) check_page(*world, http::verb::get, base + "/authorize?" + input, {}, false);
    check_page(*world, http::verb::post, base + "/authorize", input, false);
    check_page(*world, http::verb::post, base + "/token", input, true);
  }

  http::fields headers;
  bool header_safe = true;
  for (unsigned char c : input) header_safe = header_safe && c >= 0x20 && c != 0x7f;
  if (header_safe) {
    headers.set(http::field::authorization, input);
    // As the header arrives: white space around the value is not part of it.
    const std::string value(headers[http::field::authorization]);
    auto token = api::bearer_token(headers);
    if (!token) fuzz::fail("an Authorization header was not seen");
    if (!token->empty() && "Bearer " + *token != value)
      fuzz::fail("the bearer token is not what follows \"Bearer \"", *token);
    check_claims(world->signer().verify(*token, now), now);
  }
  if (api::bearer_token(http::fields{})) fuzz::fail("a token was read from no header");

  check_claims(world->signer().verify(input, now), now);
  check_claims(world->dev_identity().verify_id_token(input, now), now);
  check_claims(world->signer().verify(live_access_token("/ws/time-tracking/?" + input), now), now);
  return 0;
}
