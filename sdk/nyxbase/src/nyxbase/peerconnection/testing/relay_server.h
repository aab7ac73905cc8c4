#pragma once

// The fake signalling server (tests/fixtures/signal_server.py) on
// 127.0.0.1 in relay mode, for the peer-to-peer sessions' integration test
// and benchmark, with the helpers that read its JSON events. Free of gtest.
//
//   RelayServer server;
//   server.Start();                      // relaying from here on
//   ... connect signal sessions to server.port() ...
//   server.Next("\"ev\": \"open_req\"", kRelayStartMs)   // its node

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "room_cmd_2.1.0.pb.h"
#include "room_pdu_test_paths.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"

namespace rtcimp {
namespace testing {

constexpr int kRelayStartMs = 10000;

// The source tree: NYX_SOURCE_ROOT (the tests' environment), else where the
// schema's folder says it is (a benchmark started by hand).
inline std::string SourceRoot() {
  if (const char* root = getenv("NYX_SOURCE_ROOT"))
    return root;
  return std::string(ROOM_PDU_PROTO_DIR) + "/../../../..";
}

inline std::string JsonText(const std::string& line, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\": \"([^\"]*)\"");
  return std::regex_search(line, m, re) ? m[1].str() : std::string();
}
inline long JsonInt(const std::string& line, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\": (-?[0-9]+)");
  return std::regex_search(line, m, re) ? std::stol(m[1]) : -9999;
}

inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
inline std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The room's user list naming each (user id, node) as an attendee online,
// as the room server sends it under USER_INFO_MSG.
inline room_pdu::UserInfoMsg UserList(
    const std::vector<std::pair<std::string, int>>& users) {
  room_pdu::UserInfoMsg list;
  for (const auto& entry : users) {
    room_pdu::UserInfo* u = list.add_user();
    u->set_user_id(entry.first);
    u->set_user_name(entry.first);
    u->set_role(room_pdu::attendee);
    u->set_privileges(0);
    u->set_status(room_pdu::online);
    u->set_node_id(entry.second);
  }
  return list;
}

// The fake server, started in relay mode.
class RelayServer {
 public:
  bool Start() {
    if (!process_.Start({"/usr/bin/python3",
                         SourceRoot() + "/tests/fixtures/signal_server.py",
                         ROOM_PDU_PROTO_DIR}))
      return false;
    std::string line;
    if (!process_.ReadLine(&line, kRelayStartMs))
      return false;
    port_ = static_cast<int>(JsonInt(line, "port"));
    return port_ > 0 && Command("{\"cmd\": \"relay\", \"on\": true}");
  }
  int port() const { return port_; }

  bool Command(const std::string& json) {
    return process_.Write(json) && !Next("\"ev\": \"done\"", kRelayStartMs).empty();
  }
  // A packet from the server itself to |node|.
  bool Send(int node,
            room_pdu::RoomPduType type,
            const google::protobuf::MessageLite& body) {
    return Command("{\"cmd\": \"send\", \"node\": " + std::to_string(node) +
                   ", \"type\": " + std::to_string(type) + ", \"dst\": " +
                   std::to_string(node) + ", \"body_hex\": \"" +
                   Hex(body.SerializePartialAsString()) + "\"}");
  }
  // Reads events until one contains |needle| (returned) or the time is up
  // (empty); |on_event| sees every event read.
  std::string Next(const std::string& needle, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(limit_ms);
    do {
      std::string line;
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(
              end - std::chrono::steady_clock::now())
              .count());
      while (process_.ReadLine(&line, left > 0 ? std::min(left, 20) : 0)) {
        events_.push_back(line);
        if (on_event)
          on_event(line);
        if (line.find(needle) != std::string::npos)
          return line;
      }
    } while (std::chrono::steady_clock::now() < end);
    return std::string();
  }
  const std::vector<std::string>& events() const { return events_; }
  std::function<void(const std::string&)> on_event;

 private:
  rtcbase::testing::FixtureProcess process_;
  int port_ = 0;
  std::vector<std::string> events_;
};

}  // namespace testing
}  // namespace rtcimp
