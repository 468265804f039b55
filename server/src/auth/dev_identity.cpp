/*
 * Serves local Google- and Apple-shaped sign-in pages and token endpoints under
 * /dev-identity/<provider>/<step>, so sign-in flows run without the real providers. handle picks
 * the provider and step. authorize checks the request and shows a form; on a valid POST,
 * issue_code stores a Grant under a random code in the mutex-guarded grants_ map and redirects to
 * redirect_uri with the code and state. token removes that Grant under the same mutex, checks it
 * against the request and answers with an ID token signed by a key derived from the service
 * secret, which verify_id_token checks later. issuer reads origin_, so tokens issued before
 * set_origin carry an iss without the service address.
 */
#include "auth/dev_identity.hpp"

#include <algorithm>
#include <cctype>

#include "api/api.hpp"
#include "domain/rules.hpp"
#include "net/form_post.hpp"
#include "util/time.hpp"

namespace velmora {

namespace {

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;
using nlohmann::json;

// Upper bound on the trimmed email length that authorize accepts, checked before the format test.
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMaxName = 100;
// Cap on codes not yet exchanged; once it is reached after expired grants are pruned, issue_code
// returns an empty code and authorize answers 503.
constexpr std::size_t kMaxOpenGrants = 10000;

// Text that differs per provider; cancel_error is the error value sent back to the app when the
// person presses Cancel.
struct ProviderText {
  const char* id;
  const char* label;
  const char* cancel_error;
  // The members of the authorization request that the form carries from page to page.
  std::vector<const char*> carried;
};

// Only the members listed in carried survive the form's POST, because that request is parsed from
// the form body alone; anything else in the original query is dropped.
const ProviderText kProviders[] = {
    {"google",
     "Google",
     "access_denied",
     {"client_id", "redirect_uri", "response_type", "scope", "state", "prompt", "access_type"}},
    {"apple",
     "Apple",
     "user_cancelled_authorize",
     {"client_id", "redirect_uri", "response_type", "response_mode", "scope", "state"}},
};

// Linear lookup over the two entries; an unknown id gives nullptr, which handle turns into a 404
// page.
const ProviderText* provider_text(std::string_view id) {
  for (const auto& p : kProviders)
    if (id == p.id) return &p;
  return nullptr;
}

// Escapes the five characters that matter in HTML text and quoted attribute values, so request
// values can be echoed into pages; for example a<b" becomes a&lt;b&quot;.
std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string trimmed(const std::string& s) {
  auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// ASCII lowercasing; the cast to unsigned char keeps std::tolower defined for bytes above 0x7f.
std::string lower(std::string text) {
  for (auto& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Inline styles, permitted by the page's Content-Security-Policy style-src 'unsafe-inline'; the
// row-reverse of .buttons pairs with the button order written in authorize.
const char* kStyle = R"css(
body { margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center;
  font-family: system-ui, sans-serif; background: #f1f3f4; color: #202124; }
main { background: #fff; border-radius: 12px; box-shadow: 0 1px 4px rgba(0,0,0,.15);
  padding: 32px; width: 100%; max-width: 380px; box-sizing: border-box; }
h1 { font-size: 22px; font-weight: 500; margin: 0 0 8px; }
p { margin: 0 0 16px; font-size: 14px; line-height: 1.4; }
.note { color: #5f6368; }
.error { color: #b3261e; }
label { display: block; font-size: 14px; margin: 12px 0 4px; }
input { width: 100%; box-sizing: border-box; padding: 10px; font-size: 15px;
  border: 1px solid #c4c7c5; border-radius: 6px; }
.buttons { display: flex; flex-direction: row-reverse; gap: 8px; margin-top: 24px; }
button { padding: 9px 20px; font-size: 14px; border-radius: 20px; cursor: pointer;
  border: 1px solid #c4c7c5; background: #fff; }
button[value="continue"] { background: #1a73e8; border-color: #1a73e8; color: #fff; }
)css";

// Wraps content in a full page. The title is escaped here but content is inserted as is, so
// callers escape every request value they put into it.
Response html_page(const Request& req, http::status status, const std::string& title,
                   const std::string& content) {
  Response res{status, req.version()};
  res.set(http::field::content_type, "text/html; charset=utf-8");
  // no-store keeps pages that echo client ids and entered addresses out of caches.
  res.set(http::field::cache_control, "no-store");
  // A consent page must never sit inside another site's frame, where a click could be stolen.
  res.set(http::field::x_frame_options, "DENY");
  // default-src 'none' blocks scripts and every loaded resource, leaving only the inline style
  // block.
  res.set("Content-Security-Policy",
          "default-src 'none'; style-src 'unsafe-inline'; "
          "frame-ancestors 'none'");
  res.set("Referrer-Policy", "no-referrer");
  res.keep_alive(req.keep_alive());
  res.body() =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>" +
      html_escape(title) + "</title><style>" + kStyle + "</style></head><body><main>" + content +
      "</main></body></html>\n";
  res.prepare_payload();
  return res;
}

// Shown when the request cannot be sent back to the app (bad redirect_uri, missing client_id,
// wrong response_mode, too many open codes), so the error goes to the person instead; a null p
// gets a generic label.
Response refusal_page(const Request& req, http::status status, const ProviderText* p,
                      const std::string& reason) {
  std::string label = p ? p->label : "the stand-in provider";
  return html_page(req, status, "Sign-in request refused",
                   "<h1>This sign-in request cannot be used</h1><p class=\"error\">" +
                       html_escape(reason) +
                       "</p><p class=\"note\">Nothing was sent back to the app. Start the "
                       "sign-in with " +
                       html_escape(label) + " again from the app.</p>");
}

// A 302 to the app's redirect address; the Referrer-Policy asks the browser not to pass this
// page's address, with its query, on to the target.
Response redirect(const Request& req, const std::string& location) {
  Response res{http::status::found, req.version()};
  res.set(http::field::location, location);
  res.set(http::field::cache_control, "no-store");
  res.set("Referrer-Policy", "no-referrer");
  res.keep_alive(req.keep_alive());
  res.prepare_payload();
  return res;
}

Response json_answer(const Request& req, http::status status, const json& body) {
  auto res = api::json_response(status, body, req.version(), req.keep_alive());
  res.set(http::field::pragma, "no-cache");
  return res;
}

// OAuth-style error body with HTTP 400, as a token endpoint answers a bad exchange.
Response grant_error(const Request& req, const char* error, const std::string& description) {
  return json_answer(req, http::status::bad_request,
                     {{"error", error}, {"error_description", description}});
}

// `redirect_uri` with the given members added to its query.
std::string with_query(const std::string& redirect_uri, const FormFields& members) {
  std::string out = redirect_uri;
  // "http://localhost:5555" gets its path "/" before the query, as browsers would send it.
  auto scheme_end = out.find("://");
  auto path_start =
      scheme_end == std::string::npos ? scheme_end : out.find_first_of("/?", scheme_end + 3);
  if (scheme_end != std::string::npos &&
      (path_start == std::string::npos || out[path_start] == '?'))
    out.insert(path_start == std::string::npos ? out.size() : path_start, "/");
  // The separator is chosen from the original URI; the inserted "/" never adds a '?'. Continuing
  // the example, members follow as "&code=...", each name and value form-encoded.
  char separator = redirect_uri.find('?') == std::string::npos ? '?' : '&';
  for (const auto& [name, value] : members) {
    out += separator;
    out += form_encode(name) + "=" + form_encode(value);
    separator = '&';
  }
  return out;
}

// One to five digits with a value from 1 to 65535; the length check keeps std::stoi far from
// overflow. "0" and "65536" fail, "08080" passes as 8080.
bool valid_port(std::string_view port) {
  if (port.empty() || port.size() > 5) return false;
  if (!std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit((unsigned char)c); }))
    return false;
  int value = std::stoi(std::string(port));
  return value >= 1 && value <= 65535;
}

}  // namespace

// Checks run in order: empty, bytes that are spaces, controls or non-ASCII, a fragment, the
// allowed origins, then the loopback rule. The first failing check's message is returned.
std::optional<std::string> redirect_uri_problem(const std::string& uri,
                                                const std::vector<std::string>& allowed_origins) {
  if (uri.empty()) return "The request has no redirect_uri.";
  for (unsigned char c : uri)
    if (c <= 0x20 || c >= 0x7f)
      return "The redirect_uri contains spaces or characters that are not plain ASCII.";
  if (uri.find('#') != std::string::npos) return "The redirect_uri must not carry a fragment (#).";
  for (const auto& origin : allowed_origins) {
    if (uri == origin) return std::nullopt;
    if (uri.size() > origin.size() && uri.compare(0, origin.size(), origin) == 0 &&
        (uri[origin.size()] == '/' || uri[origin.size()] == '?'))
      return std::nullopt;
  }
  const std::string refusal =
      "The redirect_uri " + uri +
      " is not allowed: the stand-in sends codes only to http://localhost, http://127.0.0.1 or "
      "http://[::1] with a port, or to an origin the service was started with (--allow-origin).";
  // Only plain http reaches the loopback rule; https to loopback is refused unless listed as an
  // origin.
  if (uri.rfind("http://", 0) != 0) return refusal;
  std::string rest = uri.substr(7);
  std::string authority = rest.substr(0, rest.find_first_of("/?"));
  std::string host, port;
  // The IPv6 loopback must be written exactly "[::1]:" plus a port; "[::1]" alone has size 5 and
  // is refused.
  if (authority.rfind("[::1]", 0) == 0) {
    host = "[::1]";
    if (authority.size() < 6 || authority[5] != ':') return refusal;
    port = authority.substr(6);
  } else {
    auto colon = authority.find(':');
    if (colon == std::string::npos) return refusal;
    host = lower(authority.substr(0, colon));
    port = authority.substr(colon + 1);
  }
  if (host != "localhost" && host != "127.0.0.1" && host != "[::1]") return refusal;
  if (!valid_port(port)) return refusal;
  return std::nullopt;
}

// Both keys come from the service signer under their own purposes, so these ID tokens are signed
// with a key of their own. A lifetime of 300 s becomes 300000 ms.
DevIdentity::DevIdentity(const TokenSigner& signer, std::vector<std::string> allowed_origins,
                         std::int64_t code_lifetime_seconds)
    : id_signer_(signer.derive("dev-identity-id-token")),
      subject_key_(signer.derive("dev-identity-subject")),
      allowed_origins_(std::move(allowed_origins)),
      code_lifetime_ms_(code_lifetime_seconds * 1000) {}

std::string DevIdentity::issuer(std::string_view provider) const {
  return origin_ + "/dev-identity/" + std::string(provider);
}

// Checks only what TokenSigner::verify checks; callers compare aud and iss themselves.
std::optional<json> DevIdentity::verify_id_token(std::string_view token,
                                                 std::int64_t now_seconds) const {
  return id_signer_.verify(token, now_seconds);
}

std::string DevIdentity::subject_of(const std::string& provider, const std::string& email) const {
  // Stable per address and install, and meaningless outside it, like a provider's own ids.
  return base64url_encode(hmac_sha256(subject_key_, provider + "\n" + lower(email)).substr(0, 18));
}

// The code and expiry are computed before locking; with a 300 s lifetime and now at 1000000 ms,
// the grant expires at 1300000 ms. Each call first prunes expired grants, so the cap counts only
// live codes.
std::string DevIdentity::issue_code(Grant grant) {
  std::string code = random_token(32);
  std::int64_t now = now_millis();
  grant.expires_ms = now + code_lifetime_ms_;
  std::lock_guard lock(mutex_);
  std::erase_if(grants_, [now](const auto& item) { return item.second.expires_ms <= now; });
  if (grants_.size() >= kMaxOpenGrants) return "";
  grants_.emplace(code, std::move(grant));
  return code;
}

// Precondition: path starts with "/dev-identity/". "/dev-identity/google/authorize" gives provider
// "google" and step "authorize"; "/dev-identity/google" and "/dev-identity/google/" have an empty
// step and get 404.
Response DevIdentity::handle(const Request& req, std::string_view path, std::string_view query) {
  // "/dev-identity/<provider>/<step>"
  std::string_view rest = path.substr(std::string_view("/dev-identity/").size());
  auto slash = rest.find('/');
  const ProviderText* p = provider_text(rest.substr(0, slash));
  std::string_view step = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
  if (!p || step.empty())
    return html_page(req, http::status::not_found, "Not found",
                     "<h1>Not found</h1><p>The stand-in providers live at "
                     "/dev-identity/google/ and /dev-identity/apple/.</p>");
  auto method = req.method();
  // A known step with an unused method falls through to the 405 page; an unknown step gets 404.
  // GET authorize reads the app's query, POST reads the posted form; "callback" exists only for
  // apple, so for google it is a 404.
  if (step == "authorize") {
    if (method == http::verb::get) return authorize(req, p->id, api::parse_form(query));
    if (method == http::verb::post) return authorize(req, p->id, api::parse_form(req.body()));
  } else if (step == "token") {
    if (method == http::verb::post) return token(req, p->id);
  } else if (step == "callback" && std::string_view(p->id) == "apple") {
    if (method == http::verb::get)
      return html_page(req, http::status::ok, "Sign in with Apple (local stand-in)",
                       "<h1>Sign-in finished</h1><p>You can close this window and go back to "
                       "Velmora.</p>");
  } else {
    return html_page(req, http::status::not_found, "Not found", "<h1>Not found</h1>");
  }
  return html_page(req, http::status::method_not_allowed, "Method not allowed",
                   "<h1>Method not allowed</h1><p>" +
                       html_escape(std::string(req.method_string())) + " is not used here.</p>");
}

// Until redirect_uri and client_id pass, errors are shown as refusal pages; after that, errors go
// back to redirect_uri as OAuth error parameters.
Response DevIdentity::authorize(const Request& req, const std::string& provider,
                                const Fields& fields) {
  const ProviderText* p = provider_text(provider);
  auto field = [&](const char* name) -> std::optional<std::string> {
    auto it = fields.find(name);
    if (it == fields.end()) return std::nullopt;
    return it->second;
  };
  std::string redirect_uri = field("redirect_uri").value_or("");
  std::string client_id = field("client_id").value_or("");
  auto state = field("state");
  if (auto problem = redirect_uri_problem(redirect_uri, allowed_origins_))
    return refusal_page(req, http::status::bad_request, p, *problem);
  if (client_id.empty())
    return refusal_page(req, http::status::bad_request, p, "The request has no client_id.");
  // A missing response_mode is accepted; any value other than "query" is refused.
  if (auto mode = field("response_mode"); mode && *mode != "query")
    return refusal_page(
        req, http::status::bad_request, p,
        "The stand-in answers only with response_mode=query, not \"" + *mode + "\".");

  auto back = [&](FormFields members) {
    if (state) members.emplace_back("state", *state);
    return redirect(req, with_query(redirect_uri, members));
  };
  if (field("response_type").value_or("") != "code")
    return back({{"error", "unsupported_response_type"}});

  std::string message;
  std::string email = trimmed(field("email").value_or(""));
  std::string name = trimmed(field("name").value_or(""));
  // GET only shows the form with any values from the query; POST validates. Cancel is checked
  // before the fields so an empty form can be cancelled, and a missing action counts as continue.
  if (req.method() == http::verb::post) {
    if (field("action").value_or("continue") == "cancel") return back({{"error", p->cancel_error}});
    if (email.empty()) {
      message = "Enter an email address.";
    } else if (email.size() > kMaxEmail || !is_valid_email(email)) {
      message = "Enter a valid email address, like name@example.com.";
    } else if (name.size() > kMaxName) {
      message = "Enter a name of at most 100 characters.";
    } else {
      if (name.empty()) name = email.substr(0, email.find('@'));
      std::string code = issue_code({provider, client_id, redirect_uri, email, name, 0});
      if (code.empty())
        return refusal_page(req, http::status::service_unavailable, p,
                            "Too many sign-ins are waiting to be finished. Try again in a few "
                            "minutes.");
      return back({{"code", code}});
    }
  }

  std::string title = std::string("Sign in with ") + p->label + " (local stand-in)";
  std::string html = "<h1>Sign in with " + std::string(p->label) +
                     "</h1><p class=\"note\">Local stand-in for " + p->label +
                     ": nothing leaves this machine. Type any email address and name.</p>"
                     "<p>to continue to <b>" +
                     html_escape(client_id) + "</b></p>";
  if (!message.empty())
    html += "<p class=\"error\" role=\"alert\">" + html_escape(message) + "</p>";
  html += "<form method=\"post\" action=\"/dev-identity/" + provider + "/authorize\">";
  for (const char* name_of : p->carried)
    if (auto value = field(name_of))
      html += "<input type=\"hidden\" name=\"" + std::string(name_of) + "\" value=\"" +
              html_escape(*value) + "\">";
  html +=
      "<label for=\"email\">Email</label><input id=\"email\" name=\"email\" type=\"email\" "
      "autocomplete=\"email\" required autofocus value=\"" +
      html_escape(email) +
      "\"><label for=\"name\">Name</label><input id=\"name\" name=\"name\" type=\"text\" "
      "autocomplete=\"name\" value=\"" +
      html_escape(name) +
      "\">"
      // Continue comes first so that Enter in a field continues; the row is shown reversed.
      "<div class=\"buttons\"><button type=\"submit\" name=\"action\" "
      "value=\"continue\">Continue</button><button type=\"submit\" name=\"action\" "
      "value=\"cancel\" formnovalidate>Cancel</button></div></form>";
  // The form is answered with 400 when it carries a validation message, otherwise 200.
  return html_page(req, message.empty() ? http::status::ok : http::status::bad_request, title,
                   html);
}

// A missing form member reads as an empty string, so it matches a grant only where the grant holds
// the same empty value.
Response DevIdentity::token(const Request& req, const std::string& provider) {
  auto fields = api::parse_form(req.body());
  auto field = [&](const char* name) {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  };
  if (field("grant_type") != "authorization_code")
    return grant_error(req, "unsupported_grant_type",
                       "Only grant_type=authorization_code is supported.");
  std::string code = field("code");
  if (code.empty()) return grant_error(req, "invalid_request", "The request has no code.");
  std::optional<Grant> grant;
  {
    std::lock_guard lock(mutex_);
    // A code is spent by its first exchange, whether or not that exchange succeeds.
    if (auto it = grants_.find(code); it != grants_.end()) {
      grant = std::move(it->second);
      grants_.erase(it);
    }
  }
  std::int64_t now = now_millis();
  // The grant must belong to the provider in the path, so a code from google cannot be redeemed at
  // apple; an expiry equal to now counts as expired.
  if (!grant || grant->provider != provider || grant->expires_ms <= now)
    return grant_error(req, "invalid_grant",
                       "The code is unknown, already used or expired (codes last 5 minutes).");
  if (grant->client_id != field("client_id") || grant->redirect_uri != field("redirect_uri"))
    return grant_error(req, "invalid_grant",
                       "The code was issued to another client_id or redirect_uri.");
  // Claims use seconds; email_verified is always true, and sub comes from subject_of, so the same
  // address gets the same sub on every sign-in.
  std::int64_t now_s = now / 1000;
  json claims = {{"iss", issuer(provider)},
                 {"aud", grant->client_id},
                 {"sub", subject_of(provider, grant->email)},
                 {"email", grant->email},
                 {"email_verified", true},
                 {"name", grant->name},
                 {"iat", now_s},
                 {"exp", now_s + kIdTokenLifetimeSeconds}};
  // The access_token is random and kept nowhere here; only the id_token carries the identity,
  // valid for kIdTokenLifetimeSeconds.
  return json_answer(req, http::status::ok,
                     {{"access_token", random_token(24)},
                      {"id_token", id_signer_.sign(claims)},
                      {"token_type", "Bearer"},
                      {"expires_in", kIdTokenLifetimeSeconds}});
}

}  // namespace velmora
