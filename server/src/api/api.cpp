/*
 * Routes each request under "/api/" to its handler and wraps it in authentication, a database
 * transaction and error mapping. Api::handle matches the path to a route and leases a connection.
 * It checks the bearer access token and that its session is still active, then begins the route's
 * transaction and runs the handler. Only after a commit does it close the sockets of ended
 * sessions, bump the user's activity-cache version and publish queued live messages. Refusals
 * thrown as ApiError become JSON error bodies; database and other exceptions roll back and are
 * logged. The rest are shared helpers: body parsing, typed field reads, form decoding, rate
 * limiting and issuing sessions.
 */
#include "api/api.hpp"

#include <charconv>
#include <iostream>

#include "domain/codec.hpp"
#include "util/time.hpp"

namespace velmora::api {

ApiError error(http::status status, const std::string& detail) {
  return ApiError{status, json{{"detail", detail}}};
}

ApiError field_errors(const FieldErrors& errors) {
  // Per-field messages go out as a 400 with the field names as keys.
  return ApiError{http::status::bad_request, to_json(errors)};
}

ApiError not_found() {
  return error(http::status::not_found, "Not found.");
}

const json& Context::body() {
  // Parsed once and kept in body_, so repeated calls from one handler cost nothing.
  if (body_) return *body_;
  const std::string& text = req.body();
  // An empty or whitespace-only body counts as an empty object, so a request with no body reads
  // every field as absent.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    body_ = json::object();
    return *body_;
  }
  json parsed;
  try {
    parsed = json::parse(text);
  } catch (const json::parse_error& e) {
    throw error(http::status::bad_request, "The request body is not valid JSON (error at byte " +
                                               std::to_string(e.byte) + ").");
  } catch (const json::out_of_range&) {
    // The parser's other refusal: a number beyond what a double holds, such as 1e400.
    throw error(http::status::bad_request,
                "The request body holds a number too large to read; send a smaller one.");
  }
  // Arrays and scalars are refused, so the field helpers can always call find and contains on an
  // object.
  if (!parsed.is_object())
    throw error(http::status::bad_request, "The request body must be a JSON object.");
  body_ = std::move(parsed);
  return *body_;
}

Id Context::param_id(std::size_t index) const {
  const std::string& text = params.at(index);
  Id value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a positive number. "12abc", "0", "-3" and values too large for Id all
  // give 404, so a malformed id looks like a missing resource.
  if (ec != std::errc() || ptr != text.data() + text.size() || value <= 0) throw not_found();
  return value;
}

void Context::begin(TxMode mode) {
  // Does nothing if a transaction is already open. For manual routes the handler begins its own
  // later, so the call from handle is a no-op for them.
  if (tx_ || mode == TxMode::manual) return;
  tx_ = std::make_unique<db::Transaction>(
      conn_, mode == TxMode::write ? db::Transaction::Mode::write : db::Transaction::Mode::read);
}

void Context::commit() {
  if (tx_) tx_->commit();
  // Reset even when nothing was open, so a later rollback on the error path finds nothing left to
  // undo.
  tx_.reset();
}

bool has(const json& body, const char* key) {
  return body.contains(key);
}

bool is_null(const json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_null();
}

std::optional<std::string> read_text(const json& body, const char* key, FieldErrors& errors) {
  auto it = body.find(key);
  // Absent and null both read as no value without an error. Callers use has or is_null when they
  // need to tell the two apart.
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    errors[key].push_back("Must be text.");
    return std::nullopt;
  }
  return it->get<std::string>();
}

std::optional<bool> read_bool(const json& body, const char* key, FieldErrors& errors) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) {
    errors[key].push_back("Must be true or false.");
    return std::nullopt;
  }
  return it->get<bool>();
}

std::optional<std::int64_t> read_int(const json& body, const char* key, FieldErrors& errors) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  auto value = whole_number(*it);
  // On a non-whole value, whole_number's empty result is returned together with the recorded
  // error.
  if (!value) errors[key].push_back("Must be a whole number.");
  return value;
}

http::response<http::string_body> json_response(http::status status, const json& body,
                                                unsigned version, bool keep_alive) {
  http::response<http::string_body> res{status, version};
  res.set(http::field::content_type, "application/json");
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(keep_alive);
  if (status != http::status::no_content) {
    // Strings that are not valid UTF-8 get replacement characters instead of making dump throw. A
    // 204 is sent without a body.
    res.body() = body.dump(-1, ' ', false, json::error_handler_t::replace);
  }
  res.prepare_payload();
  return res;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string form_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::map<std::string, std::string> parse_form(std::string_view query) {
  std::map<std::string, std::string> out;
  std::size_t start = 0;
  while (start < query.size()) {
    auto amp = query.find('&', start);
    auto pair =
        query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    auto eq = pair.find('=');
    std::string key = form_decode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? "" : form_decode(pair.substr(eq + 1));
    // Pairs with an empty key are dropped, and emplace keeps the first of repeated names.
    // "a=1&a=2&=3&b" yields a=1 and b="".
    if (!key.empty()) out.emplace(std::move(key), std::move(value));
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return out;
}

namespace {

std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Using <= means a trailing slash yields a last empty part. "activities/" gives "activities" and
  // "", so it matches only patterns that also end in a slash.
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(path.substr(start));
      break;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool match(const std::string& pattern, const std::vector<std::string_view>& parts,
           std::vector<std::string>& params) {
  auto pattern_parts = split_path(pattern);
  // Part counts must match exactly. params ends up holding only what the last successful call
  // captured, which is the chosen route's.
  if (pattern_parts.size() != parts.size()) return false;
  params.clear();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (pattern_parts[i] == "{id}") {
      if (parts[i].empty()) return false;
      params.emplace_back(parts[i]);
    } else if (pattern_parts[i] != parts[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> bearer_token(const http::fields& headers) {
  auto it = headers.find(http::field::authorization);
  if (it == headers.end()) return std::nullopt;
  std::string_view value = it->value();
  constexpr std::string_view prefix = "Bearer ";
  // A header of another form gives an empty string, not null. Handle then skips the "not provided"
  // reply and passes the token on to verification.
  if (value.size() <= prefix.size() || value.substr(0, prefix.size()) != prefix) return "";
  return std::string(value.substr(prefix.size()));
}

Api::Api(Services& services) : services_(services) {
  add_account_routes(routes_);
  add_social_routes(routes_);
  add_area_routes(routes_);
  add_activity_routes(routes_);
  add_tile_routes(routes_);
  add_tracking_routes(routes_);
  add_statistics_routes(routes_);
}

// A path with no route reports io, so handle answers it with its 404 or 405 on the I/O thread.
Runs Api::runs_on(http::verb method, std::string_view path) const {
  auto parts = split_path(path);
  std::vector<std::string> params;
  for (const auto& r : routes_)
    if (r.method == method && match(r.pattern, parts, params)) return r.runs;
  return Runs::io;
}

namespace {

constexpr const char* kSessionEnded = "The session has ended.";

ApiError token_not_valid() {
  return ApiError{
      http::status::unauthorized,
      {{"detail", "Your session has expired. Please sign in again."}, {"code", "token_not_valid"}}};
}

// Closes the live sockets of the sessions a committed request ended.
void close_ended_sessions(Context& ctx) {
  auto* live = ctx.services.live;
  if (!live) return;
  for (const auto& e : ctx.endings) {
    // Either one session is ended, or all of the user's except keep_session, when one is given.
    if (e.session) {
      live->end_session(e.user_id, *e.session, kSessionEnded);
    } else {
      live->end_sessions_of(e.user_id, e.keep_session, kSessionEnded);
    }
  }
}

}  // namespace

http::response<http::string_body> Api::handle(const Request& req, std::string_view path,
                                              std::string_view query, const std::string& client) {
  auto parts = split_path(path);
  std::vector<std::string> params;
  const Route* route = nullptr;
  bool path_known = false;
  for (const auto& r : routes_) {
    if (!match(r.pattern, parts, params)) continue;
    // Any route with this path is remembered, so a wrong method gets 405 rather than 404.
    path_known = true;
    if (r.method == req.method()) {
      route = &r;
      break;
    }
  }
  auto respond = [&](http::status status, const json& body) {
    return json_response(status, body, req.version(), req.keep_alive());
  };
  if (!route) {
    if (path_known)
      return respond(
          http::status::method_not_allowed,
          {{"detail", "Method \"" + std::string(req.method_string()) + "\" is not allowed here."}});
    return respond(http::status::not_found, {{"detail", "Not found."}});
  }

  // A connection is leased only once a route is found, so 404 and 405 replies never wait on the
  // pool.
  auto lease = services_.pool.acquire();
  Context ctx(req, services_, *lease);
  ctx.params = std::move(params);
  ctx.query = parse_form(query);
  ctx.now = now_millis();
  ctx.client = client;
  try {
    std::optional<json> claims;
    std::optional<Id> token_user;
    if (route->needs_user) {
      auto token = bearer_token(req);
      if (!token)
        throw ApiError{http::status::unauthorized,
                       {{"detail", "Authentication credentials were not provided."}}};
      claims = services_.signer.verify(*token, ctx.now / 1000);
      // Only an access token with an integer user_id and a string sid is accepted. Anything else,
      // including a token of another type, is answered with token_not_valid.
      if (claims && claims->value("type", "") == "access" && claims->contains("user_id") &&
          (*claims)["user_id"].is_number_integer() && claims->contains("sid") &&
          (*claims)["sid"].is_string())
        token_user = (*claims)["user_id"].get<Id>();
      if (!token_user) throw token_not_valid();
      ctx.session = (*claims)["sid"].get<std::string>();
      ctx.cache_version = services_.activity_cache.version(*token_user);
    }
    ctx.tx_mode = route->tx;
    // For manual routes begin does nothing here, so the user check below runs outside a
    // transaction.
    ctx.begin(route->tx);
    if (token_user) {
      // Manual routes read the user outside a transaction; the others within theirs. A token
      // of a session that ended (logout, a password change or reset) is refused before its
      // `exp`.
      ctx.user = ctx.store.user(*token_user);
      if (!ctx.user || !ctx.store.session_active(*token_user, *ctx.session))
        throw token_not_valid();
    }
    Response res = route->handler(ctx);
    // Committing first means sockets close, the cache version moves and messages go out only for
    // changes that were actually saved.
    ctx.commit();
    close_ended_sessions(ctx);
    // Every committed non-read route bumps the version, even one that changed no activity, so no
    // read afterwards reuses an older snapshot.
    if (route->tx != TxMode::read && ctx.user) services_.activity_cache.bump(ctx.user->id);
    if (services_.live && ctx.user)
      for (const auto& message : ctx.announcements)
        services_.live->publish(ctx.user->id,
                                message.dump(-1, ' ', false, json::error_handler_t::replace));
    if (res.body) return respond(res.status, *res.body);
    // The json() body is replaced by the raw text, and prepare_payload runs again so
    // Content-Length matches it.
    auto out = respond(res.status, json());
    out.body() = std::move(res.raw);  // may be empty: "nothing" as a 200 answer
    out.prepare_payload();
    return out;
  } catch (const ApiError& e) {
    // With keep_changes, writes made before the refusal are committed, and their ended sessions
    // are closed.
    if (e.keep_changes) {
      ctx.commit();
      close_ended_sessions(ctx);
    } else {
      ctx.rollback();
    }
    auto res = respond(e.status, e.body);
    if (e.retry_after_seconds > 0)
      res.set(http::field::retry_after, std::to_string(e.retry_after_seconds));
    return res;
  } catch (const db::Error& e) {
    ctx.rollback();
    std::cerr << "velmora-server: database error on " << req.method_string() << " /api/" << path
              << ": " << e.what() << "\n";
    // The extended result code is masked to its primary code. A busy database becomes a 503 the
    // client can retry, not a 500.
    if ((e.code() & 0xff) == SQLITE_BUSY)
      return respond(http::status::service_unavailable,
                     {{"detail", "The service is busy. Please try again."}});
    return respond(http::status::internal_server_error,
                   {{"detail", "The service could not complete the request."}});
  } catch (const std::exception& e) {
    ctx.rollback();
    std::cerr << "velmora-server: error on " << req.method_string() << " /api/" << path << ": "
              << e.what() << "\n";
    return respond(http::status::internal_server_error,
                   {{"detail", "The service could not complete the request."}});
  }
}

void limit_attempts(Context& ctx, std::initializer_list<RateLimiter::Bucket> buckets) {
  if (!ctx.services.rate_limiter) return;
  auto wait = ctx.services.rate_limiter->take(buckets, now_millis());
  if (!wait) return;
  std::int64_t seconds = wait->count();
  // Minutes are rounded up: 61 s reads "2 minutes", 60 s "1 minute" and 59 s "59 seconds".
  // Retry-After still carries the exact seconds.
  std::int64_t minutes = (seconds + 59) / 60;
  std::string when = seconds < 60
                         ? std::to_string(seconds) + (seconds == 1 ? " second" : " seconds")
                         : std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  ApiError refusal = error(http::status::too_many_requests,
                           "Too many attempts. Please wait " + when + " and try again.");
  refusal.retry_after_seconds = seconds;
  throw refusal;
}

void give_back_attempts(Context& ctx, std::initializer_list<RateLimiter::Bucket> buckets) {
  if (ctx.services.rate_limiter) ctx.services.rate_limiter->give_back(buckets, now_millis());
}

json issue_session(Context& ctx, const User& user, const std::optional<std::string>& family_in) {
  const auto& s = ctx.services.settings;
  // A given family keeps the session id across refreshes. Without one, a new session begins.
  std::string family = family_in ? *family_in : random_token(16);
  std::int64_t now_s = ctx.now / 1000;
  // The access token carries the family as sid, so ending that session in the store makes handle
  // refuse the token before it expires.
  std::string access = ctx.services.signer.sign({{"type", "access"},
                                                 {"user_id", user.id},
                                                 {"sid", family},
                                                 {"iat", now_s},
                                                 {"exp", now_s + s.access_ttl_seconds},
                                                 {"jti", random_token(9)}});
  std::string refresh = random_token(32);
  // Only the refresh token's SHA-256 is stored, so the raw token exists only in this response. Its
  // expiry is kept in milliseconds, like ctx.now.
  ctx.store.add_refresh_token(user.id, sha256_hex(refresh), family,
                              ctx.now + s.refresh_ttl_seconds * 1000, ctx.now);
  return {{"access", access}, {"refresh", refresh}};
}

}  // namespace velmora::api
