/*
 * Builds and runs the HTTP service. Server::Impl creates the shared pieces in member order: the
 * data folder, the signing secret, the outbox, the live hub, the rate limiter, an optional
 * DevIdentity, a database pool and the services bundle, and then it migrates the schema. start
 * builds the App, checks the bind address, fits the connection limit to the open-file limit,
 * creates the worker pools and the listener, and derives allowed origins, hosts and provider
 * endpoints. Then it starts the I/O threads. stop halts the context and joins the threads and the
 * worker pools.
 */
#include "server.hpp"

#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>
#include <thread>

#include "api/api.hpp"
#include "app/app.hpp"
#include "app/outbox.hpp"
#include "auth/captcha.hpp"
#include "auth/dev_identity.hpp"
#include "db/sqlite.hpp"
#include "net/form_post.hpp"
#include "net/http_session.hpp"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Sign-ins that wait on a provider run here, so that a slow provider never holds an I/O thread.
constexpr int kProviderWorkers = 2;
// Password hashing runs here: each hash takes a core and 64 MiB for a tenth of a second, so two
// at a time leave the I/O threads room on a small machine and bound the memory.
constexpr int kHashingWorkers = 2;
// File descriptors kept for the database, the outbox and the secret besides the connections.
constexpr std::size_t kSpareDescriptors = 128;

// Raises the open-file limit to fit `connections` when the system allows; returns how many
// connections fit.
std::size_t fit_descriptor_limit(std::size_t connections) {
  rlimit limit{};
  // If the limit cannot be read, the requested count is returned unchanged.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return connections;
  rlim_t wanted = rlim_t(connections + kSpareDescriptors);
  if (limit.rlim_cur < wanted) {
    rlimit raised = limit;
    // Only the soft limit is raised, capped at the hard limit unless that is unlimited.
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return connections;
  // Worked example: for 2000 connections under a soft limit of 1024, the result is 1024 - 128 =
  // 896. A limit of 200 gives 200 / 2 = 100, because it is not above 256.
  return limit.rlim_cur > 2 * kSpareDescriptors ? std::size_t(limit.rlim_cur) - kSpareDescriptors
                                                : std::size_t(limit.rlim_cur) / 2;
}

api::SocialProvider social_provider(const char* name, const char* label, std::string client_id,
                                    std::string secret, std::string endpoint,
                                    std::vector<std::string> issuers) {
  // A stand-in's tokens name the stand-in's address, the token endpoint without "/token".
  const std::string suffix = std::string("/dev-identity/") + name + "/token";
  // An endpoint ending in /dev-identity/<name>/token also makes its prefix without the trailing
  // "/token" (6 characters) an accepted issuer.
  if (endpoint.size() > suffix.size() &&
      endpoint.compare(endpoint.size() - suffix.size(), suffix.size(), suffix) == 0)
    issuers.push_back(endpoint.substr(0, endpoint.size() - 6));
  return {name,
          label,
          std::move(client_id),
          std::move(secret),
          std::move(endpoint),
          std::move(issuers)};
}

}  // namespace

std::string prepare_data_dir(const std::string& data_dir) {
  // libsodium is initialised here, and this runs during Impl's member setup before the secret is
  // loaded and the signer built.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec)
    throw std::runtime_error("cannot create the data folder " + data_dir + ": " + ec.message());
  ::chmod(data_dir.c_str(), 0700);
  fs::create_directories(fs::path(data_dir) / "outbox", ec);
  if (ec) throw std::runtime_error("cannot create the outbox folder: " + ec.message());
  // Returns where the database file lives inside the data folder; the pool opens it later.
  return (fs::path(data_dir) / "velmora.db").string();
}

// Members are initialised in declaration order. secret must precede signer and captcha, and pool
// and dev_identity must precede services, so this order has to stay if members are moved.
struct Server::Impl {
  ServerConfig config;
  std::string db_path;
  std::string secret;
  TokenSigner signer;
  LocalCaptcha captcha;
  Outbox outbox;
  ActivityCache activity_cache;
  LiveHub live;
  RateLimiter rate_limiter;
  std::unique_ptr<DevIdentity> dev_identity;
  db::Pool pool;
  api::Services services;
  std::unique_ptr<App> app;
  net::io_context ioc;
  std::unique_ptr<net::thread_pool> provider_workers;
  std::unique_ptr<net::thread_pool> hashing_workers;
  std::shared_ptr<Listener> listener;
  std::vector<std::thread> threads;
  unsigned short port = 0;

  // The pool holds one connection per I/O thread, plus one, plus one per provider and hashing
  // worker, which is enough for every such thread to hold a lease at the same time.
  explicit Impl(ServerConfig c)
      : config(std::move(c)),
        db_path(prepare_data_dir(config.data_dir)),
        secret(load_or_create_secret((fs::path(config.data_dir) / "secret.key").string())),
        signer(secret),
        captcha(signer),
        outbox((fs::path(config.data_dir) / "outbox").string()),
        live(config.live_limits),
        rate_limiter(config.rate_limits.max_keys),
        dev_identity(config.dev_identity
                         ? std::make_unique<DevIdentity>(signer, config.extra_origins,
                                                         config.dev_identity_code_seconds)
                         : nullptr),
        pool(db_path, std::size_t(config.io_threads) + 1 + kProviderWorkers + kHashingWorkers),
        services{api::Settings{config.access_ttl_seconds,
                               config.refresh_ttl_seconds,
                               config.password_cost,
                               config.sample_data,
                               config.site_url,
                               {},
                               {},
                               std::chrono::milliseconds(config.provider_timeout_ms),
                               config.rate_limits},
                 pool,
                 signer,
                 captcha,
                 &captcha,
                 outbox,
                 activity_cache,
                 &live,
                 dev_identity.get(),
                 &rate_limiter},
        ioc(config.io_threads) {
    // Migrations run on one leased connection before construction finishes, so the schema is
    // current before start serves anything.
    auto lease = pool.acquire();
    db::migrate(*lease);
  }
};

Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() {
  stop();
}

unsigned short Server::start() {
  auto& s = *impl_;
  // A second call returns the bound port without building another listener.
  if (s.listener) return s.port;
  std::set<std::string> origins = {"velmora://localhost", "http://localhost:3002",
                                   "http://127.0.0.1:3002"};
  // Configured extra origins add to the built-in set and never replace it.
  origins.insert(s.config.extra_origins.begin(), s.config.extra_origins.end());
  s.app = std::make_unique<App>(s.services, origins, s.config.web_root);
  s.app->set_dev_identity(s.dev_identity.get());
  boost::system::error_code ec;
  auto address = net::ip::make_address(s.config.bind, ec);
  if (ec) throw std::runtime_error("--bind " + s.config.bind + " is not an IP address");
  if (s.dev_identity && !address.is_loopback())
    throw std::runtime_error(
        "--dev-identity signs anyone in under any address typed into its page, so it only runs "
        "on a loopback address (127.0.0.1 or ::1), not on " +
        s.config.bind);
  // When the open-file limit cannot be raised far enough, the listener gets the smaller count and
  // a warning is printed.
  std::size_t max_connections = fit_descriptor_limit(s.config.max_connections);
  if (max_connections < s.config.max_connections)
    std::cerr << "velmora-server: the open-file limit allows " << max_connections
              << " connections, not " << s.config.max_connections << "\n";
  // Failures while creating the pools or the listener arrive as system_error and are rethrown
  // naming the address and port.
  try {
    s.provider_workers = std::make_unique<net::thread_pool>(kProviderWorkers);
    s.hashing_workers = std::make_unique<net::thread_pool>(kHashingWorkers);
    s.listener = std::make_shared<Listener>(
        s.ioc, tcp::endpoint{address, s.config.port}, *s.app, SessionLimits{},
        Workers{s.provider_workers.get(), s.hashing_workers.get()}, max_connections);
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error("cannot listen on " + s.config.bind + ":" +
                             std::to_string(s.config.port) + ": " + e.code().message());
  }
  // With port 0 the system picks a port; reading it back from the acceptor gives the real one,
  // which origin() uses from here on.
  s.port = s.listener->local_endpoint().port();
  // The server's own pages (--web-root) call the API from its own origin.
  s.app->allow_origin(origin());
  // On a loopback bind, the localhost spelling of the same port is allowed as well.
  if (address.is_loopback()) s.app->allow_origin("http://localhost:" + std::to_string(s.port));
  // An empty site URL defaults to this server's own origin, so the host check below always has a
  // host to add.
  if (s.services.settings.site_url.empty()) s.services.settings.site_url = origin();
  // Names this service is reached by besides addresses and "localhost".
  if (auto site = Url::parse(s.services.settings.site_url)) s.app->allow_host(site->host);
  for (const auto& extra : s.config.extra_origins)
    if (auto url = Url::parse(extra)) s.app->allow_host(url->host);
  if (s.dev_identity) s.dev_identity->set_origin(origin());
  // Returns the configured token endpoint. When none is configured and DevIdentity is on, it
  // returns this server's /dev-identity/<name>/token path.
  auto own = [&](const std::string& configured, const char* name) {
    if (!configured.empty() || !s.dev_identity) return configured;
    return origin() + "/dev-identity/" + name + "/token";
  };
  auto& settings = s.services.settings;
  settings.google =
      social_provider("google", "Google", s.config.google_client_id, s.config.google_client_secret,
                      own(s.config.google_token_endpoint, "google"),
                      {"https://accounts.google.com", "accounts.google.com"});
  settings.apple =
      social_provider("apple", "Apple", s.config.apple_client_id, s.config.apple_client_secret,
                      own(s.config.apple_token_endpoint, "apple"), {"https://appleid.apple.com"});

  // Accepting is queued before the threads start; each thread's run() then drives it.
  s.listener->run();
  // All I/O threads run the same context. The lambda captures s by reference, and s lives in impl_
  // until the Server goes.
  for (int i = 0; i < s.config.io_threads; ++i) s.threads.emplace_back([&s] { s.ioc.run(); });
  return s.port;
}

void Server::stop() {
  auto& s = *impl_;
  // Empty threads means start never ran or stop already did, so the destructor's call after an
  // explicit stop does nothing.
  if (s.threads.empty()) return;
  // Stopping makes every run() return as soon as it can; handlers still pending are not run.
  s.ioc.stop();
  for (auto& t : s.threads) t.join();
  s.threads.clear();
  // join waits for each pool's threads to finish the work already posted to them.
  for (auto* pool : {s.provider_workers.get(), s.hashing_workers.get()})
    if (pool) pool->join();
}

void Server::wait_for_signal() {
  net::io_context signals_ctx;
  net::signal_set signals(signals_ctx, SIGINT, SIGTERM);
  // The handler does nothing; its completion on SIGINT or SIGTERM just lets run() return, so stop
  // follows.
  signals.async_wait([](const boost::system::error_code&, int) {});
  signals_ctx.run();
  stop();
}

std::string Server::origin() const {
  auto address = net::ip::make_address(impl_->config.bind);
  // An IPv6 literal is bracketed in a URL so its colons are not read as the port separator.
  std::string host = address.is_v6() ? "[" + impl_->config.bind + "]" : impl_->config.bind;
  return "http://" + host + ":" + std::to_string(impl_->port);
}

const std::string& Server::outbox_folder() const {
  return impl_->outbox.folder();
}
const std::string& Server::database_path() const {
  return impl_->db_path;
}

}  // namespace velmora
