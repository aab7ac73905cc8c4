#pragma once

// Runs tests/fixtures/rtsp_server.py (GStreamer's RTSP server on 127.0.0.1,
// serving /test: 320x240 H.264 colour bars and an A-law tone at 8 kHz) with
// /usr/bin/python3 for the lifetime of the object. The server prints its
// port first.

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "webrtc/base/testing/http_fixture_server.h"

namespace rtcimp {
namespace testing {

class RtspFixtureServer {
 public:
  explicit RtspFixtureServer(int tone_hz) {
    const std::string script =
        rtc::HttpFixtureServer::FixturesDir() + "/rtsp_server.py";
    if (access(script.c_str(), R_OK) != 0) {
      error_ = "no fixture at " + script;
      return;
    }
    if (!process_.Start({"/usr/bin/python3", script, "--tone",
                         std::to_string(tone_hz)})) {
      error_ = "cannot start /usr/bin/python3";
      return;
    }
    // GStreamer's first start in a while reads its plugin registry.
    std::string line;
    if (process_.ReadLine(&line, 20000))
      port_ = atoi(line.c_str());
    if (port_ <= 0)
      error_ = "the RTSP server printed no port";
  }

  // Ends the server now, as a camera that goes away.
  void Stop() { process_.Stop(); }
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  std::string url() const {
    return "rtsp://127.0.0.1:" + std::to_string(port_) + "/test";
  }

 private:
  rtcbase::testing::FixtureProcess process_;
  int port_ = -1;
  std::string error_;
};

}  // namespace testing
}  // namespace rtcimp
