// Frames of the room's signal channel as a stream session receives them:
// any bytes into OnReceive of a session whose user table knows a few
// nodes, so that announcements reach the resource table and the sinks.
// Nothing may fail a check, crash or hang; the session is made new for
// each input and its queued retries go with it.

#include <stddef.h>
#include <stdint.h>

#include <google/protobuf/stubs/logging.h>

#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/recording_sinks.h"
#include "src/nyxbase/peerconnection/testing/test_stream_session.h"
#include "webrtc/base/logging.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rtcimp::testing::FakeRoom room;
  static rtcimp::testing::RecordingVideoSink video;
  static rtcimp::testing::RecordingAudioSink audio;
  static rtcimp::testing::RecordingScreenSink screen;
  auto session = rtcimp::testing::TestStreamSession::Create(&room);
  session->setVideoSink(&video);
  session->setAudioSink(&audio);
  session->setScreenSink(&screen);
  session->setAutoAudioSubscrib((size & 1) != 0);
  session->setParams("self", 9, "", true, true, "", "", "", "", "udp", "opus");
  session->m_userId2NodeId->Add("ann", 5);
  session->m_userId2NodeId->Add("bob", 6);
  for (uint32_t id = 0; id < 40; ++id)
    session->AddPendingRequest(id, rtcimp::MediaId("self", "cam", 2));
  session->OnReceive(nullptr, reinterpret_cast<const char*>(data),
                     static_cast<int>(size));
  room.Clear();
  video.Clear();
  audio.Clear();
  screen.Clear();
  return 0;
}
