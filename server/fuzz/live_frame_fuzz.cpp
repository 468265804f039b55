// libFuzzer target: text frames a client sends on the live channel, read by the real message
// reader; a request for the current state is answered from the fuzz account's database.
// Checks beyond the sanitizers': every reply is a JSON object with a "type"; a "ping" is answered
// "pong", a "get_current_state" with the state and nothing else, anything unreadable with an
// error message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_world.hpp"
#include "net/live_message.hpp"
#include "util/time.hpp"

using namespace velmora;
using nlohmann::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::World* world = new fuzz::World();
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  LiveAnswer answer = answer_live_message(input);
  json reply = answer.reply ? json::parse(*answer.reply, nullptr, false) : json();
  if (answer.reply && (!reply.is_object() || !reply.contains("type") || !reply["type"].is_string()))
    fuzz::fail("a live reply is not a message with a type", *answer.reply);
  if (answer.reply && answer.wants_current_state)
    fuzz::fail("a live message was answered twice", std::string(input));

  json sent = json::parse(input, nullptr, false);
  const json* type = sent.is_object() && sent.contains("type") && sent["type"].is_string()
                         ? &sent["type"]
                         : nullptr;
  if (!type && (!answer.reply || reply["type"] != "error"))
    fuzz::fail("an unreadable live message was not answered with an error", std::string(input));
  if (type && *type == "ping" && (!answer.reply || reply["type"] != "pong"))
    fuzz::fail("a ping was not answered with a pong", std::string(input));
  if (type && *type == "get_current_state" && !answer.wants_current_state)
    fuzz::fail("a state request was not answered with the state", std::string(input));

  if (answer.wants_current_state) {
    std::string state;
    try {
      state = api::current_state_message(world->services(), world->user_id(), now_millis());
    } catch (const std::exception& e) {
      fuzz::fail("the current state could not be read", e.what());
    }
    json message = json::parse(state, nullptr, false);
    if (!message.is_object() || message.value("type", "") != "current_state")
      fuzz::fail("the current state is not a current_state message", state);
  }
  return 0;
}
