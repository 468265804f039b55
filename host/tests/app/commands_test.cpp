/*
 * Tests the host command table by registering synchronous and asynchronous handlers and invoking
 * them on the fake platform's event loop. call_all makes every call from inside run(). It records
 * each answer with the thread it arrived on, and quits the loop once every name has answered. The
 * cases cover these rules: unknown names are refused, a name can be registered only once, results
 * and thrown exceptions both arrive as values on the loop thread, a second answer is ignored, and
 * an answer given after shutdown is dropped.
 */
#include "app/commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "fake_platform.hpp"

namespace velmora {
namespace {

using testing::FakePlatform;

// One answer as seen by the caller; thread lets the tests check that every answer comes back on
// the loop thread.
struct Reply {
  std::string command;
  bool ok;
  std::string text;  // the result's JSON or the failure
  std::thread::id thread;
};

// Calls each command from the fake event loop and collects the answers there.
std::vector<Reply> call_all(FakePlatform& platform, const CommandTable& table,
                            const std::vector<std::string>& names) {
  // The context is shared because handlers receive it and may use it later, as async_blocking does
  // through its blocking pool.
  auto context = std::make_shared<CommandContext>(platform, std::make_shared<StateRegistry>());
  std::vector<Reply> replies;
  platform.run([&] {
    for (const std::string& name : names) {
      // name is captured by value because the loop variable changes before asynchronous answers
      // arrive; replies and platform are captured by reference and outlive the loop.
      table.invoke(name, Json::object(), context, [&, name](CommandResult result) {
        replies.push_back({name, result.ok(), result.ok() ? result.value().dump() : result.error(),
                           std::this_thread::get_id()});
        // The loop ends only when the count matches. If a command never answers, the fake loop
        // gives up after ten seconds with code 99, and the test then sees fewer replies than
        // names.
        if (replies.size() == names.size()) platform.quit(0);
      });
    }
  });
  // Called only after run() has returned. The last test shows that an answer given after this
  // point is dropped.
  context->shut_down();
  return replies;
}

TEST(CommandTable, UnknownNamesAreRefusedWithTheirName) {
  CommandTable table;
  ASSERT_TRUE(register_host_commands(table));
  FakePlatform platform;
  // Neither a capitalised name nor a prefixed plugin-style name matches, and the refusal quotes
  // the name exactly as it was asked for.
  auto replies = call_all(platform, table, {"Open_url", "plugin:window|set_size"});
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(replies[0].text, "unknown host command \"Open_url\"");
  EXPECT_EQ(replies[1].text, "unknown host command \"plugin:window|set_size\"");
}

TEST(CommandTable, NamesAreRegisteredOnce) {
  CommandTable table;
  ASSERT_TRUE(table.add_sync(
      "open_url", [](const Json&, CommandContext&) -> CommandResult { return Json(nullptr); }));
  // Registration fails whether the name is added again synchronously or asynchronously.
  Status again = table.add_async("open_url", [](const Json&, const auto&, CommandReply) {});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "host command registered twice: open_url");
  // register_host_commands also fails on a table where open_url is already taken.
  Status host = register_host_commands(table);
  EXPECT_FALSE(host);
}

TEST(CommandTable, HandlersAnswerResultsAndFailuresAsValues) {
  CommandTable table;
  // The arguments are an empty object, so args.value("a", 0) gives 0 and the answer dumps as "1".
  ASSERT_TRUE(table.add_sync("sum", [](const Json& args, CommandContext&) -> CommandResult {
    return Json(args.value("a", 0) + 1);
  }));
  // The exception's message becomes the failure text, and ok is false.
  ASSERT_TRUE(table.add_sync("sync_throws", [](const Json&, CommandContext&) -> CommandResult {
    throw std::runtime_error("disk full");
  }));
  ASSERT_TRUE(table.add_async("async_ok", [](const Json&, const auto&, CommandReply reply) {
    reply(Json{{"code", "a/b"}, {"state", nullptr}});
  }));
  ASSERT_TRUE(table.add_async("async_throws", [](const Json&, const auto&, CommandReply) {
    throw std::runtime_error("worker failed");
  }));
  // A handler that answers twice must not settle the page's promise twice.
  ASSERT_TRUE(table.add_async("async_twice", [](const Json&, const auto&, CommandReply reply) {
    // Only this first answer may reach the caller; the by_name check below catches a second one.
    reply(Json("first"));
    reply(Json("second"));
  }));
  // Blocking work moves to the blocking pool and answers from there.
  ASSERT_TRUE(
      table.add_async("async_blocking", [](const Json&, const auto& context, CommandReply reply) {
        // The reply is copied into the pool task and answered from a pool thread, yet the test
        // still expects it to arrive on the loop thread.
        context->blocking_pool.submit([reply] { reply(Json(21849)); });
      }));
  FakePlatform platform;
  auto replies =
      call_all(platform, table,
               {"sum", "sync_throws", "async_ok", "async_throws", "async_twice", "async_blocking"});
  ASSERT_EQ(replies.size(), 6u);
  // A map keyed by command turns a repeated answer into a failed emplace.
  std::map<std::string, Reply> by_name;
  for (const Reply& reply : replies) {
    EXPECT_TRUE(by_name.emplace(reply.command, reply).second) << reply.command << " answered twice";
    EXPECT_EQ(reply.thread, platform.loop_thread) << reply.command;
  }
  EXPECT_EQ(by_name["sum"].text, "1");
  EXPECT_EQ(by_name["sync_throws"].text, "disk full");
  EXPECT_FALSE(by_name["sync_throws"].ok);
  EXPECT_EQ(by_name["async_ok"].text, R"({"code":"a/b","state":null})");
  EXPECT_EQ(by_name["async_throws"].text, "worker failed");
  EXPECT_FALSE(by_name["async_throws"].ok);
  // dump() of a JSON string keeps its quotes.
  EXPECT_EQ(by_name["async_twice"].text, "\"first\"");
  EXPECT_EQ(by_name["async_blocking"].text, "21849");
}

// The slow handler blocks until released. The loop quits and the context shuts down in the
// meantime, so the handler's late reply must neither reach the callback nor leave a queued task
// behind.
TEST(CommandTable, AnswersAfterTheLoopEndedAreDropped) {
  CommandTable table;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::promise<void> finished;
  std::future<void> has_started = started.get_future();
  std::future<void> has_finished = finished.get_future();
  // The handler has to run off the loop thread. It waits on released, and that is only set after
  // run() has returned, so an inline run would never finish.
  ASSERT_TRUE(table.add_async(
      "slow", [released, &started, &finished](const Json&, const auto&, CommandReply reply) {
        started.set_value();
        released.wait();
        reply(Json("late"));
        finished.set_value();
      }));
  FakePlatform platform;
  auto context = std::make_shared<CommandContext>(platform, std::make_shared<StateRegistry>());
  bool answered = false;
  platform.run([&] {
    table.invoke("slow", Json::object(), context, [&](CommandResult) { answered = true; });
    // The loop waits until the handler is under way, so quit happens while the answer is still
    // outstanding.
    has_started.wait();
    platform.quit(0);
  });
  context->shut_down();
  // The release comes after shut_down, which puts the reply firmly after the end of the loop.
  release.set_value();
  // The test waits until reply() has returned, so the checks below see everything the reply did.
  has_finished.wait();
  EXPECT_EQ(platform.pending_tasks(), 0u);
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace velmora
