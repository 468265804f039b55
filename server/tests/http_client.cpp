/*
 * Sends one blocking HTTP/1.1 request per call over a fresh TCP connection with Boost.Beast and
 * returns the status, headers and body. get, post, patch and del all funnel into request. The JSON
 * verbs send the dumped body, and each verb adds a bearer header only when a token is given. When
 * from() has set a local address, the socket is bound to it before connecting, so the server sees
 * that address as the peer.
 */
#include "http_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>

namespace velmora::test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

HttpResult HttpClient::request(const std::string& method, const std::string& target,
                               const std::optional<std::string>& body,
                               const Headers& headers) const {
  net::io_context ioc;
  tcp::resolver resolver(ioc);
  beast::tcp_stream stream(ioc);
  if (local_address_.empty()) {
    // Without a local address, the host is resolved by name and each resolved address is tried in
    // turn.
    stream.connect(resolver.resolve(host_, std::to_string(port_)));
  } else {
    // Connecting to a list of addresses would reopen the socket and lose the binding.
    stream.socket().open(tcp::v4());
    // Port 0 lets the system pick the source port; only the source address is fixed.
    stream.socket().bind(tcp::endpoint(net::ip::make_address(local_address_), 0));
    stream.connect(tcp::endpoint(net::ip::make_address(host_), port_));
  }
  http::request<http::string_body> req{http::string_to_verb(method), target, 11};
  req.set(http::field::host, host_);
  for (const auto& [name, value] : headers) req.set(name, value);
  if (body) {
    // A JSON content type is set only when the caller gave none, so form posts keep their own.
    if (req.find(http::field::content_type) == req.end())
      req.set(http::field::content_type, "application/json");
    req.body() = *body;
  }
  // prepare_payload sets Content-Length from the body, and keep_alive(false) asks the server to
  // close after this one exchange.
  req.prepare_payload();
  req.keep_alive(false);
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // The raised body limit keeps large responses from being cut off by the parser's default.
  parser.body_limit(64 * 1024 * 1024);
  http::read(stream, buffer, parser);
  auto res = parser.release();
  HttpResult out;
  out.status = int(res.result_int());
  for (const auto& field : res) {
    std::string name(field.name_string());
    // Names are lower-cased so that HttpResult::header finds them by lower-case name, whatever
    // case the server sent.
    for (auto& c : name) c = char(std::tolower((unsigned char)c));
    out.headers[name] = std::string(field.value());
  }
  out.body = res.body();
  beast::error_code ec;
  // Errors from shutdown are ignored because the server may already have closed its end.
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return out;
}

namespace {
Headers auth(const std::string& token) {
  // An empty token sends no Authorization header.
  if (token.empty()) return {};
  return {{"Authorization", "Bearer " + token}};
}
}  // namespace

HttpResult HttpClient::get(const std::string& path, const std::string& token) const {
  return request("GET", path, std::nullopt, auth(token));
}

HttpResult HttpClient::post(const std::string& path, const json& body,
                            const std::string& token) const {
  return request("POST", path, body.dump(), auth(token));
}

HttpResult HttpClient::patch(const std::string& path, const json& body,
                             const std::string& token) const {
  return request("PATCH", path, body.dump(), auth(token));
}

HttpResult HttpClient::del(const std::string& path, const std::string& token) const {
  return request("DELETE", path, std::nullopt, auth(token));
}

}  // namespace velmora::test
