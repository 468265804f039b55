/*
 * Sends one form POST and waits for its answer on a private one-thread io_context, so the caller's
 * thread blocks instead of using the service's I/O threads. post_form parses the address and
 * make_request builds the request. The run coroutine resolves, connects, adds TLS for https and
 * hands the stream to exchange. Network and protocol errors inside run become an error text naming
 * the step that failed. If the coroutine has not set done in time, post_form replaces the whole
 * result with a timeout message.
 */
#include "net/form_post.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace velmora {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t kAnswerLimit = 256 * 1024;

http::request<http::string_body> make_request(const Url& url, const FormFields& fields) {
  http::request<http::string_body> req{http::verb::post, url.target, 11};
  // IPv6 hosts regain their brackets for the Host header, and the port is added only when it is
  // not the scheme's default, as in "[::1]:8080".
  std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
  bool default_port = url.port == (url.tls ? "443" : "80");
  req.set(http::field::host, default_port ? host : host + ":" + url.port);
  req.set(http::field::content_type, "application/x-www-form-urlencoded");
  req.set(http::field::accept, "application/json");
  req.set(http::field::user_agent, "velmora-server");
  req.body() = form_body(fields);
  // One request per connection; prepare_payload then sets Content-Length for the encoded body.
  req.keep_alive(false);
  req.prepare_payload();
  return req;
}

template <class Stream>
net::awaitable<void> exchange(Stream& stream, http::request<http::string_body>& req,
                              FormPostResult& out) {
  co_await http::async_write(stream, req, net::use_awaitable);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // An answer body over 256 KiB makes async_read throw a system_error, which run reports like any
  // network error.
  parser.body_limit(kAnswerLimit);
  co_await http::async_read(stream, buffer, parser, net::use_awaitable);
  // Any HTTP status is recorded as is; a 4xx or 5xx answer is not turned into an error here.
  out.status = int(parser.get().result_int());
  out.body = parser.get().body();
}

net::awaitable<void> run(const Url& url, http::request<http::string_body> req, FormPostResult& out,
                         bool& done) {
  auto executor = co_await net::this_coro::executor;
  // step names what was in progress when an error is thrown, giving messages such as "could not
  // connect (...)".
  const char* step = "find the host";
  try {
    tcp::resolver resolver(executor);
    auto endpoints = co_await resolver.async_resolve(url.host, url.port, net::use_awaitable);
    step = "connect";
    if (!url.tls) {
      beast::tcp_stream stream(executor);
      co_await stream.async_connect(endpoints, net::use_awaitable);
      step = "exchange";
      co_await exchange(stream, req, out);
    } else {
      ssl::context context(ssl::context::tls_client);
      context.set_default_verify_paths();
      context.set_verify_mode(ssl::verify_peer);
      beast::ssl_stream<beast::tcp_stream> stream(executor, context);
      // Servers that host several names need the name to pick the certificate.
      if (!SSL_set_tlsext_host_name(stream.native_handle(), url.host.c_str()))
        throw beast::system_error(
            beast::error_code(static_cast<int>(::ERR_get_error()), net::error::get_ssl_category()));
      stream.set_verify_callback(ssl::host_name_verification(url.host));
      co_await beast::get_lowest_layer(stream).async_connect(endpoints, net::use_awaitable);
      step = "make a secure connection";
      co_await stream.async_handshake(ssl::stream_base::client, net::use_awaitable);
      step = "exchange";
      co_await exchange(stream, req, out);
    }
  } catch (const beast::system_error& e) {
    out.status = 0;
    out.error = std::string("could not ") + step + " (" + e.code().message() + ")";
  }
  done = true;
}

}  // namespace

FormPostResult post_form(const std::string& address, const FormFields& fields,
                         std::chrono::milliseconds timeout) {
  FormPostResult out;
  auto url = Url::parse(address);
  if (!url) {
    out.error = "the address " + address + " is not an http or https address";
    return out;
  }
  // ioc is declared after out and done, so it is destroyed before the two values the coroutine
  // writes to.
  net::io_context ioc(1);
  bool done = false;
  net::co_spawn(ioc, run(*url, make_request(*url, fields), out, done), net::detached);
  // Returns once the coroutine finishes or the timeout passes, whichever comes first.
  ioc.run_for(timeout);
  if (!done) {
    // A late coroutine may have filled part of out, so out is cleared and left holding only the
    // timeout error.
    out = FormPostResult{};
    auto ms = timeout.count();
    std::string seconds = std::to_string(ms / 1000);
    // Whole seconds print bare, as 2000 gives "2". Otherwise three decimals follow: 1500 gives
    // "1.500", and 250 gives "0.250" (1250 without its first digit).
    if (ms % 1000) seconds += "." + std::to_string(ms % 1000 + 1000).substr(1);
    out.error = "no answer within " + seconds + " seconds";
    out.timed_out = true;
  }
  return out;
}

}  // namespace velmora
