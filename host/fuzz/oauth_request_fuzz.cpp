// libFuzzer target: what the loopback sign-in receiver makes of the bytes of one request, and
// the decoding of query values. Beyond the sanitizers' checks it traps when the answer to the
// browser could carry markup from the request, or when a text handed to the page is not UTF-8.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/oauth_request.hpp"

using namespace velmora::oauth;

namespace {

bool is_utf8(const std::string& text) {
  return to_utf8_lossy(text) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string text = to_utf8_lossy(input);
  if (!is_utf8(text)) __builtin_trap();

  const std::string decoded = decode_query_value(text);
  if (!is_utf8(decoded)) __builtin_trap();
  if (text.find_first_of("%+") == std::string::npos && decoded != text) __builtin_trap();

  const CallbackRequest request = read_callback_request(input.substr(0, kRequestBufferBytes));
  const std::string response = response_for(request);
  switch (request.kind) {
    case CallbackRequest::Kind::nothing:
      if (!response.empty()) __builtin_trap();
      break;
    case CallbackRequest::Kind::code: {
      if (response != std::string(kResponseHead) + std::string(kSuccessBody)) __builtin_trap();
      // The page receives these as JSON; a strict dump throws on anything that is not UTF-8.
      nlohmann::json result{
          {"code", request.code},
          {"state", request.state ? nlohmann::json(*request.state) : nlohmann::json(nullptr)}};
      (void)result.dump();
      break;
    }
    case CallbackRequest::Kind::provider_error: {
      if (!is_utf8(request.description)) __builtin_trap();
      const std::string shown = html_escape(request.description);
      if (shown.find_first_of("<>\"'") != std::string::npos) __builtin_trap();
      if (response != std::string(kResponseHead) + failure_body(request.description)) {
        __builtin_trap();
      }
      break;
    }
  }
  return 0;
}
