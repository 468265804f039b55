#pragma once

#include <boost/beast/http.hpp>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/activity_cache.hpp"
#include "app/live_hub.hpp"
#include "app/outbox.hpp"
#include "app/rate_limiter.hpp"
#include "app/store.hpp"
#include "auth/captcha.hpp"
#include "auth/crypto.hpp"
#include "auth/dev_identity.hpp"
#include "db/sqlite.hpp"

namespace velmora::api {

namespace http = boost::beast::http;
using nlohmann::json;
using Request = http::request<http::string_body>;

// A Google or Apple sign-in as this service is registered with it.
struct SocialProvider {
  std::string name;   // "google", "apple"
  std::string label;  // "Google", "Apple"
  std::string client_id;
  std::string client_secret;   // empty when the provider needs none
  std::string token_endpoint;  // empty: codes cannot be exchanged
  // `iss` values accepted in ID tokens that come from the token endpoint.
  std::vector<std::string> issuers;
};

struct Settings {
  std::int64_t access_ttl_seconds = 15 * 60;
  std::int64_t refresh_ttl_seconds = 30 * 24 * 3600;
  PasswordCost password_cost = PasswordCost::interactive;
  bool sample_data = true;
  std::string site_url;  // where the links in mails point
  SocialProvider google;
  SocialProvider apple;
  std::chrono::milliseconds provider_timeout{10000};
  RateLimits rate_limits;
};

// Everything a handler may use beyond its request; shared by all io threads.
struct Services {
  Settings settings;
  db::Pool& pool;
  const TokenSigner& signer;
  CaptchaVerifier& captcha;
  LocalCaptcha* local_captcha;  // null when another verifier is plugged in
  Outbox& outbox;
  ActivityCache& activity_cache;
  LiveHub* live = nullptr;              // null: changes are announced to no one
  DevIdentity* dev_identity = nullptr;  // null without --dev-identity
  RateLimiter* rate_limiter = nullptr;  // null: nothing is limited
};

struct Response {
  http::status status = http::status::ok;
  std::optional<json> body;  // no body for 204
  std::string raw;           // JSON text written directly, used when `body` is empty

  static Response ok(json body) { return {http::status::ok, std::move(body), {}}; }
  static Response created(json body) { return {http::status::created, std::move(body), {}}; }
  static Response no_content() { return {http::status::no_content, std::nullopt, {}}; }
  static Response text(http::status status, std::string json_text) {
    return {status, std::nullopt, std::move(json_text)};
  }
};

// A refusal; its body is what the client shows. `keep_changes` commits the request's writes
// anyway (a reused refresh token revokes its whole family before it is refused).
struct ApiError {
  http::status status;
  json body;
  bool keep_changes = false;
  std::int64_t retry_after_seconds = 0;  // sent as Retry-After when set
};

ApiError error(http::status status, const std::string& detail);
ApiError field_errors(const FieldErrors& errors);
ApiError not_found();

enum class TxMode { read, write, manual };

class Context {
 public:
  Context(const Request& req, Services& services, db::Connection& conn)
      : req(req), services(services), store(conn), conn_(conn) {}

  const Request& req;
  Services& services;
  Store store;
  std::vector<std::string> params;
  std::map<std::string, std::string> query;
  std::optional<User> user;            // set for routes that need a signed-in user
  std::optional<std::string> session;  // the refresh-token family behind the access token
  std::string client;                  // the peer's address
  std::int64_t now = 0;
  // The user's activity-cache version, read before the request's transaction began.
  std::uint64_t cache_version = 0;
  TxMode tx_mode = TxMode::read;
  // Live messages for the user's sockets, sent only once the request's changes are committed.
  std::vector<json> announcements;
  // Sessions the request ends; their live sockets close once the change is committed.
  struct Ending {
    Id user_id;
    std::optional<std::string> session;       // one session; empty: all of the user's
    std::optional<std::string> keep_session;  // with all: the one that stays
  };
  std::vector<Ending> endings;

  // The body as a JSON object; malformed JSON or another type is a 400.
  const json& body();
  Id param_id(std::size_t index) const;
  const User& me() const { return *user; }

  // Starts the request's transaction (manual routes do their slow work first).
  void begin(TxMode mode);
  void commit();
  void rollback() { tx_.reset(); }

 private:
  db::Connection& conn_;
  std::optional<json> body_;
  std::unique_ptr<db::Transaction> tx_;
};

using Handler = std::function<Response(Context&)>;

// Where a handler runs. The I/O threads answer the quick requests; a handler that waits on
// another service, or that hashes a password, runs on a worker pool of its own so that tracking
// and the live channel never wait behind it.
enum class Runs { io, provider, hashing };

struct Route {
  http::verb method;
  std::string pattern;  // e.g. "areas/{id}/"
  bool needs_user;
  TxMode tx;
  Handler handler;
  Runs runs = Runs::io;
};

void add_account_routes(std::vector<Route>& routes);
void add_social_routes(std::vector<Route>& routes);
void add_area_routes(std::vector<Route>& routes);
void add_activity_routes(std::vector<Route>& routes);
void add_tile_routes(std::vector<Route>& routes);
void add_tracking_routes(std::vector<Route>& routes);
void add_statistics_routes(std::vector<Route>& routes);

// The "current_state" message of the live channel, read within the request's transaction.
json current_state(Context& ctx);
// The same for one user, read in its own transaction.
std::string current_state_message(Services& services, Id user_id, std::int64_t now);

// The REST API below "/api/": routing, authentication and the transaction around each request.
// It knows nothing of sockets.
class Api {
 public:
  explicit Api(Services& services);
  // `path` is the part after "/api/", without the query; `client` the peer's address.
  http::response<http::string_body> handle(const Request& req, std::string_view path,
                                           std::string_view query, const std::string& client = "");
  Runs runs_on(http::verb method, std::string_view path) const;

 private:
  Services& services_;
  std::vector<Route> routes_;
};

// Name/value pairs of a query string or an application/x-www-form-urlencoded body; the first of
// repeated names wins.
std::map<std::string, std::string> parse_form(std::string_view text);

// The token of an "Authorization: Bearer <token>" header: null without the header, empty when
// the header is of another form.
std::optional<std::string> bearer_token(const http::fields& headers);

http::response<http::string_body> json_response(http::status status, const json& body,
                                                unsigned version, bool keep_alive);

// Helpers for reading request fields with their types checked.
std::optional<std::string> read_text(const json& body, const char* key, FieldErrors& errors);
std::optional<bool> read_bool(const json& body, const char* key, FieldErrors& errors);
std::optional<std::int64_t> read_int(const json& body, const char* key, FieldErrors& errors);
bool has(const json& body, const char* key);
bool is_null(const json& body, const char* key);

// Takes one attempt from each bucket (all or none); when one is empty, a 429 that says how long
// to wait.
void limit_attempts(Context& ctx, std::initializer_list<RateLimiter::Bucket> buckets);
// Returns attempts that did not count (a successful sign-in).
void give_back_attempts(Context& ctx, std::initializer_list<RateLimiter::Bucket> buckets);

// Answers for both sessions: tokens and the user.
json issue_session(Context& ctx, const User& user, const std::optional<std::string>& family);

}  // namespace velmora::api
