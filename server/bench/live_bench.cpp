// Measures a running velmora-server from outside: statistics and history latency on a large
// account, the delay from a start call to its live message on another socket, and the cost of
// many idle live sockets. Usage: velmora-server-bench PORT SERVER_PID EMAIL PASSWORD
#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "http_client.hpp"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using velmora::test::HttpClient;

// Milliseconds on the steady clock since t, kept as a fraction.
double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// v is taken by value, so sorting leaves the caller's samples in order. The index is floor(p *
// size), capped at the last element. With 200 samples, p = 0.99 picks index 198 and p = 1.0 is
// capped to 199, the maximum.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// Reads the resident set size, in KiB, from the Linux status file. stol skips the spaces after the
// label and stops at the " kB" unit. The result is 0 when the file or the line is missing.
long rss_kib(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

struct Socket {
  explicit Socket(net::io_context& ioc) : ws(ioc) {}
  websocket::stream<net::ip::tcp::socket> ws;
};

std::unique_ptr<Socket> connect_live(net::io_context& ioc, unsigned short port,
                                     const std::string& token) {
  auto s = std::make_unique<Socket>(ioc);
  net::ip::tcp::endpoint ep(net::ip::make_address("127.0.0.1"), port);
  s->ws.next_layer().connect(ep);
  // Nagle is off, so a small live frame is not held back by the kernel, which would inflate the
  // delays measured.
  s->ws.next_layer().set_option(net::ip::tcp::no_delay(true));
  // The access token rides in the query string of the live path. The handshake blocks until the
  // upgrade is done.
  s->ws.handshake("127.0.0.1", "/ws/time-tracking/?token=" + token);
  return s;
}

// Blocks for one whole frame. A frame that is not JSON throws from json::parse.
json read_message(Socket& s) {
  boost::beast::flat_buffer buffer;
  s.ws.read(buffer);
  return json::parse(boost::beast::buffers_to_string(buffer.data()));
}

// Reads until a message of `type` arrives.
void await(Socket& s, const std::string& type) {
  // Messages of any other type are dropped. This blocks for as long as that type never arrives.
  while (read_message(s).value("type", "") != type) {
  }
}

void report(const char* name, double value, double target, const char* unit) {
  std::printf("%-34s %9.2f %s (%.2fx the %.0f %s target; below 1 is within)\n", name, value, unit,
              value / target, target, unit);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: velmora-server-bench PORT SERVER_PID EMAIL PASSWORD\n";
    return 2;
  }
  // stoi throws on a non-numeric argument, which ends the run.
  const auto port = static_cast<unsigned short>(std::stoi(argv[1]));
  const int pid = std::stoi(argv[2]);
  HttpClient http(port);
  auto login = http.post("/api/auth/login/", {{"email", argv[3]}, {"password", argv[4]}});
  if (login.status != 200) {
    std::cerr << "velmora-server-bench: sign-in failed: " << login.body << "\n";
    return 1;
  }
  const std::string token = login.body_json()["tokens"]["access"];
  int failures = 0;

  // Statistics of the current year and 60 weeks of one area's history.
  auto timed_get = [&](const std::string& path, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
      auto t = Clock::now();
      auto res = http.get(path, token);
      times.push_back(ms_since(t));
      if (res.status != 200) {
        std::cerr << path << ": " << res.status << " " << res.body << "\n";
        ++failures;
        break;
      }
    }
    return percentile(times, 0.5);
  };
  auto areas = http.get("/api/areas/", token).body_json();
  auto activities = http.get("/api/activities/", token).body_json();
  // The first trackable activity; it stays 0 when there is none.
  std::int64_t activity = 0;
  for (const auto& a : activities)
    if (a["trackable"].get<bool>()) {
      activity = a["id"];
      break;
    }
  report("statistics/ year, p50",
         timed_get("/api/statistics/?group_by=activity&period_type=year", 50), 20, "ms");
  report("statistics/ year by area, p50",
         timed_get("/api/statistics/?group_by=area&period_type=year", 50), 20, "ms");
  report("statistics/history/ 60 weeks, p50",
         timed_get("/api/statistics/history/?item_type=area&item_id=" +
                       std::to_string(areas[0]["id"].get<std::int64_t>()) +
                       "&period_type=week&count=60",
                   50),
         20, "ms");

  // From the answer of a start on one connection to "tracking_started" on another socket.
  net::io_context ioc;
  auto listener = connect_live(ioc, port, token);
  std::vector<double> after_answer, after_request;
  // Each round starts tracking, waits for the live message, stops, and waits for tracking_stopped.
  // The next round therefore begins with nothing running and with this round's messages read off
  // the listener.
  for (int i = 0; i < 200; ++i) {
    auto sent = Clock::now();
    auto res = http.post("/api/time-tracking/start/", {{"activity_id", activity}}, token);
    auto answered = Clock::now();
    if (res.status != 201) {
      std::cerr << "start: " << res.status << " " << res.body << "\n";
      ++failures;
      break;
    }
    json m;
    do m = read_message(*listener);
    while (m.value("type", "") != "tracking_started" && m.value("type", "") != "tracking_switched");
    auto arrived = Clock::now();
    // Time after the HTTP answer came back; a message that was already waiting in the socket
    // counts as 0.
    after_answer.push_back(
        std::max(0.0, std::chrono::duration<double, std::milli>(arrived - answered).count()));
    after_request.push_back(std::chrono::duration<double, std::milli>(arrived - sent).count());
    http.post("/api/time-tracking/stop/", json::object(), token);
    await(*listener, "tracking_stopped");
  }
  report("start answer -> live message, p99", percentile(after_answer, 0.99), 10, "ms");
  std::printf("%-34s %9.2f ms (start request sent -> live message, p99)\n", "",
              percentile(after_request, 0.99));

  // 1,000 idle sockets: memory of the service and the time for one change to reach them all.
  long rss_before = rss_kib(pid);
  std::vector<std::unique_ptr<Socket>> idle;
  for (int i = 0; i < 1000; ++i) idle.push_back(connect_live(ioc, port, token));
  // A pong on each socket shows the server has taken it in before memory is read again.
  for (auto& s : idle) {  // every socket has joined once it answers
    s->ws.write(net::buffer(std::string(R"({"type":"ping"})")));
    await(*s, "pong");
  }
  long rss_after = rss_kib(pid);
  report("resident memory, 1,000 sockets", double(rss_after) / 1024.0, 100, "MiB");
  std::printf("%-34s %9.2f MiB more than before they opened\n", "",
              double(rss_after - rss_before) / 1024.0);
  std::vector<double> fanout;
  for (int i = 0; i < 10; ++i) {
    auto t = Clock::now();
    // Even rounds start and odd rounds stop, so after ten rounds nothing is being tracked.
    auto path = i % 2 ? "/api/time-tracking/stop/" : "/api/time-tracking/start/";
    http.post(path, {{"activity_id", activity}}, token);
    const char* type = i % 2 ? "tracking_stopped" : "tracking_started";
    // The round ends when all 1,000 idle sockets and the listener have seen the message, so the
    // time is to the slowest of them.
    for (auto& s : idle) await(*s, type);
    await(*listener, type);
    fanout.push_back(ms_since(t));
  }
  std::printf("%-34s %9.2f ms p50, %.2f ms max (request -> the last of 1,001 sockets)\n",
              "broadcast to 1,000 sockets", percentile(fanout, 0.5), percentile(fanout, 1.0));
  return failures ? 1 : 0;
}
