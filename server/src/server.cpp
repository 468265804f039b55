#include "server.hpp"

#include <sodium.h>
#include <sys/stat.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>

#include "api/api.hpp"
#include "app/app.hpp"
#include "app/outbox.hpp"
#include "auth/captcha.hpp"
#include "db/sqlite.hpp"
#include "net/http_session.hpp"

namespace velmora {

namespace fs = std::filesystem;

std::string prepare_data_dir(const std::string& data_dir) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec)
    throw std::runtime_error("cannot create the data folder " + data_dir + ": " + ec.message());
  ::chmod(data_dir.c_str(), 0700);
  fs::create_directories(fs::path(data_dir) / "outbox", ec);
  if (ec) throw std::runtime_error("cannot create the outbox folder: " + ec.message());
  return (fs::path(data_dir) / "velmora.db").string();
}

struct Server::Impl {
  ServerConfig config;
  std::string db_path;
  std::string secret;
  TokenSigner signer;
  LocalCaptcha captcha;
  Outbox outbox;
  ActivityCache activity_cache;
  LiveHub live;
  db::Pool pool;
  api::Services services;
  std::unique_ptr<App> app;
  net::io_context ioc;
  std::shared_ptr<Listener> listener;
  std::vector<std::thread> threads;
  unsigned short port = 0;

  explicit Impl(ServerConfig c)
      : config(std::move(c)),
        db_path(prepare_data_dir(config.data_dir)),
        secret(load_or_create_secret((fs::path(config.data_dir) / "secret.key").string())),
        signer(secret),
        captcha(signer),
        outbox((fs::path(config.data_dir) / "outbox").string()),
        pool(db_path, std::size_t(config.io_threads) + 1),
        services{api::Settings{config.access_ttl_seconds, config.refresh_ttl_seconds,
                               config.password_cost, config.sample_data, config.site_url},
                 pool,
                 signer,
                 captcha,
                 &captcha,
                 outbox,
                 activity_cache,
                 &live},
        ioc(config.io_threads) {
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
  if (s.listener) return s.port;
  std::set<std::string> origins = {"velmora://localhost", "http://localhost:3002",
                                   "http://127.0.0.1:3002"};
  origins.insert(s.config.extra_origins.begin(), s.config.extra_origins.end());
  s.app = std::make_unique<App>(s.services, origins, s.config.web_root);
  boost::system::error_code ec;
  auto address = net::ip::make_address(s.config.bind, ec);
  if (ec) throw std::runtime_error("--bind " + s.config.bind + " is not an IP address");
  try {
    s.listener = std::make_shared<Listener>(s.ioc, tcp::endpoint{address, s.config.port}, *s.app,
                                            SessionLimits{});
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error("cannot listen on " + s.config.bind + ":" +
                             std::to_string(s.config.port) + ": " + e.code().message());
  }
  s.port = s.listener->local_endpoint().port();
  // The server's own pages (--web-root) call the API from its own origin.
  s.app->allow_origin(origin());
  if (address.is_loopback()) s.app->allow_origin("http://localhost:" + std::to_string(s.port));
  if (s.services.settings.site_url.empty()) s.services.settings.site_url = origin();
  s.listener->run();
  for (int i = 0; i < s.config.io_threads; ++i) s.threads.emplace_back([&s] { s.ioc.run(); });
  return s.port;
}

void Server::stop() {
  auto& s = *impl_;
  if (s.threads.empty()) return;
  s.ioc.stop();
  for (auto& t : s.threads) t.join();
  s.threads.clear();
}

void Server::wait_for_signal() {
  net::io_context signals_ctx;
  net::signal_set signals(signals_ctx, SIGINT, SIGTERM);
  signals.async_wait([](const boost::system::error_code&, int) {});
  signals_ctx.run();
  stop();
}

std::string Server::origin() const {
  auto address = net::ip::make_address(impl_->config.bind);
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
