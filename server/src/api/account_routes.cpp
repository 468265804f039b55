/*
 * Serves the account endpoints: sign-up, sign-in, refresh-token rotation, sign-out, profile reads
 * and edits, email verification and password reset through mailed one-time links, password change,
 * clearing data, deleting the account and the local captcha token. Every handler works on a
 * Context that carries the store, the services and settings, the request time `now`, and the
 * `endings` and `announcements` lists it appends to for work done once the request finishes.
 * Handlers validate first and throw field errors before any write. Attempt counters are taken
 * before costly password hashing. Routes marked manual hash outside the write transaction, then
 * call ctx.begin, check again under the lock and commit before any mail is published.
 */
#include <cctype>
#include <iostream>

#include "api/api.hpp"
#include "domain/codec.hpp"
#include "domain/rules.hpp"
#include "seed/sample_data.hpp"
#include "util/time.hpp"

namespace velmora::api {

namespace {

constexpr std::size_t kMinPassword = 8;
constexpr std::size_t kMaxPassword = 1024;
constexpr std::size_t kMaxEmail = 254;
// 3 × 24 × 3600 × 1000 = 259,200,000 ms, the "3 days" the verification mail promises; the two must
// change together.
constexpr std::int64_t kVerifyLifetimeMs = 3LL * 24 * 3600 * 1000;
// 3,600,000 ms, the "1 hour" the reset mail promises.
constexpr std::int64_t kResetLifetimeMs = 3600LL * 1000;

std::string trimmed(const std::string& s) {
  auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Attempt counters: per address (any letter case, as addresses compare), per account and per
// client.
RateLimiter::Bucket per_address(const char* what, const std::string& email, const RateRule& rule) {
  std::string key = std::string(what) + ":address:" + trimmed(email).substr(0, kMaxEmail);
  for (auto& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  return {std::move(key), rule};
}

// Example: ("password", 42) gives "password:account:42".
RateLimiter::Bucket per_account(const char* what, Id user_id, const RateRule& rule) {
  return {std::string(what) + ":account:" + std::to_string(user_id), rule};
}

// The client identifier from the context is used as it stands, without case folding.
RateLimiter::Bucket per_client(const char* what, const Context& ctx, const RateRule& rule) {
  return {std::string(what) + ":client:" + ctx.client, rule};
}

const RateLimits& limits(const Context& ctx) {
  return ctx.services.settings.rate_limits;
}

// The address of a request body, checked by the sign-in forms' rule.
std::optional<std::string> read_email(const json& body, FieldErrors& errors) {
  // When read_text has already recorded an error for "email" (such as a value of the wrong type),
  // that error stands alone and no further message is added. Otherwise the value is trimmed and
  // checked for presence, length and form, and the trimmed value is returned.
  auto email = read_text(body, "email", errors);
  if (errors.count("email")) return std::nullopt;
  std::string value = email ? trimmed(*email) : "";
  if (value.empty()) {
    errors["email"].push_back("Email is required");
  } else if (value.size() > kMaxEmail || !is_valid_email(value)) {
    errors["email"].push_back("Please enter a valid email");
  } else {
    return value;
  }
  return std::nullopt;
}

// A new password with its confirmation, under the field names the caller uses.
std::optional<std::string> read_new_password(const json& body, const char* field,
                                             const char* confirm_field, FieldErrors& errors) {
  // Both fields are read before either is judged, so one answer can report problems in both.
  auto password = read_text(body, field, errors);
  auto confirm = read_text(body, confirm_field, errors);
  // An error already recorded by read_text for either field wins over the length and match checks.
  if (errors.count(field) || errors.count(confirm_field)) return std::nullopt;
  bool ok = true;
  if (!password || password->empty()) {
    errors[field].push_back("Password is required");
    ok = false;
  } else if (password->size() < kMinPassword) {
    errors[field].push_back("Password must be at least 8 characters");
    ok = false;
  } else if (password->size() > kMaxPassword) {
    errors[field].push_back("Password must be at most 1024 characters.");
    ok = false;
  }
  if (!confirm || confirm->empty()) {
    errors[confirm_field].push_back("Please confirm your password");
    ok = false;
  } else if (password && *confirm != *password) {
    errors[confirm_field].push_back("Passwords do not match");
    ok = false;
  }
  if (!ok) return std::nullopt;
  return password;
}

void require_confirmation(Context& ctx) {
  FieldErrors errors;
  auto word = read_text(ctx.body(), "confirmation", errors);
  // Only the exact lower-case word passes, with no trimming; any earlier error on the field is
  // replaced by this single message.
  if (!word || *word != "delete") {
    errors["confirmation"] = {"Type \"delete\" to confirm."};
    throw field_errors(errors);
  }
}

json user_body(const User& user) {
  return {{"user", to_json(user)}};
}

// Mail is written aside before the request's transaction commits and published after it: a mail
// that cannot be written fails the request with nothing changed, and no mail names an account
// that a failed request never created.
PendingMail prepare_mail(Context& ctx, const MailMessage& message, const std::string& refusal) {
  try {
    // A failure is logged and answered as a 500 carrying the caller's `refusal` text. Because it
    // is thrown before ctx.commit, nothing the request wrote is kept.
    return ctx.services.outbox.prepare(message);
  } catch (const std::exception& e) {
    std::cerr << "velmora-server: could not write mail: " << e.what() << "\n";
    throw error(http::status::internal_server_error, refusal);
  }
}

std::string issue_one_time_token(Context& ctx, Id user_id, const std::string& purpose,
                                 std::int64_t lifetime_ms) {
  // Earlier tokens of the same purpose are spent first, so only the link in the newest mail works.
  ctx.store.spend_one_time_tokens(user_id, purpose, ctx.now);
  std::string token = random_token(32);
  // Only the SHA-256 hex of the token is stored; the raw token exists only in the returned string
  // and in the mail built from it.
  ctx.store.add_one_time_token(user_id, purpose, sha256_hex(token), ctx.now + lifetime_ms);
  return token;
}

MailMessage verification_mail(Context& ctx, const std::string& email, const std::string& token) {
  // The link is the configured site URL with "/verify-email/" and the raw token appended.
  std::string link = ctx.services.settings.site_url + "/verify-email/" + token;
  return {email, "Verify your email address for Velmora",
          "Welcome to Velmora!\r\n\r\nPlease confirm your email address by opening this link:\r\n" +
              link + "\r\n\r\nThe link is valid for 3 days.\r\n",
          link, "verify-email"};
}

MailMessage reset_mail(Context& ctx, const std::string& email, const std::string& token) {
  std::string link = ctx.services.settings.site_url + "/reset-password/" + token;
  return {email, "Reset your Velmora password",
          "Someone asked to reset the password of your Velmora account.\r\n\r\n"
          "Open this link to choose a new password:\r\n" +
              link +
              "\r\n\r\nThe link is valid for 1 hour. If you did not ask for this, ignore this "
              "mail.\r\n",
          link, "reset-password"};
}

// A 401 with code "token_not_valid". refresh passes true only after revoking a reused token's
// family; every other refusal leaves keep_changes false.
ApiError refresh_refused(bool keep_changes = false) {
  return ApiError{
      http::status::unauthorized,
      {{"detail", "Your session has expired. Please sign in again."}, {"code", "token_not_valid"}},
      keep_changes};
}

Response signup(Context& ctx) {
  const json& body = ctx.body();
  FieldErrors errors;
  auto email = read_email(body, errors);
  auto password = read_new_password(body, "password", "password_confirm", errors);
  auto timezone = read_text(body, "timezone", errors);
  auto source = read_text(body, "registration_source", errors);
  auto captcha_token = read_text(body, "turnstile_token", errors);
  // The captcha is checked only when the field had no type error; a missing token is checked as
  // "".
  if (!errors.count("turnstile_token")) {
    if (auto problem = ctx.services.captcha.check(captcha_token.value_or("")))
      errors["turnstile_token"].push_back(*problem);
  }
  // A badly typed time zone or source is ignored rather than refused: the zone falls back to UTC
  // and the source is dropped.
  errors.erase("timezone");
  errors.erase("registration_source");
  if (!errors.empty()) throw field_errors(errors);
  // Cheap check before the rate limit and the hash, so a taken address is reported without
  // spending a sign-up or hashing time.
  if (ctx.store.user_by_email(*email))
    throw field_errors({{"email", {"An account with this email already exists."}}});

  // Counted only after the form is valid, so a rejected form spends none of the client's sign-ups.
  limit_attempts(ctx, {per_client("signup", ctx, limits(ctx).sign_ups_per_client)});
  // Hashed before ctx.begin so the write transaction is not held during the slow hash.
  std::string hash = hash_password(*password, ctx.services.settings.password_cost);
  ctx.begin(TxMode::write);
  // Checked again under the write transaction: another sign-up for the same address may have
  // committed while this one was hashing.
  if (ctx.store.user_by_email(*email))
    throw field_errors({{"email", {"An account with this email already exists."}}});
  // The device's zone is taken when the system knows it; otherwise the account starts in UTC
  // and the profile screen offers the choice.
  std::string zone = timezone && is_known_time_zone(*timezone) ? *timezone : "UTC";
  // The stored source is cut to 32 bytes.
  if (source && source->size() > 32) source->resize(32);
  Id id = ctx.store.create_user(*email, hash, zone, source, ctx.now);
  User user = *ctx.store.user(id);
  if (ctx.services.settings.sample_data) create_sample_data(ctx.store, user, ctx.now);
  std::string verify_token = issue_one_time_token(ctx, id, "verify_email", kVerifyLifetimeMs);
  json tokens = issue_session(ctx, user, std::nullopt);
  auto mail = prepare_mail(ctx, verification_mail(ctx, user.email, verify_token),
                           "Your account could not be created because its verification email "
                           "could not be written. Please try again later.");
  ctx.commit();
  // The captcha token is consumed only after the commit succeeds, so a sign-up that fails before
  // then does not use it up.
  ctx.services.captcha.consume(*captcha_token);
  mail.publish();
  return Response::created(
      {{"tokens", std::move(tokens)}, {"user", to_json(user)}, {"social_account", nullptr}});
}

Response login(Context& ctx) {
  const json& body = ctx.body();
  FieldErrors errors;
  auto email = read_text(body, "email", errors);
  auto password = read_text(body, "password", errors);
  // Only presence is checked here; the form of the address is not, so any text reaches the lookup.
  if (!errors.count("email") && (!email || trimmed(*email).empty()))
    errors["email"].push_back("Email is required");
  if (!errors.count("password") && (!password || password->empty()))
    errors["password"].push_back("Password is required");
  if (!errors.empty()) throw field_errors(errors);

  // Taken before the check, so that guesses sent at once cannot all slip past the count.
  const std::initializer_list<RateLimiter::Bucket> attempts = {
      per_address("login", *email, limits(ctx).failed_sign_ins_per_address),
      per_client("login", ctx, limits(ctx).failed_sign_ins_per_client)};
  // Both counters are released again by give_back_attempts on success, so in effect only failed
  // sign-ins are counted.
  limit_attempts(ctx, attempts);
  auto found = ctx.store.user_by_email(trimmed(*email));
  bool ok = false;
  // `second` holds the password hash. An account without one takes the dummy path below, so it can
  // never sign in with a password.
  if (found && found->second) {
    ok = verify_password(*found->second, *password);
  } else {
    // Spend the same time as a real check so that response times do not reveal accounts.
    static const std::string interactive =
        hash_password("not a password", PasswordCost::interactive);
    static const std::string minimum = hash_password("not a password", PasswordCost::minimum);
    bool cheap = ctx.services.settings.password_cost == PasswordCost::minimum;
    verify_password(cheap ? minimum : interactive, *password);
  }
  if (!ok) throw error(http::status::unauthorized, "Invalid email or password.");
  give_back_attempts(ctx, attempts);
  ctx.begin(TxMode::write);
  // The write transaction starts only after the password is accepted.
  json tokens = issue_session(ctx, found->first, std::nullopt);
  ctx.commit();
  return Response::ok({{"tokens", std::move(tokens)},
                       {"user", to_json(found->first)},
                       {"social_account", nullptr}});
}

Response refresh(Context& ctx) {
  FieldErrors errors;
  auto token = read_text(ctx.body(), "refresh", errors);
  if (!errors.empty()) throw field_errors(errors);
  if (!token || token->empty()) throw field_errors({{"refresh", {"This field is required."}}});
  // Tokens are looked up by their SHA-256 hex, as they are stored.
  auto row = ctx.store.refresh_token(sha256_hex(*token));
  if (!row) throw refresh_refused();
  // Reuse is checked before expiry, so a spent token that has also expired still ends its family.
  if (row->used || row->revoked) {
    // A spent token coming back means it was copied: end that whole session.
    ctx.store.revoke_family(row->family);
    // The ending names the user and the family, so only that session's connections are affected.
    ctx.endings.push_back({row->user_id, row->family, std::nullopt});
    throw refresh_refused(true);
  }
  // An expired token is refused without revoking anything else.
  if (row->expires_at <= ctx.now) throw refresh_refused();
  auto user = ctx.store.user(row->user_id);
  if (!user) throw refresh_refused();
  // The old token is marked used, and issue_session continues the same family, so a later replay
  // of the old token triggers the branch above.
  ctx.store.mark_refresh_used(row->id, ctx.now);
  return Response::ok(issue_session(ctx, *user, row->family));
}

Response logout(Context& ctx) {
  auto end = [&](const std::string& session) {
    ctx.store.revoke_family(session);
    ctx.endings.push_back({ctx.me().id, session, std::nullopt});
  };
  // The route requires sign-in, so ctx.session is set when this runs.
  end(*ctx.session);
  FieldErrors ignored;
  // Errors in the optional "refresh" field are ignored; a bad value only means no second session
  // is ended.
  if (auto token = read_text(ctx.body(), "refresh", ignored)) {
    auto row = ctx.store.refresh_token(sha256_hex(*token));
    // A second family is ended only if it belongs to the same user and is not the current one, so
    // one caller cannot end another user's session and the current session is not ended twice.
    if (row && row->user_id == ctx.me().id && row->family != *ctx.session) end(row->family);
  }
  return Response::no_content();
}

Response get_profile(Context& ctx) {
  return Response::ok(user_body(ctx.me()));
}

Response patch_profile(Context& ctx) {
  const json& body = ctx.body();
  FieldErrors errors;
  // Changes go to a copy that is saved only if every field passed, so one bad field leaves the
  // whole profile unchanged.
  User user = ctx.me();
  if (auto zone = read_text(body, "timezone", errors)) {
    // The length is checked before the zone lookup and before the name would be echoed in an
    // error.
    if (zone->size() > kMaxTimeZoneName) {
      // Not echoed: the name may be of any length.
      errors["timezone"].push_back("A time zone name has at most " +
                                   std::to_string(kMaxTimeZoneName) + " characters.");
    } else if (is_known_time_zone(*zone)) {
      user.timezone = *zone;
    } else {
      errors["timezone"].push_back("Unknown time zone \"" + *zone + "\".");
    }
  } else if (is_null(body, "timezone")) {
    errors["timezone"].push_back("Choose a time zone.");
  }
  if (auto v = read_bool(body, "use_areas", errors)) {
    user.use_areas = *v;
  } else if (is_null(body, "use_areas")) {
    user.use_areas.reset();
  }
  // Each pair points into `user`, so writing through `field` edits the copy that is saved.
  for (auto [key, field] :
       {std::pair{"onboarding_completed", &user.onboarding_completed},
        std::pair{"activity_form_tour_completed", &user.activity_form_tour_completed}}) {
    if (auto v = read_bool(body, key, errors)) {
      *field = *v;
    } else if (is_null(body, key)) {
      errors[key].push_back("Must be true or false.");
    }
  }
  if (!errors.empty()) throw field_errors(errors);
  ctx.store.update_user(user, ctx.now);
  // The answer is read back from the store rather than taken from the copy.
  return Response::ok(user_body(*ctx.store.user(user.id)));
}

Response verify_email(Context& ctx) {
  FieldErrors errors;
  auto token = read_text(ctx.body(), "token", errors);
  if (!errors.empty()) throw field_errors(errors);
  std::optional<OneTimeTokenRow> row;
  if (token && !token->empty()) row = ctx.store.one_time_token("verify_email", sha256_hex(*token));
  auto user = row ? ctx.store.user(row->user_id) : std::nullopt;
  // The request is refused when: no token matches, its user is gone, an unused token has expired,
  // or a used token belongs to an unverified account (for example one spent by a newer link). A
  // used token of a verified account passes, and its expiry is no longer checked.
  if (!row || !user || (!row->used && row->expires_at <= ctx.now) ||
      (row->used && !user->is_email_verified))
    throw error(http::status::bad_request,
                "This verification link is invalid or has expired. Request a new one from your "
                "profile.");
  // Opening the link a second time after verification is answered as success, without writing
  // anything.
  if (row->used)
    return Response::ok(
        {{"message", "Your email address is already verified."}, {"user", to_json(*user)}});
  // All verification tokens of the account are spent, not only this one.
  ctx.store.spend_one_time_tokens(user->id, "verify_email", ctx.now);
  ctx.store.set_email_verified(user->id, ctx.now);
  return Response::ok({{"message", "Your email has been successfully verified!"},
                       {"user", to_json(*ctx.store.user(user->id))}});
}

Response resend_verification(Context& ctx) {
  FieldErrors errors;
  auto email = read_email(ctx.body(), errors);
  if (!errors.empty()) throw field_errors(errors);
  // Every request counts, whether or not the address has an account, so that the answers
  // reveal nothing.
  limit_attempts(ctx, {per_address("mail", *email, limits(ctx).mails_per_address),
                       per_client("mail", ctx, limits(ctx).mails_per_client)});
  auto found = ctx.store.user_by_email(*email);
  std::optional<PendingMail> mail;
  // Verified accounts and unknown addresses get no mail, yet the answer below is the same for
  // every case.
  if (found && !found->first.is_email_verified) {
    mail.emplace(prepare_mail(
        ctx,
        verification_mail(
            ctx, found->first.email,
            issue_one_time_token(ctx, found->first.id, "verify_email", kVerifyLifetimeMs)),
        "The verification email could not be written. Please try again later."));
  }
  // Explicit commit so the new token is stored before the mail that carries it is published.
  ctx.commit();
  if (mail) mail->publish();
  return Response::ok(
      {{"message",
        "If this address belongs to an unverified account, a new verification email "
        "is on its way."}});
}

Response forgot_password(Context& ctx) {
  FieldErrors errors;
  auto email = read_email(ctx.body(), errors);
  if (!errors.empty()) throw field_errors(errors);
  limit_attempts(ctx, {per_address("mail", *email, limits(ctx).mails_per_address),
                       per_client("mail", ctx, limits(ctx).mails_per_client)});
  auto found = ctx.store.user_by_email(*email);
  std::optional<PendingMail> mail;
  // Any matching account gets a reset link, whether or not its address is verified.
  if (found) {
    mail.emplace(prepare_mail(
        ctx,
        reset_mail(ctx, found->first.email,
                   issue_one_time_token(ctx, found->first.id, "reset_password", kResetLifetimeMs)),
        "The password reset email could not be written. Please try again later."));
  }
  ctx.commit();
  if (mail) mail->publish();
  return Response::ok(
      {{"message", "If an account exists for this email, a password reset link is on its way."}});
}

Response reset_password(Context& ctx) {
  const json& body = ctx.body();
  FieldErrors errors;
  auto token = read_text(body, "token", errors);
  auto password = read_new_password(body, "new_password", "new_password_confirm", errors);
  if (!errors.empty()) throw field_errors(errors);
  // The link's token cannot be guessed; the count keeps a flood of hashing in check.
  limit_attempts(ctx, {per_client("reset", ctx, limits(ctx).password_resets_per_client)});
  const ApiError invalid =
      error(http::status::bad_request,
            "This password reset link is invalid or has expired. Please request a new one.");
  // Checks presence, existence, unused state and expiry; it runs once before hashing and once
  // inside the write transaction.
  auto find = [&]() -> std::optional<OneTimeTokenRow> {
    if (!token || token->empty()) return std::nullopt;
    auto row = ctx.store.one_time_token("reset_password", sha256_hex(*token));
    if (!row || row->used || row->expires_at <= ctx.now) return std::nullopt;
    return row;
  };
  // Refusing here avoids hashing a password for a link that is already dead.
  if (!find()) throw invalid;
  std::string hash = hash_password(*password, ctx.services.settings.password_cost);
  ctx.begin(TxMode::write);
  auto row = find();  // again, under the write lock: the link works once
  if (!row) throw invalid;
  ctx.store.set_password(row->user_id, hash, ctx.now);
  ctx.store.spend_one_time_tokens(row->user_id, "reset_password", ctx.now);
  // Whoever knew the old password may hold a session; a reset ends them all.
  ctx.store.revoke_all_refresh_tokens(row->user_id);
  // No session is named, so every session of the user ends.
  ctx.endings.push_back({row->user_id, std::nullopt, std::nullopt});
  return Response::ok({{"message", "Your password has been reset. You can now sign in."}});
}

Response change_password(Context& ctx) {
  const json& body = ctx.body();
  FieldErrors errors;
  // Counted before any check and never given back, so every attempt, including one with a wrong
  // current password, uses up the allowance.
  limit_attempts(ctx,
                 {per_account("password", ctx.me().id, limits(ctx).password_changes_per_account),
                  per_client("password", ctx, limits(ctx).password_changes_per_client)});
  auto current_hash = ctx.store.password_hash(ctx.me().id);
  auto current = read_text(body, "current_password", errors);
  auto password = read_new_password(body, "new_password", "new_password_confirm", errors);
  // The current password is demanded only when the account has a hash; an account without one sets
  // a password without giving one.
  if (current_hash && !errors.count("current_password")) {
    if (!current || current->empty()) {
      errors["current_password"].push_back("Current password is required");
    } else if (!verify_password(*current_hash, *current)) {
      errors["current_password"].push_back("Current password is incorrect.");
    }
  }
  // With no hash on the account, even a type error on "current_password" is dropped.
  if (!current_hash) errors.erase("current_password");
  if (!errors.empty()) throw field_errors(errors);
  std::string hash = hash_password(*password, ctx.services.settings.password_cost);
  ctx.begin(TxMode::write);
  ctx.store.set_password(ctx.me().id, hash, ctx.now);
  // Whoever used the old password elsewhere is signed out; this session stays.
  ctx.store.revoke_other_sessions(ctx.me().id, *ctx.session);
  // The ending names the current session as the one to spare, matching revoke_other_sessions.
  ctx.endings.push_back({ctx.me().id, std::nullopt, ctx.session});
  return Response::ok({{"message", current_hash ? "Password changed successfully."
                                                : "Password set successfully."}});
}

Response complete_onboarding(Context& ctx) {
  FieldErrors errors;
  User user = ctx.me();
  // "use_areas" is optional here; onboarding is marked complete whether or not it was given.
  if (auto v = read_bool(ctx.body(), "use_areas", errors)) user.use_areas = *v;
  if (!errors.empty()) throw field_errors(errors);
  user.onboarding_completed = true;
  ctx.store.update_user(user, ctx.now);
  return Response::ok(user_body(*ctx.store.user(user.id)));
}

Response clear_all_data(Context& ctx) {
  require_confirmation(ctx);
  ctx.store.clear_user_data(ctx.me().id);
  // Open screens drop a timer that no longer exists.
  ctx.announcements.push_back(current_state(ctx));
  return Response::no_content();
}

Response delete_account(Context& ctx) {
  require_confirmation(ctx);
  ctx.store.delete_user(ctx.me().id);
  // Every session of the deleted user ends, since no session is named.
  ctx.endings.push_back({ctx.me().id, std::nullopt, std::nullopt});
  return Response::no_content();
}

Response captcha_token(Context& ctx) {
  // Without a local captcha the route answers 404, as if it did not exist.
  if (!ctx.services.local_captcha) throw not_found();
  return Response::ok({{"token", ctx.services.local_captcha->issue()},
                       {"expires_in", LocalCaptcha::kLifetimeSeconds}});
}

}  // namespace

void add_account_routes(std::vector<Route>& r) {
  using V = http::verb;
  // Each entry gives the verb, the path, whether sign-in is required (true exactly for the
  // handlers that read ctx.me() or ctx.session), the transaction mode and the handler. The four
  // manual routes each hash a password, carry Runs::hashing and call ctx.begin themselves.
  r.push_back({V::post, "auth/signup/", false, TxMode::manual, signup, Runs::hashing});
  r.push_back({V::post, "auth/login/", false, TxMode::manual, login, Runs::hashing});
  r.push_back({V::post, "token/refresh/", false, TxMode::write, refresh});
  r.push_back({V::post, "auth/logout/", true, TxMode::write, logout});
  r.push_back({V::get, "auth/profile/", true, TxMode::read, get_profile});
  r.push_back({V::patch, "auth/profile/", true, TxMode::write, patch_profile});
  r.push_back({V::post, "auth/verify-email/", false, TxMode::write, verify_email});
  r.push_back({V::post, "auth/resend-verification/", false, TxMode::write, resend_verification});
  r.push_back({V::post, "auth/forgot-password/", false, TxMode::write, forgot_password});
  r.push_back(
      {V::post, "auth/reset-password/", false, TxMode::manual, reset_password, Runs::hashing});
  r.push_back(
      {V::post, "auth/change-password/", true, TxMode::manual, change_password, Runs::hashing});
  r.push_back({V::post, "auth/complete-onboarding/", true, TxMode::write, complete_onboarding});
  r.push_back({V::post, "auth/clear-all-data/", true, TxMode::write, clear_all_data});
  r.push_back({V::post, "auth/delete-account/", true, TxMode::write, delete_account});
  r.push_back({V::get, "captcha/token/", false, TxMode::read, captcha_token});
}

}  // namespace velmora::api
