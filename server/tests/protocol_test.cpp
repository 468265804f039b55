// The HTTP surface: CORS, malformed and oversized requests, unknown paths, isolation between
// users, the static site and the program's command line.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "test_server.hpp"

namespace velmora::test {
namespace {

// The app's own scheme, two development origins and the server's own origin must all be allowed.
TEST(Cors, AllowsTheAppAndDevelopmentOriginsOnly) {
  auto& server = TestServer::shared();
  auto c = server.client();
  // The server's own origin depends on its port, so it is built here instead of being listed.
  std::string own = "http://127.0.0.1:" + std::to_string(server.port());
  for (const std::string& origin : std::vector<std::string>{
           "velmora://localhost", "http://localhost:3002", "http://127.0.0.1:3002", own}) {
    // The preflight asks for PATCH and all four headers the clients send; a 204 must echo the
    // exact origin and allow each of them.
    auto pre = c.request("OPTIONS", "/api/activities/", std::nullopt,
                         {{"Origin", origin},
                          {"Access-Control-Request-Method", "PATCH"},
                          {"Access-Control-Request-Headers",
                           "content-type,authorization,x-client-type,x-client-version"}});
    EXPECT_EQ(pre.status, 204) << origin;
    EXPECT_EQ(pre.header("access-control-allow-origin"), origin);
    EXPECT_NE(pre.header("access-control-allow-methods").find("PATCH"), std::string::npos);
    auto allowed = pre.header("access-control-allow-headers");
    // The request listed the headers in lower case, but the answer must name them in this
    // capitalisation for find to match.
    for (const char* h : {"Content-Type", "Authorization", "X-Client-Type", "X-Client-Version"})
      EXPECT_NE(allowed.find(h), std::string::npos) << h;
    // An ordinary request gets the origin echoed too, not only a preflight.
    auto get = c.request("GET", "/api/captcha/token/", std::nullopt, {{"Origin", origin}});
    EXPECT_EQ(get.header("access-control-allow-origin"), origin);
  }
  // A foreign origin's preflight is refused with 403 and no allow-origin header; its plain GET
  // gets no allow-origin header either, so a browser keeps the answer from the page.
  auto evil =
      c.request("OPTIONS", "/api/activities/", std::nullopt,
                {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "GET"}});
  EXPECT_EQ(evil.status, 403);
  EXPECT_EQ(evil.header("access-control-allow-origin"), "");
  auto evil_get =
      c.request("GET", "/api/captcha/token/", std::nullopt, {{"Origin", "https://evil.example"}});
  EXPECT_EQ(evil_get.header("access-control-allow-origin"), "");
}

TEST(Requests, MalformedBodiesAndUnknownPathsGetClearAnswers) {
  auto c = TestServer::shared().client();
  auto a = sign_up(c);
  Headers auth = {{"Authorization", "Bearer " + a.access}};
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    std::optional<std::string> body;
    int status;
  };
  // The cases cover bodies that are not a JSON object (truncated, form-encoded, a list, a bare
  // string), numbers past a double's range, and routing: paths need their trailing slash, and a
  // known path with a method it does not take gets 405, not 404.
  const Case cases[] = {
      {"truncated JSON", "POST", "/api/areas/", "{\"name\": \"Wo", 400},
      {"not JSON", "POST", "/api/areas/", "name=Work", 400},
      {"JSON list", "POST", "/api/areas/", "[1, 2]", 400},
      {"JSON text", "PATCH", "/api/auth/profile/", "\"hello\"", 400},
      // Numbers beyond a double are refused by the parser in a way of their own.
      {"number too large", "POST", "/api/activities/",
       R"({"name":"x","goal":{"goalType":"minimum","targetMinutes":1e400,"periodType":"daily"}})",
       400},
      {"number too small", "POST", "/api/areas/", R"({"name":"x","color":-1e999})", 400},
      {"unknown path", "GET", "/api/nothing-here/", std::nullopt, 404},
      {"no trailing slash", "GET", "/api/areas", std::nullopt, 404},
      {"wrong method", "DELETE", "/api/areas/", std::nullopt, 405},
      {"outside the API", "GET", "/index.html", std::nullopt, 404},
  };
  for (const auto& k : cases) {
    auto res = c.request(k.method, k.path, k.body, auth);
    EXPECT_EQ(res.status, k.status) << k.name << ": " << res.body;
    EXPECT_TRUE(res.body_json()["detail"].is_string()) << k.name << ": " << res.body;
  }
  // The truncated body's detail mentions "not valid JSON", which tells a parse error apart from a
  // validation error.
  EXPECT_NE(c.request("POST", "/api/areas/", "{\"name\": \"Wo", auth)
                .body_json()["detail"]
                .get<std::string>()
                .find("not valid JSON"),
            std::string::npos);
}

TEST(Requests, BodiesOverOneMebibyteAreRefused) {
  auto c = TestServer::shared().client();
  auto a = sign_up(c);
  // The name alone is 1 MiB plus 10 bytes, so the body is over the limit before counting the JSON
  // around it.
  std::string big = "{\"name\": \"" + std::string(1024 * 1024 + 10, 'x') + "\"}";
  auto res =
      c.request("POST", "/api/areas/", big,
                {{"Authorization", "Bearer " + a.access}, {"Origin", "velmora://localhost"}});
  EXPECT_EQ(res.status, 413);
  EXPECT_EQ(res.body_json()["detail"], "The request body is larger than 1 MiB.");
  EXPECT_EQ(res.header("access-control-allow-origin"), "velmora://localhost");
  // Just under the limit is read, and refused only for what it says.
  std::string fits = "{\"name\": \"" + std::string(1000 * 1000, 'x') + "\"}";
  auto ok = c.request("POST", "/api/areas/", fits, {{"Authorization", "Bearer " + a.access}});
  EXPECT_EQ(ok.status, 400);
  EXPECT_TRUE(ok.body_json().contains("name"));
}

TEST(Isolation, AUserNeverSeesOrChangesAnotherUsersRows) {
  auto c = TestServer::shared().client();
  auto owner = sign_up(c);
  auto intruder = sign_up(c);
  // The [0] reads rely on sign_up leaving each new account at least one area and one activity.
  long area = c.get("/api/areas/", owner.access).body_json()[0]["id"];
  long activity = c.get("/api/activities/", owner.access).body_json()[0]["id"];
  std::string area_path = "/api/areas/" + std::to_string(area) + "/";
  std::string activity_path = "/api/activities/" + std::to_string(activity) + "/";
  // Each request by the intruder on the owner's rows must get 404, the same answer as for a row
  // that does not exist, so the answer does not reveal the row.
  const std::vector<std::tuple<const char*, std::string, json>> requests = {
      {"GET", area_path, nullptr},
      {"PATCH", area_path, {{"name", "Mine now"}}},
      {"DELETE", area_path + "?force=true", nullptr},
      {"POST", "/api/areas/reorder/", {{"area_id", area}, {"new_order", 0}}},
      {"GET", activity_path, nullptr},
      {"PATCH", activity_path, {{"name", "Mine now"}}},
      {"DELETE", activity_path + "?force=true", nullptr},
      {"POST", "/api/activities/reorder/", {{"activity_id", activity}, {"new_order", 0}}},
  };
  for (const auto& [method, path, body] : requests) {
    // A null body sends no body; anything else is sent as its JSON text.
    auto res = c.request(method, path, body.is_null() ? std::nullopt : std::optional(body.dump()),
                         {{"Authorization", "Bearer " + intruder.access}});
    EXPECT_EQ(res.status, 404) << method << " " << path << ": " << res.body;
  }
  // References to the owner's rows are refused as unknown.
  auto with_area =
      c.post("/api/activities/",
             {{"name", "Sneaky"}, {"assignments", {{{"area_id", area}, {"percentage", 100}}}}},
             intruder.access);
  EXPECT_EQ(with_area.status, 400);
  auto with_parent =
      c.post("/api/activities/", {{"name", "Sneaky"}, {"parent_id", activity}}, intruder.access);
  EXPECT_EQ(with_parent.status, 400);

  // Collects the ids a list endpoint returns to the given account.
  auto mine = [&](const std::string& path, const Account& who) {
    std::set<long> ids;
    for (const auto& item : c.get(path, who.access).body_json()) ids.insert(item["id"].get<long>());
    return ids;
  };
  EXPECT_FALSE(mine("/api/areas/", intruder).count(area));
  EXPECT_FALSE(mine("/api/activities/", intruder).count(activity));
  EXPECT_FALSE(mine("/api/activities/by-month/?date=2025-03-01", intruder).count(activity));
  // Nothing of the owner's changed.
  EXPECT_EQ(c.get(area_path, owner.access).status, 200);
  EXPECT_EQ(c.get(activity_path, owner.access).status, 200);
}

TEST(StaticSite, ServesTheWebRootWithFallbacksAndNoEscape) {
  namespace fs = std::filesystem;
  // The process id in the name keeps runs that happen at the same time from sharing a directory.
  fs::path root = fs::temp_directory_path() / ("velmora-web-" + std::to_string(::getpid()));
  fs::create_directories(root / "settings");
  fs::create_directories(root / "assets");
  auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
  write(root / "index.html", "landing");
  write(root / "signin.html", "signin page");
  write(root / "settings" / "areas.html", "areas page");
  write(root / "settings" / "index.html", "settings index");
  write(root / "assets" / "app.js", "console.log(1)");
  // A file beside the web root, outside it, that the escape cases aim at.
  write(root.parent_path() / ("secret-" + std::to_string(::getpid()) + ".txt"), "secret");
  {
    // A server of its own with the web root; the block ends it before the files are removed.
    TestServer server([&](ServerConfig& config) { config.web_root = root.string(); });
    auto c = server.client();
    struct Case {
      std::string path;
      const char* body;
    };
    // Extensionless paths find name.html, a directory finds its index.html, unknown paths fall
    // back to the root index.html, and each escape, plain or percent-encoded, also gets that
    // fallback instead of the file outside.
    const Case cases[] = {
        {"/", "landing"},
        {"/signin", "signin page"},
        {"/signin.html", "signin page"},
        {"/settings/areas", "areas page"},
        {"/settings", "settings index"},
        {"/track", "landing"},
        {"/assets/app.js", "console.log(1)"},
        {"/../secret-" + std::to_string(::getpid()) + ".txt", "landing"},
        {"/%2e%2e/secret-" + std::to_string(::getpid()) + ".txt", "landing"},
        {"/assets/..%2f..%2fsecret-" + std::to_string(::getpid()) + ".txt", "landing"},
    };
    for (const auto& k : cases) {
      auto res = c.request("GET", k.path);
      EXPECT_EQ(res.status, 200) << k.path;
      EXPECT_EQ(res.body, k.body) << k.path;
    }
    // rfind at position 0 checks only the prefix, so a charset after the type is still accepted.
    EXPECT_EQ(c.request("GET", "/assets/app.js").header("content-type").rfind("text/javascript", 0),
              0u);
    // Pages served from the server's own origin may call its API.
    std::string own = "http://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(c.request("GET", "/api/captcha/token/", std::nullopt, {{"Origin", own}})
                  .header("access-control-allow-origin"),
              own);
  }
  // Runs after the server's block has ended, so the files are no longer served.
  fs::remove_all(root);
  fs::remove(root.parent_path() / ("secret-" + std::to_string(::getpid()) + ".txt"));
}

TEST(Program, PrintsItsAddressAndKeepsTheSecretPrivate) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("velmora-bin-" + std::to_string(::getpid()));
  std::string help_cmd = std::string(VELMORA_SERVER_BINARY) + " --help";
  // pclose as the deleter closes the pipe on every path, and the read loop is skipped if popen
  // failed.
  std::unique_ptr<FILE, int (*)(FILE*)> help(::popen(help_cmd.c_str(), "r"), ::pclose);
  std::string text;
  char buf[512];
  while (help && std::fgets(buf, sizeof buf, help.get())) text += buf;
  // The --help output must name every command-line option.
  for (const char* option : {"--data-dir", "--bind", "--port", "--web-root", "--access-token-ttl",
                             "--refresh-token-ttl", "--password-cost"})
    EXPECT_NE(text.find(option), std::string::npos) << option;

  // A shell runs the server in the background on port 0; "echo $!" prints its process id so it can
  // be signalled later, and "wait" keeps the pipe open until it exits.
  std::string cmd = std::string(VELMORA_SERVER_BINARY) + " --port 0 --data-dir " + dir.string() +
                    " & echo $!; wait";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // The shell's "echo $!" and the server's first line may arrive in either order.
  std::string pid_line, listening;
  // At most two lines are read; the one starting with "velmora-server" is the listening line, and
  // the other is the process id.
  for (int i = 0; i < 2 && std::fgets(buf, sizeof buf, pipe); ++i) {
    std::string line = buf;
    (line.rfind("velmora-server", 0) == 0 ? listening : pid_line) = line;
  }
  ASSERT_FALSE(pid_line.empty());
  int pid = std::stoi(pid_line);
  // The listening line must name the loopback address when no --bind is given.
  EXPECT_EQ(listening.rfind("velmora-server listening on http://127.0.0.1:", 0), 0u) << listening;
  if (listening.rfind("velmora-server listening on", 0) == 0) {
    // The port follows the last colon; a request to it shows that the printed address really
    // answers.
    auto port = std::stoi(listening.substr(listening.rfind(':') + 1));
    EXPECT_EQ(HttpClient(static_cast<unsigned short>(port)).get("/api/captcha/token/").status, 200);
  }
  // Masking with perms::all drops any bits beyond the permission bits, so the key file must be
  // readable and writable by its owner only.
  EXPECT_EQ(fs::status(dir / "secret.key").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  ::kill(pid, SIGTERM);
  ::pclose(pipe);
  // Removes the data directory, which holds the secret.key checked above.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velmora::test
