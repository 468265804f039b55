/*
 * Builds the world the fuzz targets share: a per-process folder, in /dev/shm when it exists, and
 * the service's parts wired into a real App. Its migrated database holds one verified account with
 * sample data, a refresh token and a signed access token, both good for about ten years. Right
 * after setup the database is copied into an in-memory SQLite snapshot. restore copies the
 * snapshot back and bumps the activity cache. send wraps App::handle and turns any escaping
 * exception into a trap. post_form traps whenever a sign-in tries to post to a provider.
 */
#include "fuzz_world.hpp"

#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "net/form_post.hpp"
#include "seed/sample_data.hpp"
#include "util/time.hpp"

namespace velmora::fuzz {

namespace fs = std::filesystem;

// The detail is capped at 4,000 bytes so that a huge body cannot flood the log. The trap aborts
// the process, so libFuzzer records the input.
void fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n%.*s\n", int(what.size()), what.data(),
               int(std::min<std::size_t>(detail.size(), 4000)), detail.data());
  __builtin_trap();
}

namespace {

void copy_database(sqlite3* to, sqlite3* from) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
  if (!backup) fail("cannot start the database copy", sqlite3_errmsg(to));
  // A step of -1 copies every page in one call. finish runs before rc is checked, so the backup
  // object is released on both paths.
  int rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) fail("cannot copy the database", sqlite3_errstr(rc));
}

}  // namespace

World::World() {
  if (sodium_init() < 0) fail("libsodium could not start");
  // Memory-backed when the system has it: every input rewrites the database.
  fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  // The process id in the name keeps parallel fuzzing processes out of each other's folders.
  dir_ = base / ("velmora-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(dir_ / "outbox");
  // The targets keep their world to the end of the process, so its folder goes at exit.
  static fs::path folder;
  folder = dir_;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(folder, ec);
  });

  signer_ = std::make_unique<TokenSigner>("fuzz signing secret of 32 bytes!");
  captcha_ = std::make_unique<LocalCaptcha>(*signer_);
  outbox_ = std::make_unique<Outbox>((dir_ / "outbox").string());
  activity_cache_ = std::make_unique<ActivityCache>();
  dev_identity_ = std::make_unique<DevIdentity>(*signer_, std::vector<std::string>{});
  dev_identity_->set_origin("http://127.0.0.1:8787");
  pool_ = std::make_unique<db::Pool>((dir_ / "velmora.db").string(), 1);

  api::Settings settings;
  settings.password_cost = PasswordCost::minimum;
  settings.site_url = "http://127.0.0.1:8787";
  services_ = std::make_unique<api::Services>(
      api::Services{settings, *pool_, *signer_, *captcha_, captcha_.get(), *outbox_,
                    *activity_cache_, nullptr, dev_identity_.get(), nullptr});
  app_ =
      std::make_unique<App>(*services_, std::set<std::string>{"velmora://localhost"}, std::nullopt);
  app_->set_dev_identity(dev_identity_.get());

  const std::int64_t now = now_millis();
  {
    auto lease = pool_->acquire();
    db::migrate(*lease);
    db::Transaction tx(*lease, db::Transaction::Mode::write);
    Store store(*lease);
    user_id_ = store.create_user(kEmail, hash_password(kPassword, PasswordCost::minimum), "UTC",
                                 std::string("linux"), now);
    store.set_email_verified(user_id_, now);
    create_sample_data(store, *store.user(user_id_), now);
    const std::string family = "fuzz-session";
    // Only the SHA-256 hex of kRefreshToken is stored. 3650 days are converted to milliseconds
    // here.
    store.add_refresh_token(user_id_, sha256_hex(kRefreshToken), family,
                            now + std::int64_t(3650) * 24 * 3600 * 1000, now);
    tx.commit();
    // iat and exp are in seconds, whereas now is in milliseconds.
    access_ = signer_->sign({{"type", "access"},
                             {"user_id", user_id_},
                             {"sid", family},
                             {"iat", now / 1000},
                             {"exp", now / 1000 + std::int64_t(3650) * 24 * 3600},
                             {"jti", "fuzz"}});
    if (sqlite3_open(":memory:", &snapshot_) != SQLITE_OK) fail("cannot open the snapshot");
    copy_database(snapshot_, lease->handle());
  }
}

World::~World() {
  // The App goes first because it was built over services_ and the pool. The folder is removed
  // only after the snapshot and the pool are closed.
  app_.reset();
  sqlite3_close(snapshot_);
  pool_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

http::response<http::string_body> World::send(const api::Request& req) {
  // Mails (a reset asked for the account's address) pile up; a few at a time are enough.
  if (++sends_ % 1024 == 0) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_ / "outbox", ec))
      fs::remove(entry.path(), ec);
  }
  try {
    return app_->handle(req, "127.0.0.1");
  } catch (const std::exception& e) {
    fail("an exception escaped the request", e.what());
  } catch (...) {
    fail("an exception escaped the request");
  }
}

void World::restore() {
  auto lease = pool_->acquire();
  copy_database(lease->handle(), snapshot_);
  // Without the bump, activity lists cached before the restore would outlive it.
  activity_cache_->bump(user_id_);
}

}  // namespace velmora::fuzz

namespace velmora {

// No provider has a token endpoint here, so the sign-ins that would post to one refuse first.
FormPostResult post_form(const std::string& url, const FormFields&, std::chrono::milliseconds) {
  fuzz::fail("a request tried to reach a provider", url);
}

}  // namespace velmora
