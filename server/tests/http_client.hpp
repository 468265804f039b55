#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

using nlohmann::json;

struct HttpResult {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  json body_json() const { return body.empty() ? json() : json::parse(body); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// A blocking HTTP/1.1 client, one connection per request.
class HttpClient {
 public:
  explicit HttpClient(unsigned short port, std::string host = "127.0.0.1")
      : host_(std::move(host)), port_(port) {}

  // The same client connecting from another local address (any of 127.0.0.0/8), so that the
  // service sees another peer.
  HttpClient from(std::string local_address) const {
    HttpClient other = *this;
    other.local_address_ = std::move(local_address);
    return other;
  }

  HttpResult request(const std::string& method, const std::string& target,
                     const std::optional<std::string>& body = std::nullopt,
                     const Headers& headers = {}) const;

  // JSON helpers; `token` adds the bearer header when not empty.
  HttpResult get(const std::string& path, const std::string& token = "") const;
  HttpResult post(const std::string& path, const json& body, const std::string& token = "") const;
  HttpResult patch(const std::string& path, const json& body, const std::string& token = "") const;
  HttpResult del(const std::string& path, const std::string& token = "") const;

 private:
  std::string host_;
  unsigned short port_;
  std::string local_address_;
};

}  // namespace velmora::test
