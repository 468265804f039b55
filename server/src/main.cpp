/*
 * Reads the command line into a ServerConfig and checks the values the option parser cannot. It
 * then either seeds a benchmark account and exits, or runs the server until a signal arrives.
 * Option and configuration problems exit with 2 before any data folder is opened. Failures while
 * seeding or serving exit with 1, and --help exits with 0. Secret files are read and token
 * endpoints checked here, so the server only starts with values that passed these checks.
 */
#include <malloc.h>

#include <boost/program_options.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/store.hpp"
#include "db/sqlite.hpp"
#include "net/form_post.hpp"
#include "seed/sample_data.hpp"
#include "server.hpp"
#include "util/time.hpp"

namespace po = boost::program_options;
using namespace velmora;

namespace {

// XDG_DATA_HOME is used when set and non-empty; otherwise the folder goes under HOME, and without
// HOME under a relative .local/share in the current folder.
std::string default_data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return (std::filesystem::path(xdg) / "velmora-server").string();
  const char* home = std::getenv("HOME");
  return (std::filesystem::path(home ? home : ".") / ".local/share/velmora-server").string();
}

// Creates one signed-up, onboarded account filled with load-test data, then returns.
int seed_benchmark(const std::string& data_dir, const std::string& email,
                   const std::string& password, const std::string& zone, int days,
                   int entries_per_day) {
  db::Connection conn(prepare_data_dir(data_dir));
  db::migrate(conn);
  Store store(conn);
  // An existing account is left alone and the run fails with 1, rather than adding a second set of
  // data to it.
  if (store.user_by_email(email)) {
    std::cerr << "velmora-server: an account " << email << " already exists in " << data_dir
              << "\n";
    return 1;
  }
  auto now = now_millis();
  // The account, its onboarding and verification flags and all benchmark data are written in one
  // write transaction, which is committed only after create_benchmark_data returns.
  db::Transaction tx(conn, db::Transaction::Mode::write);
  // The cheapest password cost is used here whatever --password-cost says, which keeps seeding
  // fast.
  Id id = store.create_user(email, hash_password(password, PasswordCost::minimum), zone,
                            std::string("benchmark"), now);
  User user = *store.user(id);
  user.onboarding_completed = true;
  store.update_user(user, now);
  store.set_email_verified(id, now);
  create_benchmark_data(store, user, now, 10, 200, days, entries_per_day);
  tx.commit();
  std::cout << "velmora-server: seeded " << email << " with 10 areas, 200 activities and " << days
            << " days of " << entries_per_day << " entries\n";
  return 0;
}

// The first line of a secret file; empty with `error` set when it cannot be used.
std::string read_secret_file(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return "";
  }
  std::string line;
  std::getline(in, line);
  // Only trailing carriage returns, spaces and tabs are stripped, so a file with Windows line
  // endings still yields the bare secret; leading white space is kept.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
    line.pop_back();
  // A file whose first line is empty, or holds only those trailing characters, counts as unusable
  // even though it could be read.
  if (line.empty()) error = path + " is empty";
  return line;
}

// A token endpoint receives the client secret: plain http is only for addresses on this machine.
std::string endpoint_problem(const std::string& endpoint) {
  // An empty endpoint means the option was not given, and it is accepted.
  if (endpoint.empty()) return "";
  auto url = Url::parse(endpoint);
  if (!url) return endpoint + " is not an http or https address";
  if (url->tls) return "";
  const std::string& h = url->host;
  // Loopback names only: localhost, the IPv6 ::1 (Url keeps it without brackets) and any host
  // starting with "127."; every other plain-http host, including private network addresses, is
  // refused.
  if (h == "localhost" || h == "::1" || h.rfind("127.", 0) == 0) return "";
  return endpoint + " must use https (plain http is only for addresses on this machine)";
}

}  // namespace

int main(int argc, char** argv) {
  // Answers of a few hundred kilobytes are built and freed all the time; returning that memory to
  // the system after each one costs more (page faults) than keeping it.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  // Together with the 4 MiB (4 << 20) mmap threshold above, free heap memory is handed back only
  // once 64 MiB (64 << 20) has gathered at the top of the heap.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  ServerConfig config;
  std::string cost = "interactive";
  std::string seed_email, seed_password, seed_zone;
  int seed_days = 365, seed_entries = 10;
  po::options_description options("velmora-server: the local Velmora service\n\nOptions");
  // clang-format off
  options.add_options()
    ("help,h", "show this help and exit")
    ("data-dir", po::value(&config.data_dir)->default_value(default_data_dir()),
     "folder for the database, the signing secret and the mail outbox")
    ("bind", po::value(&config.bind)->default_value("127.0.0.1"), "address to listen on")
    ("port", po::value(&config.port)->default_value(8787), "port to listen on; 0 picks a free one")
    ("web-root", po::value<std::string>(),
     "serve this folder at \"/\" (a path, path.html, path/index.html, else index.html)")
    ("access-token-ttl", po::value(&config.access_ttl_seconds)->default_value(900),
     "lifetime of access tokens in seconds")
    ("refresh-token-ttl", po::value(&config.refresh_ttl_seconds)->default_value(30 * 24 * 3600),
     "lifetime of refresh tokens in seconds")
    ("password-cost", po::value(&cost)->default_value("interactive"),
     "Argon2id cost for new password hashes: \"interactive\", or \"minimum\" for test runs only")
    ("no-sample-data", "new accounts start without the sample activities and entries")
    ("allow-origin", po::value(&config.extra_origins)->composing(),
     "another browser origin allowed to call the API (repeatable)")
    ("site-url", po::value(&config.site_url),
     "address that links in mails point to (default: this server's own address)")
    ("threads", po::value(&config.io_threads)->default_value(2), "number of I/O threads")
    ("max-connections", po::value(&config.max_connections)->default_value(config.max_connections),
     "open connections (HTTP and live) at most; more are refused with 503")
    ("max-live-sockets", po::value(&config.live_limits.total)->default_value(config.live_limits.total),
     "open live sockets at most")
    ("max-live-sockets-per-account",
     po::value(&config.live_limits.per_account)->default_value(config.live_limits.per_account),
     "open live sockets of one account at most")
    ("dev-identity",
     "serve stand-in Google and Apple sign-in pages and token endpoints below /dev-identity/")
    ("google-client-id", po::value(&config.google_client_id)->default_value("velmora-local-google"),
     "OAuth client id this service signs in to Google with")
    ("google-client-secret-file", po::value<std::string>(),
     "file whose first line is the Google client secret")
    ("google-token-endpoint", po::value(&config.google_token_endpoint),
     "where Google authorization codes are exchanged (default with --dev-identity: the stand-in's "
     "/dev-identity/google/token)")
    ("apple-client-id", po::value(&config.apple_client_id)->default_value("velmora-local-apple"),
     "service id this service signs in to Apple with")
    ("apple-client-secret-file", po::value<std::string>(),
     "file whose first line is the Apple client secret")
    ("apple-token-endpoint", po::value(&config.apple_token_endpoint),
     "where Apple authorization codes are exchanged (default with --dev-identity: the stand-in's "
     "/dev-identity/apple/token)")
    ("seed-benchmark", po::value(&seed_email),
     "create this account with 10 areas, 200 activities and a year of entries, then exit")
    ("seed-password", po::value(&seed_password)->default_value("benchmark-password"),
     "password of the --seed-benchmark account")
    ("seed-timezone", po::value(&seed_zone)->default_value("UTC"),
     "time zone of the --seed-benchmark account")
    ("seed-days", po::value(&seed_days)->default_value(365),
     "days of entries for the --seed-benchmark account, up to today")
    ("seed-entries-per-day", po::value(&seed_entries)->default_value(10),
     "back-to-back entries a day for the --seed-benchmark account (1 to 60)");
  // clang-format on
  po::variables_map vm;
  // po::notify writes the parsed values into the bound variables, including the config fields. An
  // unknown option or a malformed value lands in the catch and exits with 2.
  try {
    po::store(po::parse_command_line(argc, argv, options), vm);
    po::notify(vm);
  } catch (const po::error& e) {
    std::cerr << "velmora-server: " << e.what() << "\nTry --help.\n";
    return 2;
  }
  // --help is looked at only after parsing succeeds, so a bad option given next to --help still
  // fails with 2.
  if (vm.count("help")) {
    std::cout << options << "\n"
              << "The API is served below /api/. Mail is written to <data-dir>/outbox/, one file "
                 "per message.\n";
    return 0;
  }
  // The cost arrives as text and is mapped by hand, so any spelling other than the two names is
  // refused.
  if (cost == "minimum") {
    config.password_cost = PasswordCost::minimum;
    std::cerr << "velmora-server: warning: --password-cost minimum makes stored passwords cheap to "
                 "guess; it is for test runs only\n";
  } else if (cost != "interactive") {
    std::cerr << "velmora-server: --password-cost must be \"interactive\" or \"minimum\"\n";
    return 2;
  }
  // Thread counts are limited to 1 to 64 here; the other numeric caps below only need to be at
  // least 1.
  if (config.io_threads < 1 || config.io_threads > 64) {
    std::cerr << "velmora-server: --threads must be from 1 to 64\n";
    return 2;
  }
  if (config.max_connections < 1 || config.live_limits.total < 1 ||
      config.live_limits.per_account < 1) {
    std::cerr << "velmora-server: --max-connections and the live socket caps must be at least 1\n";
    return 2;
  }
  if (config.access_ttl_seconds < 1 || config.refresh_ttl_seconds < 1) {
    std::cerr << "velmora-server: token lifetimes must be at least 1 second\n";
    return 2;
  }
  if (vm.count("web-root")) {
    config.web_root = vm["web-root"].as<std::string>();
    // The folder must exist at start-up; a missing path or a plain file stops the program before
    // anything is served.
    if (!std::filesystem::is_directory(*config.web_root)) {
      std::cerr << "velmora-server: --web-root " << *config.web_root << " is not a folder\n";
      return 2;
    }
  }
  // These flags carry no value; only their presence on the command line counts.
  config.sample_data = !vm.count("no-sample-data");
  config.dev_identity = vm.count("dev-identity") > 0;
  // Each pair names an option and the config field its secret goes into. An option that was not
  // given leaves its field as it was.
  for (auto [option, secret] :
       {std::pair{"google-client-secret-file", &config.google_client_secret},
        std::pair{"apple-client-secret-file", &config.apple_client_secret}}) {
    if (!vm.count(option)) continue;
    std::string error;
    *secret = read_secret_file(vm[option].as<std::string>(), error);
    if (!error.empty()) {
      std::cerr << "velmora-server: --" << option << ": " << error << "\n";
      return 2;
    }
  }
  // Both endpoints are checked whether or not --dev-identity is set; an endpoint left unset is
  // empty and passes.
  for (auto [option, endpoint] :
       {std::pair{"google-token-endpoint", &config.google_token_endpoint},
        std::pair{"apple-token-endpoint", &config.apple_token_endpoint}}) {
    if (auto problem = endpoint_problem(*endpoint); !problem.empty()) {
      std::cerr << "velmora-server: --" << option << ": " << problem << "\n";
      return 2;
    }
  }
  try {
    // A seed run also had to pass every check above, so an invalid server option stops seeding
    // too.
    if (!seed_email.empty())
      return seed_benchmark(config.data_dir, seed_email, seed_password, seed_zone, seed_days,
                            seed_entries);
    Server server(config);
    server.start();
    std::cout << "velmora-server listening on " << server.origin() << std::endl;
    std::cout << "velmora-server: data in " << config.data_dir << ", mail in "
              << server.outbox_folder() << std::endl;
    server.wait_for_signal();
  } catch (const std::exception& e) {
    std::cerr << "velmora-server: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
