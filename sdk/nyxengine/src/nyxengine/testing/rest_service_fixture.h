#pragma once

// The fake REST and meeting service of the engine's tests
// (tests/fixtures/rest_service.py) for the lifetime of the object: HTTP, or
// HTTPS with a test CA. A test scripts its replies and keys and reads back
// every request the service received, with the query decoded by Python.
//
//   RestServiceFixture service(RestServiceFixture::kHttps);
//   service.SetKeys("ak", "sk");
//   service.SetReply("/rtc/room/get", 200, "{\"ret\":0,\"room_id\":\"r1\"}");
//   ... the client under test calls service.url() ...
//   ServiceRequest request;
//   ASSERT_TRUE(service.NextRequest(&request));

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "src/nyxbase/rtbase64.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"

namespace rtcimp {
namespace testing {

struct ServiceRequest {
  std::string method;
  std::string path;
  std::string target;  // as it came: path and raw query
  std::vector<std::pair<std::string, std::string>> query;
  std::map<std::string, std::string> headers;
  std::string body;  // the raw bytes

  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const auto& param : query)
      result.push_back(param.first);
    return result;
  }
  // The decoded value of the first parameter |name|; "<none>" without one.
  std::string param(const std::string& name) const {
    for (const auto& p : query) {
      if (p.first == name)
        return p.second;
    }
    return "<none>";
  }
};

class RestServiceFixture {
 public:
  enum Scheme { kHttp, kHttps };

  // Waits for the service to be up (certificates made) for ten seconds at
  // most.
  explicit RestServiceFixture(Scheme scheme) : scheme_(scheme) {
    const std::string script = FixturesDir() + "/rest_service.py";
    if (access(script.c_str(), R_OK) != 0) {
      error_ = "no fixture at " + script + " (set NYX_FIXTURES_DIR)";
      return;
    }
    std::vector<std::string> argv = {"/usr/bin/python3", script};
    if (scheme == kHttps)
      argv.push_back("--tls");
    if (!process_.Start(argv)) {
      error_ = "cannot start /usr/bin/python3";
      return;
    }
    std::string line;
    if (!process_.ReadLine(&line, 10000)) {
      error_ = "the service printed no port";
      return;
    }
    std::istringstream words(line);
    words >> port_ >> ca_ >> other_ca_;
    if (port_ <= 0 || (scheme == kHttps && other_ca_.empty()))
      error_ = "unexpected first line: " + line;
  }

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  // The CA that signed the service's certificate, and one that did not.
  const std::string& ca() const { return ca_; }
  const std::string& other_ca() const { return other_ca_; }
  // The server URL a client is given.
  std::string url() const {
    return (scheme_ == kHttps ? "https://localhost:" : "http://127.0.0.1:") +
           std::to_string(port_);
  }

  // The service then checks the digest of /rtc/auth/valid and the token of
  // every later request.
  bool SetKeys(const std::string& access_key, const std::string& secret_key) {
    Json::Value command;
    command["keys"]["access_key"] = access_key;
    command["keys"]["secret_key"] = secret_key;
    return Command(command);
  }
  // Every later request for |path| gets this reply; a held one waits for
  // Release; with |reset| the connection is reset instead.
  bool SetReply(const std::string& path,
                int status,
                const std::string& body,
                int delay_ms = 0,
                bool hold = false,
                bool reset = false) {
    Json::Value command;
    command["reply"]["path"] = path;
    command["reply"]["status"] = status;
    command["reply"]["body"] = body;
    command["reply"]["delay_ms"] = delay_ms;
    command["reply"]["hold"] = hold;
    if (reset)
      command["reply"]["reset"] = true;
    return Command(command);
  }
  // The same with a body of any bytes (sent as image/jpeg).
  bool SetReplyBytes(const std::string& path,
                     int status,
                     const std::string& bytes) {
    Json::Value command;
    command["reply"]["path"] = path;
    command["reply"]["status"] = status;
    command["reply"]["body_b64"] = rtcbase::RtBase64::encode(bytes);
    return Command(command);
  }
  // Every later request for |path| gets the hostile answer |kind| of
  // rest_service.py ("huge", "endless", "trickle", "short", "wrong_type",
  // "garbage") with its size and byte interval.
  bool SetHostileReply(const std::string& path,
                       const std::string& kind,
                       int64_t size = 1 << 20,
                       int interval_ms = 200) {
    Json::Value command;
    command["reply"]["path"] = path;
    command["reply"]["hostile"] = kind;
    command["reply"]["size"] = static_cast<Json::Int64>(size);
    command["reply"]["interval_ms"] = interval_ms;
    return Command(command);
  }
  // What the service said of the next hostile answer it ended: path, kind
  // and the bytes it sent, waiting |timeout_ms| at most.
  bool NextHostile(Json::Value* answer, int timeout_ms = 10000) {
    while (hostile_.empty()) {
      std::string line;
      if (!process_.ReadLine(&line, timeout_ms))
        return false;
      Keep(line);
    }
    *answer = hostile_.front();
    hostile_.pop_front();
    return true;
  }
  // What the service read of the next whiteboard upload (see
  // rest_service.py), waiting |timeout_ms| at most.
  bool NextUpload(Json::Value* upload, int timeout_ms = 10000) {
    while (uploads_.empty()) {
      std::string line;
      if (!process_.ReadLine(&line, timeout_ms))
        return false;
      Keep(line);
    }
    *upload = uploads_.front();
    uploads_.pop_front();
    return true;
  }
  // The account platform's settings (see rest_service.py): the QR signing
  // text, the photo folder and the address book's size.
  bool SetAccount(const std::string& qr_key,
                  const std::string& photos,
                  int persons,
                  int departments) {
    Json::Value command;
    command["account"]["qr_key"] = qr_key;
    if (!photos.empty())
      command["account"]["photos"] = photos;
    command["account"]["address_book"]["persons"] = persons;
    command["account"]["address_book"]["departments"] = departments;
    return Command(command);
  }
  bool Release(const std::string& path) {
    Json::Value command;
    command["release"] = path;
    return Command(command);
  }
  // Waits until |count| scripted answers for |path| have been written in
  // all.
  bool WaitServed(const std::string& path, int count, int timeout_ms = 10000) {
    while (served_[path] < count) {
      std::string line;
      if (!process_.ReadLine(&line, timeout_ms))
        return false;
      Keep(line);
    }
    return true;
  }

  // The next request the service received, waiting |timeout_ms| at most.
  bool NextRequest(ServiceRequest* request, int timeout_ms = 10000) {
    while (requests_.empty()) {
      std::string line;
      if (!process_.ReadLine(&line, timeout_ms))
        return false;
      Keep(line);
    }
    *request = requests_.front();
    requests_.pop_front();
    return true;
  }
  // Whether a request arrives within |timeout_ms|; none is kept.
  bool HasRequest(int timeout_ms) {
    ServiceRequest ignored;
    return NextRequest(&ignored, timeout_ms);
  }

 private:
  static std::string FixturesDir() {
    const char* env = getenv("NYX_FIXTURES_DIR");
    if (env && *env)
      return env;
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir = n > 0 ? std::string(exe, n) : std::string();
    while (dir.find('/') != std::string::npos) {
      dir.erase(dir.find_last_of('/'));
      const std::string candidate = dir + "/tests/fixtures";
      if (access((candidate + "/rest_service.py").c_str(), R_OK) == 0)
        return candidate;
    }
    return "tests/fixtures";
  }

  bool Command(const Json::Value& command) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    if (!process_.Write(Json::writeString(writer, command)))
      return false;
    std::string line;
    while (process_.ReadLine(&line, 10000)) {
      if (line == "ok")
        return true;
      Keep(line);
    }
    return false;
  }

  // A request line goes to the queue; an answer is counted.
  void Keep(const std::string& line) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::istringstream in(line);
    std::string errors;
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject())
      return;
    if (root["served"].isString()) {
      ++served_[root["served"].asString()];
      return;
    }
    if (root["upload"].isObject()) {
      uploads_.push_back(root["upload"]);
      return;
    }
    if (root["hostile"].isObject()) {
      hostile_.push_back(root["hostile"]);
      return;
    }
    if (!root["request"].isObject())
      return;
    const Json::Value& r = root["request"];
    ServiceRequest request;
    request.method = r["method"].asString();
    request.path = r["path"].asString();
    request.target = r["target"].asString();
    for (const Json::Value& pair : r["query"])
      request.query.emplace_back(pair[0u].asString(), pair[1u].asString());
    for (const std::string& name : r["headers"].getMemberNames())
      request.headers[name] = r["headers"][name].asString();
    request.body = rtcbase::RtBase64::decode(r["body_b64"].asString());
    requests_.push_back(request);
  }

  const Scheme scheme_;
  rtcbase::testing::FixtureProcess process_;
  std::deque<ServiceRequest> requests_;
  std::deque<Json::Value> uploads_;
  std::deque<Json::Value> hostile_;
  std::map<std::string, int> served_;
  int port_ = -1;
  std::string ca_;
  std::string other_ca_;
  std::string error_;
};

}  // namespace testing
}  // namespace rtcimp
