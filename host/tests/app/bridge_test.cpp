/*
 * Checks the page-to-host bridge from the outside: it refuses pages outside the app origin,
 * reports malformed messages, applies capability grants per sending window, and runs window theme
 * and full-screen commands. It also covers event subscriptions and delivery, url_origin, and the
 * escaping of the label spliced into the page script. Harness builds a FakePlatform, a command
 * table of host commands plus an asynchronous echo, and a Bridge over them. send_text hands one
 * message to the bridge and pumps the fake loop until exactly one reply has arrived. Each test
 * builds its own Harness, so no subscriptions or windows carry over.
 */
#include "app/bridge.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>

#include "app/oauth_state.hpp"
#include "fake_platform.hpp"
#include "platform/gtk/bridge_scripts.hpp"
#include "test_context.hpp"

namespace velmora {
namespace {

using testing::FakePlatform;
using ::testing::HasSubstr;

// The manifest's capability.
constexpr std::array<std::string_view, 2> kWindows{"main", "apple-auth"};
// The tests below show that a granted group does not allow every command in it: set_size and hide
// are refused.
constexpr std::array<std::string_view, 9> kGroups{
    "plugin:app",       "plugin:event", "plugin:image",   "plugin:menu",  "plugin:path",
    "plugin:resources", "plugin:tray",  "plugin:webview", "plugin:window"};
constexpr std::array<std::string_view, 7> kAllow{
    "plugin:window|create",        "plugin:window|close",
    "plugin:window|destroy",       "plugin:window|set_fullscreen",
    "plugin:window|set_theme",     "plugin:webview|create_webview_window",
    "plugin:webview|webview_close"};

// A page inside the app origin; it is the sender for every test except the origin test.
constexpr std::string_view kAppPage = "velmora://localhost/track";

struct Harness {
  FakePlatform platform;
  AppContext context = testing::make_context();
  CommandTable table;
  std::shared_ptr<CommandContext> command_context;
  std::unique_ptr<Bridge> bridge;
  // Initialized before the constructor body runs; this works only because platform is declared
  // first.
  testing::FakeWindow* main = platform.add_window("main");

  Harness() {
    context.capability = Capability{"main-capability", kWindows, true, kGroups, kAllow};
    auto registry = std::make_shared<StateRegistry>();
    // OAuthState is registered so the origin test can check that no listener was opened.
    EXPECT_TRUE(registry->manage(std::make_shared<OAuthState>()));
    EXPECT_TRUE(register_host_commands(table));
    // Replies with its own arguments through the reply callback, to exercise the asynchronous
    // path.
    EXPECT_TRUE(table.add_async(
        "echo_later", [](const Json& args, const auto&, CommandReply reply) { reply(args); }));
    command_context = std::make_shared<CommandContext>(platform, registry);
    bridge = std::make_unique<Bridge>(context.origin, context.capability, table, command_context);
  }
  ~Harness() { command_context->shut_down(); }

  // Sends one message as a page would and returns the reply the page receives.
  Json send(std::string_view page_url, const Json& body, std::string_view label = "main") {
    return send_text(page_url, body.dump(), label);
  }
  Json send_text(std::string_view page_url, std::string_view body,
                 std::string_view label = "main") {
    std::string reply_text;
    // Counting replies catches a command that answers twice as well as one that never answers.
    int replies = 0;
    auto deliver = [&] {
      bridge->handle({std::string(label), std::string(page_url), std::string(body)},
                     [&](std::string text) {
                       reply_text = std::move(text);
                       ++replies;
                     });
    };
    // Asynchronous answers come back through the loop.
    deliver();
    // The fake platform's loop is pumped until a reply arrives; exactly one is expected.
    EXPECT_TRUE(platform.pump_until([&] { return replies > 0; })) << body;
    EXPECT_EQ(replies, 1);
    return Json::parse(reply_text);
  }
};

Json failure(std::string text) {
  return Json{{"ok", false}, {"error", std::move(text)}};
}
Json success(Json value) {
  return Json{{"ok", true}, {"value", std::move(value)}};
}

TEST(Bridge, RefusesMessagesFromPagesOutsideTheApp) {
  Harness harness;
  // These include a look-alike host, a user-info prefix, an upper-cased scheme with a longer host,
  // and pages with no origin at all.
  for (std::string_view page :
       {"http://127.0.0.1:8000/", "https://appleid.example/auth", "velmora://localhost.example/",
        "velmora://user@localhost/", "VELMORA://LOCALHOSTX/", "about:blank", ""}) {
    EXPECT_EQ(harness.send(page, {{"cmd", "start_oauth_server"}}),
              failure("refused: the page at \"" + std::string(page) + "\" is not part of the app"))
        << page;
  }
  // Nothing reached the command: the listener was never opened.
  EXPECT_FALSE(harness.command_context->state->get<OAuthState>()->has_listener());
}

TEST(Bridge, AnswersMalformedMessagesWithWhatIsWrong) {
  Harness harness;
  struct Case {
    std::string body;
    std::string error;
  };
  // The cases run from bodies that are not JSON, through missing or invalid fields, to the
  // command's own argument check.
  for (const Case& c : std::initializer_list<Case>{
           {"{", "malformed bridge message: not JSON"},
           {"[1]", "malformed bridge message: not an object"},
           {"{}", "malformed bridge message: no command name"},
           {R"({"cmd": ""})", "malformed bridge message: no command name"},
           {R"({"cmd": 5})", "malformed bridge message: no command name"},
           {R"({"cmd": "open_url", "args": [1]})",
            "malformed bridge message: the arguments are not an object"},
           {R"({"cmd": "nope"})", "unknown host command \"nope\""},
           {R"({"cmd": "open_url"})", "missing argument \"url\" (a string)"},
       }) {
    EXPECT_EQ(harness.send_text(kAppPage, c.body), failure(c.error)) << c.body;
  }
}

TEST(Bridge, PassesHostCommandsTheirArgumentsAndAnswersAsynchronousOnes) {
  Harness harness;
  // U+2028 and "</script>" must come back unchanged through the JSON reply.
  EXPECT_EQ(harness.send(kAppPage, {{"cmd", "echo_later"}, {"args", {{"a", "\u2028</script>"}}}}),
            success({{"a", "\u2028</script>"}}));
  // Missing "args" reaches the command as an empty object.
  EXPECT_EQ(harness.send(kAppPage, {{"cmd", "echo_later"}}), success(Json::object()));
}

TEST(Bridge, LetsPagesCallOnlyWhatTheCapabilityGrants) {
  Harness harness;
  harness.platform.add_window("settings");
  struct Case {
    std::string cmd;
    std::string label;
    Json reply;
  };
  const Json ok = success(nullptr);
  for (const Case& c : std::initializer_list<Case>{
           {"plugin:window|set_theme", "main", ok},
           {"plugin:window|set_fullscreen", "main", ok},
           // Beyond the grant: size, position and visibility stay the host's business.
           {"plugin:window|set_size", "main",
            failure("\"plugin:window|set_size\" is not allowed in the window \"main\"")},
           {"plugin:window|hide", "main",
            failure("\"plugin:window|hide\" is not allowed in the window \"main\"")},
           {"plugin:app|hide", "main",
            failure("\"plugin:app|hide\" is not allowed in the window \"main\"")},
           {"plugin:shell|open", "main",
            failure("\"plugin:shell|open\" is not allowed in the window \"main\"")},
           // The capability covers only its windows.
           {"plugin:window|set_theme", "settings",
            failure("\"plugin:window|set_theme\" is not allowed in the window \"settings\"")},
           // Granted but not offered by this host.
           {"plugin:event|emit_to", "main",
            failure("\"plugin:event|emit_to\" is not supported by this host")},
       }) {
    // The args always name "main", so the refusal in "settings" comes from the sending window's
    // label, not from the target in the args.
    Json args{{"label", "main"}, {"value", c.cmd.ends_with("theme") ? Json("dark") : Json(true)}};
    EXPECT_EQ(harness.send(kAppPage, {{"cmd", c.cmd}, {"args", args}}, c.label), c.reply)
        << c.cmd << " in " << c.label;
  }
}

TEST(Bridge, ChangesTheThemeAndFullScreenOfTheNamedWindow) {
  Harness harness;
  auto theme = [&](Json value) {
    return harness.send(kAppPage, {{"cmd", "plugin:window|set_theme"},
                                   {"args", {{"label", "main"}, {"value", value}}}});
  };
  EXPECT_EQ(theme("dark"), success(nullptr));
  EXPECT_EQ(harness.main->theme, platform::Theme::dark);
  EXPECT_EQ(theme("light"), success(nullptr));
  EXPECT_EQ(harness.main->theme, platform::Theme::light);
  // null resets the theme to follow the system; any other string is refused.
  EXPECT_EQ(theme(nullptr), success(nullptr));
  EXPECT_EQ(harness.main->theme, platform::Theme::system);
  EXPECT_EQ(theme("sepia"), failure("the theme must be \"dark\", \"light\" or null"));

  auto fullscreen = [&](Json args) {
    return harness.send(kAppPage, {{"cmd", "plugin:window|set_fullscreen"}, {"args", args}});
  };
  EXPECT_EQ(fullscreen({{"label", "main"}, {"value", true}}), success(nullptr));
  EXPECT_TRUE(harness.main->fullscreen);
  EXPECT_EQ(fullscreen({{"label", "main"}, {"value", false}}), success(nullptr));
  EXPECT_FALSE(harness.main->fullscreen);
  EXPECT_EQ(fullscreen({{"label", "main"}, {"value", "yes"}}),
            failure("missing argument \"value\" (true or false)"));
  // An unknown target label is reported, not ignored.
  EXPECT_EQ(fullscreen({{"label", "gone"}, {"value", true}}),
            failure("no window is labelled \"gone\""));
}

TEST(Bridge, DeliversEventsToEverySubscriberUntilItUnsubscribes) {
  Harness harness;
  testing::FakeWindow* other = harness.platform.add_window("apple-auth");
  auto listen = [&](std::string_view label, std::uint64_t handler) {
    return harness.send(
        kAppPage,
        {{"cmd", "plugin:event|listen"},
         {"args", {{"event", "sign-in"}, {"target", {{"kind", "Any"}}}, {"handler", handler}}}},
        label);
  };
  // Two subscribers in different windows, each with its own handler number, to show that each
  // receives its own delivery.
  Json first = listen("main", 7);
  Json second = listen("apple-auth", 3);
  ASSERT_EQ(first["ok"], true) << first;
  ASSERT_EQ(second["ok"], true) << second;
  // The id from listen is what unlisten and the delivered message both use.
  const std::uint64_t first_id = first["value"].get<std::uint64_t>();

  // Quotes, "</script>" and U+2028 in the payload must reach the page unchanged.
  const Json payload = "velmora://x/?q=\"'</script>\u2028";
  EXPECT_EQ(harness.send(kAppPage, {{"cmd", "plugin:event|emit"},
                                    {"args", {{"event", "sign-in"}, {"payload", payload}}}}),
            success(nullptr));
  ASSERT_EQ(harness.main->delivered.size(), 1u);
  EXPECT_EQ(Json::parse(harness.main->delivered[0]),
            Json({{"event", "sign-in"}, {"id", first_id}, {"handler", 7}, {"payload", payload}}));
  ASSERT_EQ(other->delivered.size(), 1u);
  EXPECT_EQ(Json::parse(other->delivered[0])["handler"], 3);

  EXPECT_EQ(harness.send(kAppPage, {{"cmd", "plugin:event|unlisten"},
                                    {"args", {{"event", "sign-in"}, {"eventId", first_id}}}}),
            success(nullptr));
  // A new document in the other window takes its subscriptions with it.
  harness.command_context->events->forget_window("apple-auth");
  harness.send(kAppPage, {{"cmd", "plugin:event|emit"}, {"args", {{"event", "sign-in"}}}});
  EXPECT_EQ(harness.main->delivered.size(), 1u);
  EXPECT_EQ(other->delivered.size(), 1u);
  EXPECT_EQ(harness.command_context->events->subscriptions(), 0u);
}

// Bad event names, targets other than Any and negative handlers are refused, and none of them is
// recorded.
TEST(Bridge, RefusesSubscriptionsItCannotHonour) {
  Harness harness;
  auto listen = [&](Json args) {
    return harness.send(kAppPage, {{"cmd", "plugin:event|listen"}, {"args", args}});
  };
  EXPECT_EQ(listen({{"event", "a b"}, {"target", {{"kind", "Any"}}}, {"handler", 1}}),
            failure("\"a b\" is not a valid event name (letters, digits, \"-\", \"/\", \":\" "
                    "and \"_\")"));
  EXPECT_EQ(listen({{"event", "x"}, {"target", {{"kind", "Window"}}}, {"handler", 1}}),
            failure("the listen target must be {\"kind\": \"Any\"}"));
  EXPECT_EQ(listen({{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", -1}}),
            failure("missing argument \"handler\" (a whole number)"));
  EXPECT_EQ(harness.command_context->events->subscriptions(), 0u);
}

TEST(UrlOrigin, KeepsSchemeHostAndPortOnly) {
  EXPECT_EQ(url_origin("velmora://localhost/"), "velmora://localhost");
  EXPECT_EQ(url_origin("velmora://localhost"), "velmora://localhost");
  EXPECT_EQ(url_origin("VELMORA://localhost/track?x=1#y"), "velmora://localhost");
  EXPECT_EQ(url_origin("http://localhost:3002/signin"), "http://localhost:3002");
  EXPECT_EQ(url_origin("http://localhost:3002?x"), "http://localhost:3002");
  EXPECT_EQ(url_origin("about:blank"), "");
  EXPECT_EQ(url_origin("://x/"), "");
  EXPECT_EQ(url_origin("file:///etc/passwd"), "");
}

// The window label is the one value spliced into the page half of the bridge script.
TEST(BridgeScript, CarriesTheLabelAsAnInertStringLiteral) {
  // The label holds a closing quote, a statement, a comment opener, U+2028/U+2029, a script end
  // tag, a single quote and a backslash.
  const std::string hostile = "main\";window.pwned=1;//\u2028\u2029</script><!--'\\";
  const std::string literal = platform::gtk::script_string_literal(hostile);
  EXPECT_EQ(Json::parse(literal), hostile);
  // Every byte must be ASCII, so U+2028 and U+2029 can only appear escaped.
  for (char c : literal) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << literal;
  EXPECT_EQ(literal.find('<'), std::string::npos);
  // Only the two quotes that delimit the literal are bare.
  std::size_t bare_quotes = 0;
  // Skipping the character after each backslash counts only unescaped quotes: "a\"b" has two bare
  // quotes.
  for (std::size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] == '\\') {
      ++i;
    } else if (literal[i] == '"') {
      ++bare_quotes;
    }
  }
  EXPECT_EQ(bare_quotes, 2u);

  const std::string script = platform::gtk::page_bridge_script(hostile);
  EXPECT_THAT(script, HasSubstr("const label = " + literal + ";"));
  // The raw injected text must not appear anywhere in the finished script.
  EXPECT_EQ(script.find("window.pwned=1;//\u2028"), std::string::npos);
}

}  // namespace
}  // namespace velmora
