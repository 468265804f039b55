// Google and Apple sign-in: an authorization code exchanged at the provider's token endpoint, or
// an identity token the client already holds. Both run on a worker thread (the exchange waits on
// another service, which may be this very service's stand-in).
#include "api/api.hpp"
#include "auth/social_identity.hpp"
#include "domain/codec.hpp"
#include "domain/rules.hpp"
#include "seed/sample_data.hpp"
#include "util/time.hpp"

namespace velmora::api {

namespace {

constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMaxSocialName = 200;

// Sign-in failures reach the caller as a 400 with one error message, not as per-field errors.
ApiError refusal(const std::string& message) {
  return ApiError{http::status::bad_request, {{"error", message}}};
}

// Strips spaces, tabs, CR and LF from both ends. An all-whitespace string gives "", and "  Ann \n"
// gives "Ann".
std::string trimmed(const std::string& s) {
  auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Returns either an identity or the message to show. A token is accepted only if the dev_identity
// service is configured and verifies it itself. For any other token, the alg in its header only
// picks the wording of the refusal.
std::variant<SocialIdentity, std::string> identity_of_client_token(Context& ctx,
                                                                   const SocialProvider& provider,
                                                                   const std::string& token) {
  std::int64_t now_s = now_millis() / 1000;
  if (auto* stand_in = ctx.services.dev_identity) {
    if (auto claims = stand_in->verify_id_token(token, now_s))
      return identity_from_claims(*claims, provider, {stand_in->issuer(provider.name)}, now_s);
  }
  std::string alg;
  // The header is the base64url JSON before the first dot. A missing dot, bad base64url or a
  // non-object header leaves alg empty, which gives the generic message.
  if (auto dot = token.find('.'); dot != std::string::npos) {
    if (auto header = base64url_decode(token.substr(0, dot))) {
      auto parsed = json::parse(*header, nullptr, false);
      if (parsed.is_object() && parsed.contains("alg") && parsed["alg"].is_string())
        alg = parsed["alg"].get<std::string>();
    }
  }
  if (alg == "RS256" || alg == "ES256")
    return provider.label +
           " sign-in failed: this service cannot check identity tokens signed by " +
           provider.label + " itself; sign in with an authorization code instead";
  return provider.label +
         " sign-in failed: the identity token is not valid (its signature does not match or it "
         "has expired)";
}

// Checks the body, then gets an identity from either a code exchange or a client token. Then, in
// one write transaction, it finds or creates the user and the social link and issues a session.
Response social_sign_in(Context& ctx, const SocialProvider& provider, const char* token_field) {
  const json& body = ctx.body();
  FieldErrors errors;
  auto code = read_text(body, "authorization_code", errors);
  auto redirect_uri = read_text(body, "redirect_uri", errors);
  auto client_token = read_text(body, token_field, errors);
  auto client_id = read_text(body, "client_id", errors);
  auto first_name = read_text(body, "first_name", errors);
  auto last_name = read_text(body, "last_name", errors);
  auto timezone = read_text(body, "timezone", errors);
  auto source = read_text(body, "registration_source", errors);
  // Errors on these four optional fields are discarded, so a malformed timezone, source or name
  // never refuses the sign-in.
  errors.erase("timezone");
  errors.erase("registration_source");
  errors.erase("first_name");
  errors.erase("last_name");
  if (!errors.empty()) throw field_errors(errors);
  const std::string failed = provider.label + " sign-in failed: ";

  std::variant<SocialIdentity, std::string> result;
  // An authorization code wins when both a code and a token are sent. client_id is optional, but
  // if it is given it must equal the provider's configured one.
  if (code && !code->empty()) {
    if (!redirect_uri || redirect_uri->empty())
      throw refusal(failed + "the request has no redirect_uri");
    if (client_id && !client_id->empty() && *client_id != provider.client_id)
      throw refusal(failed + "the app identifier " + *client_id +
                    " is not the one this service signs in with (" + provider.client_id + ")");
    result = exchange_code(provider, *code, *redirect_uri, ctx.services.settings.provider_timeout,
                           now_millis() / 1000);
  } else if (client_token && !client_token->empty()) {
    result = identity_of_client_token(ctx, provider, *client_token);
  } else {
    throw refusal(failed + "the request has neither an authorization code nor an identity token");
  }
  // result holds a string only on failure, and that string becomes the 400 message.
  if (auto* message = std::get_if<std::string>(&result)) throw refusal(*message);
  SocialIdentity identity = std::get<SocialIdentity>(std::move(result));
  // Apple tells the name only to the client, and only at the first sign-in.
  std::string given =
      trimmed(trimmed(first_name.value_or("")) + " " + trimmed(last_name.value_or("")));
  if (!given.empty()) identity.name = given;
  identity.name = trimmed(identity.name);
  if (identity.name.size() > kMaxSocialName) identity.name.resize(kMaxSocialName);
  identity.email = trimmed(identity.email);

  // The stand-in vouches for any address typed into its page, so it may sign in only to accounts
  // without a password: the ones it made, or made by a provider.
  const std::string stand_in_suffix = "/dev-identity/" + provider.name;
  // The issuer counts as the dev_identity one only when it ends in /dev-identity/<provider name>
  // and has something before that suffix.
  const bool stand_in = identity.issuer.size() > stand_in_suffix.size() &&
                        identity.issuer.compare(identity.issuer.size() - stand_in_suffix.size(),
                                                stand_in_suffix.size(), stand_in_suffix) == 0;
  auto refuse_password_account = [&](const std::string& email) {
    throw refusal(failed + "the local stand-in cannot sign in to " + email +
                  ", which has a password; sign in with your password");
  };

  // The clock is read again and the write transaction opened only after the provider call. With
  // TxMode::manual this handler begins and commits the transaction itself.
  ctx.now = now_millis();
  ctx.begin(TxMode::write);
  std::optional<User> user;
  std::string name = identity.name;
  // An existing link for this provider subject decides the user. The link's stored name fills in
  // when the identity has none, and the link is rewritten only when the name differs.
  if (auto link = ctx.store.social_link(provider.name, identity.subject)) {
    user = ctx.store.user(link->user_id);
    if (user && stand_in && ctx.store.password_hash(user->id)) refuse_password_account(user->email);
    if (name.empty()) name = link->name;
    if (name != link->name)
      ctx.store.update_social_link(provider.name, identity.subject, name, identity.email, ctx.now);
  }
  // Reached when there is no link, or the linked user is gone. The user is then matched by email
  // or created, and a new link is added.
  if (!user) {
    if (identity.email.empty())
      throw refusal(failed + provider.label + " did not share an email address for this account");
    if (identity.email.size() > kMaxEmail || !is_valid_email(identity.email))
      throw refusal(failed + "the email address \"" + identity.email + "\" given by " +
                    provider.label + " is not valid");
    if (auto existing = ctx.store.user_by_email(identity.email)) {
      // Joining an existing account on an unconfirmed address would hand it to anyone who can
      // type that address at the provider.
      if (!identity.email_verified)
        throw refusal(failed + "an account with " + identity.email + " already exists and " +
                      provider.label +
                      " has not confirmed that this address is yours; sign in with your password");
      if (stand_in && existing->second) refuse_password_account(existing->first.email);
      user = existing->first;
    } else {
      // An absent or unknown timezone falls back to UTC, and the registration source is cut to 32
      // characters.
      std::string zone = timezone && is_known_time_zone(*timezone) ? *timezone : "UTC";
      if (source && source->size() > 32) source->resize(32);
      Id id = ctx.store.create_user(identity.email, std::nullopt, zone, source, ctx.now);
      user = ctx.store.user(id);
      if (ctx.services.settings.sample_data) create_sample_data(ctx.store, *user, ctx.now);
    }
    // A verified address from the provider also marks an existing unverified account as verified.
    if (identity.email_verified && !user->is_email_verified)
      ctx.store.set_email_verified(user->id, ctx.now);
    ctx.store.add_social_link(user->id, provider.name, identity.subject, name, identity.email,
                              ctx.now);
    // Reloaded so the returned user shows the verified flag and any other changes just made.
    user = ctx.store.user(user->id);
  }
  // Issued before commit, so the session is written in the same transaction as any new user or
  // link.
  json tokens = issue_session(ctx, *user, std::nullopt);
  ctx.commit();
  return Response::ok(
      {{"tokens", std::move(tokens)},
       {"user", to_json(*user)},
       {"social_account",
        {{"provider", provider.name}, {"name", name.empty() ? user->email : name}}}});
}

Response google(Context& ctx) {
  return social_sign_in(ctx, ctx.services.settings.google, "id_token");
}

Response apple(Context& ctx) {
  return social_sign_in(ctx, ctx.services.settings.apple, "identity_token");
}

}  // namespace

void add_social_routes(std::vector<Route>& r) {
  using V = http::verb;
  // The last field sends these handlers to the provider worker named in the opening comment, and
  // TxMode::manual matches the ctx.begin and ctx.commit inside social_sign_in.
  r.push_back({V::post, "auth/google/", false, TxMode::manual, google, Runs::provider});
  r.push_back({V::post, "auth/apple/", false, TxMode::manual, apple, Runs::provider});
}

}  // namespace velmora::api
