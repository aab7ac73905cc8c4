#pragma once

// For the room's tests against the Python signalling server
// (tests/fixtures/signal_server.py): starting it, reading its JSON events
// and pointing this process's engine at it.
//
//   rtcbase::testing::FixtureProcess server;
//   int port = 0;
//   ASSERT_TRUE(StartSignalServer(&server, &port));
//   NYXEngineImp* engine = StartRoomEngine(&listener, port, "room-data");

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"

namespace rtcimp {
namespace testing {

// The number a JSON event line gives |key|, as text; empty when none.
inline std::string Field(const std::string& line, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\": (-?[0-9]+)");
  return std::regex_search(line, m, re) ? m[1].str() : std::string();
}

// The test media server program of this build (a free room's media go
// through it), in a folder above this program's; empty when not built.
inline std::string MediaServerProgram() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  std::string dir = n > 0 ? std::string(exe, n) : std::string();
  while (dir.find('/') != std::string::npos) {
    dir.erase(dir.find_last_of('/'));
    const std::string candidate =
        dir + "/tests/fixtures/media_server/media_server";
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::string();
}

// Starts the server and reads the port it listens on; false when
// NYX_FIXTURES_DIR is unset or the server did not come up in |limitMs|.
inline bool StartSignalServer(rtcbase::testing::FixtureProcess* server,
                              int* port,
                              int limitMs = 10000) {
  const char* dir = getenv("NYX_FIXTURES_DIR");
  if (!dir)
    return false;
  const std::string fixtures = dir;
  if (!server->Start({"/usr/bin/python3", fixtures + "/signal_server.py",
                      fixtures + "/../../sdk/nyxbase/src/pdu"}))
    return false;
  std::string line;
  if (!server->ReadLine(&line, limitMs))
    return false;
  *port = atoi(Field(line, "port").c_str());
  return *port > 0;
}

// This process's engine, working with the server on |port| as its room
// server (not a cluster); null when its init fails.
inline NYXEngineImp* StartRoomEngine(NullEngineListener* listener,
                                     int port,
                                     const std::string& partner) {
  NYXEngineImp* engine = NYXEngineImp::instance();
  NYXEngineImp::setOemPartnerName(partner);
  const std::string server = "127.0.0.1:" + std::to_string(port);
  if (engine->initWithOEM(listener, server, partner) != 0)
    return nullptr;
  McuConfig config;
  config.isCluster = false;
  config.roomServerUri = server;
  engine->setMcuConfig(config);
  return engine;
}

}  // namespace testing
}  // namespace rtcimp
