// Our peer connection, from the factory and used through its proxies from
// the test's own thread, in a real call with aiortc
// (tests/fixtures/aiortc_call_peer.py, its own process) on 127.0.0.1: ICE
// gathered by the factory's own allocator, DTLS-SRTP, BUNDLE and rtcp-mux;
// Opus and VP8 both ways, each side decoding what it receives, our video
// from a camera found through the device manager; a data channel echoing
// text and binary; the statistics of the running call; and the close. Then
// the same call with our side relay-only through coturn, over UDP and over
// TCP; through aiortc's server-reflexive candidate; and on the machine's
// own sound system.

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/paced_devices.h"
#include "talk/app/webrtc/peerconnection.h"
#include "talk/app/webrtc/statscollector.h"
#include "talk/app/webrtc/testing/aiortc_call.h"
#include "talk/app/webrtc/testing/connected_pair.h"
#include "talk/app/webrtc/webrtcmediaengine.h"
#include "talk/media/devices/win32devicemanager.h"
#include "talk/media/webrtc/webrtcvoe.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "talk/session/media/channelmanager.h"
#include "talk/session/media/mediasession.h"
#include "talk/session/media/audiomonitor.h"
#include "webrtc/video/frame_callbacks.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/audio_conference_mixer_defines.h"
#include "webrtc/voice/channel.h"
#include "webrtc/voice/include/voe_dtmf.h"
#include "talk/session/media/channel.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/sslidentity.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/base/testing/ping_namespace.h"
#include "webrtc/ice/base/testing/turnserver_launcher.h"
#include "webrtc/ice/base/transport.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace webrtc {
namespace {

using testing::AiortcCallPeer;
using testing::ChannelRecorder;
using testing::ConnectedPair;
using testing::CountingRenderer;
using testing::CreateResult;
using testing::FactoryHarness;
using testing::JsonNumber;
using testing::RecordingObserver;
using testing::SetResult;
using testing::WaitFor;

const double kOurToneHz = 440;
const double kTheirToneHz = 660;

// Values of the statistics reports the call reads.
const int kStatsActiveConnection = 0;
const int kStatsCandidateType = 29;
const int kStatsCodecName = 31;
const int kStatsLocalCandidateType = 74;
const int kStatsRemoteCandidateType = 86;
const int kStatsWritable = 102;

// Renders the video of every remote stream it hears of.
class CallObserver : public RecordingObserver {
 public:
  void OnAddStream(MediaStreamInterface* stream) override {
    RecordingObserver::OnAddStream(stream);
    for (const auto& track : stream->GetVideoTracks())
      track->AddRenderer(&renderer);
  }
  CountingRenderer renderer;
};

// Counts the encoded frames of one track, on the encoder's thread.
class EncodedCounter : public EncodedFrameObserver {
 public:
  void EncodedFrameCallback(const EncodedFrame&) override { ++frames; }
  std::atomic<int> frames{0};
};

class StatsResult : public StatsObserver {
 public:
  void OnComplete(const StatsReports& r) override {
    std::lock_guard<std::mutex> lock(mutex_);
    reports = r;
    done = true;
  }
  std::mutex mutex_;
  bool done = false;
  StatsReports reports;
};

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string Value(const StatsReport& report, int name) {
  const StatsReport::Value* v = report.FindValue(name);
  return v ? v->ToString() : "";
}

// What both applied descriptions must say, whichever side made them: one
// BUNDLE group over every content, rtcp-mux on the media contents, and
// Opus and VP8 as the codecs (an answer lists the chosen one first).
void ExpectNegotiated(const SessionDescriptionInterface* applied,
                      const std::string& which) {
  ASSERT_NE(nullptr, applied) << which;
  const cricket::SessionDescription* desc = applied->description();
  const cricket::ContentGroup* bundle =
      desc->GetGroupByName(cricket::GROUP_TYPE_BUNDLE);
  ASSERT_NE(nullptr, bundle) << which;
  EXPECT_EQ(3u, desc->contents().size()) << which;
  for (const cricket::ContentInfo& content : desc->contents())
    EXPECT_TRUE(bundle->HasContentName(content.name))
        << which << ": " << content.name << " outside BUNDLE";
  const cricket::ContentInfo* audio = cricket::GetFirstAudioContent(desc);
  const cricket::ContentInfo* video = cricket::GetFirstVideoContent(desc);
  ASSERT_TRUE(audio && video) << which;
  const auto* audio_desc =
      static_cast<const cricket::AudioContentDescription*>(audio->description);
  const auto* video_desc =
      static_cast<const cricket::VideoContentDescription*>(video->description);
  EXPECT_TRUE(audio_desc->rtcp_mux()) << which;
  EXPECT_TRUE(video_desc->rtcp_mux()) << which;
  std::vector<std::string> audio_codecs, video_codecs;
  for (const auto& codec : audio_desc->codecs())
    audio_codecs.push_back(Upper(codec.name));
  for (const auto& codec : video_desc->codecs())
    video_codecs.push_back(Upper(codec.name));
  ASSERT_FALSE(audio_codecs.empty()) << which;
  ASSERT_FALSE(video_codecs.empty()) << which;
  if (applied->type() == SessionDescriptionInterface::kAnswer) {
    EXPECT_EQ("OPUS", audio_codecs[0]) << which;
    EXPECT_EQ("VP8", video_codecs[0]) << which;
  } else {
    EXPECT_NE(audio_codecs.end(),
              std::find(audio_codecs.begin(), audio_codecs.end(), "OPUS"))
        << which;
    EXPECT_NE(video_codecs.end(),
              std::find(video_codecs.begin(), video_codecs.end(), "VP8"))
        << which;
  }
}

// coturn's log shows how our allocations reached it: each client that
// came over TCP is logged as connected, one over UDP is not.
void ExpectAllocationsOver(const std::string& transport,
                           const std::string& log) {
  int allocations = 0;
  int tcp_clients = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    allocations += line.find("ALLOCATE processed, success") != std::string::npos;
    tcp_clients += line.find("tcp or tls connected to") != std::string::npos;
  }
  EXPECT_GT(allocations, 0) << log;
  if (transport == "tcp")
    EXPECT_GE(tcp_clients, allocations) << log;
  else
    EXPECT_EQ(0, tcp_clients) << log;
}

struct CallOptions {
  bool our_offer = true;
  // Relay-only through coturn over this transport ("udp" or "tcp"); empty
  // for host candidates.
  std::string relay;
  // coturn as STUN server of both sides, and aiortc offering its
  // server-reflexive candidates alone.
  bool reflexive = false;
  // The machine's own sound system (on a machine without a sound card,
  // ALSA's null device) in place of the virtual sound card.
  bool machine_sound = false;
};

const char kCameraName[] = "Nyx Test Camera";
const char kCameraPath[] = "/dev/v4l/by-id/usb-nyx-test-camera-video-index0";

class AiortcCallTest : public ::testing::TestWithParam<CallOptions> {
 protected:
  void SetUp() override {
    // NYX_TEST_LOG=1 shows the media stack's log of the call.
    if (getenv("NYX_TEST_LOG"))
      rtc::LogMessage::LogToDebug(rtc::LS_INFO);
    if (getenv("NYX_TEST_LOG"))
      rtc::LogMessage::LogTimestamps();
    NYX_REQUIRE_TOOL(nyx_os::test_tools::HasPythonModules({"aiortc"}),
                     "python3-aiortc");
    // The production allocator lists the machine's networks: in a
    // namespace of the test's own, with only a loopback interface, the
    // call stays on 127.0.0.1. Its threads and the peers it starts inherit
    // the namespace from this thread.
    NYX_REQUIRE_TOOL(netns_.ok(),
                     "a network namespace of the test's own (" +
                         netns_.error() + ")");
    harness_.reset(new FactoryHarness(!GetParam().machine_sound));
  }
  void TearDown() override { harness_.reset(); }

  void RunCall(const CallOptions& options);

  rtc::ScopedPingNamespace netns_;
  std::unique_ptr<FactoryHarness> harness_;
};

void AiortcCallTest::RunCall(const CallOptions& options) {
  PeerConnectionFactoryInterface* factory = harness_->factory();
  // Loopback networks are left out by default.
  PeerConnectionFactoryInterface::Options factory_options;
  factory_options.network_ignore_mask = 0;
  factory->SetOptions(factory_options);

  rtc::TempFolder folder;
  const std::string turn_log = folder.Path("turn.log");
  cricket::testing::TurnServerLauncher turn;
  PeerConnectionInterface::RTCConfiguration config;
  std::string aiortc_extra;
  if (!options.relay.empty() || options.reflexive) {
    NYX_REQUIRE_TOOL(cricket::testing::TurnServerLauncher::Available(),
                     "coturn");
    cricket::testing::TurnServerLauncher::Options turn_options;
    // A log file of the test's own: the server's output goes with its
    // folder when it stops, and reaches the file only as it ends.
    turn_options.extra_args = {"--verbose", "--log-file", turn_log};
    ASSERT_TRUE(turn.Start(turn_options)) << turn.Log();
  }
  if (!options.relay.empty()) {
    IceServer server;
    server.uri = "turn:" + turn.udp_address().ToString() +
                 "?transport=" + options.relay;
    server.username = turn.options().username;
    server.password = turn.options().password;
    config.servers.push_back(server);
    config.type = PeerConnectionInterface::kRelay;
  }
  if (options.reflexive) {
    const std::string stun = "stun:" + turn.udp_address().ToString();
    IceServer server;
    server.uri = stun;
    config.servers.push_back(server);
    aiortc_extra = "reflexive=" + stun;
  }

  std::unique_ptr<nyx_os::test_tools::SoundCardClock> sound_clock;
  if (harness_->sound()) {
    // The microphone plays our tone; the sound card runs on wall time.
    harness_->sound()->Modify(
        "mic", [](nyx_os::VirtualAudioSystem::Endpoint* e) {
          e->source = nyx_os::VirtualAudioSystem::Sine(kOurToneHz, 8000, 48000);
        });
    sound_clock.reset(new nyx_os::test_tools::SoundCardClock(harness_->sound()));
  }

  // Our camera, found and opened through the device manager as an
  // application does.
  webrtc::test::ScopedVirtualCameras cameras;
  nyx_os::VirtualCameraSystem::Device camera;
  camera.device.friendly_name = kCameraName;
  camera.device.device_path = kCameraPath;
  camera.formats = {webrtc::test::CameraFormat(
      nyx_os::CameraSubtype::kI420, nyx_os::test_tools::PatternCamera::kWidth,
      nyx_os::test_tools::PatternCamera::kHeight, 30)};
  cameras->AddDevice(camera);
  std::unique_ptr<cricket::DeviceManagerInterface> devices(
      cricket::DeviceManagerFactory::Create());
  rtc::scoped_refptr<cricket::VideoCapturer> capturer =
      harness_->worker()->Invoke<rtc::scoped_refptr<cricket::VideoCapturer>>(
          [&devices]() -> rtc::scoped_refptr<cricket::VideoCapturer> {
            cricket::Device device;
            if (!devices->Init() ||
                !devices->GetVideoCaptureDevice(kCameraName, &device))
              return nullptr;
            return devices->CreateVideoCapturer(device);
          });
  ASSERT_TRUE(capturer);

  CallObserver observer;
  // No allocator factory of the test's: the factory's own.
  rtc::scoped_refptr<PeerConnectionInterface> pc =
      factory->CreatePeerConnection(config, nullptr, nullptr, nullptr,
                                    &observer);
  ASSERT_TRUE(pc);
  PeerConnection* target = static_cast<PeerConnection*>(
      static_cast<PeerConnectionProxy*>(pc.get())->target());

  // Our media: the tone and the bars.
  rtc::scoped_refptr<MediaStreamInterface> stream =
      factory->CreateLocalMediaStream("ours");
  rtc::scoped_refptr<VideoSourceInterface> video_source =
      factory->CreateVideoSource(capturer.get(), nullptr);
  ASSERT_TRUE(video_source);
  ASSERT_TRUE(stream->AddTrack(
      factory->CreateAudioTrack("ours-a", factory->CreateAudioSource(nullptr))
          .get()));
  ASSERT_TRUE(stream->AddTrack(
      factory->CreateVideoTrack("ours-v", video_source.get()).get()));
  ASSERT_TRUE(pc->AddLocalStream(stream.get()));
  nyx_os::test_tools::PatternCamera pattern(&cameras.get(), kCameraPath);

  AiortcCallPeer aiortc;
  ASSERT_TRUE(aiortc.Start(options.our_offer ? "answer" : "offer",
                           folder.Path("aiortc.err"), aiortc_extra));

  ChannelRecorder received;
  rtc::scoped_refptr<DataChannelInterface> channel;
  auto apply_local = [&](CreateResult* created) {
    ASSERT_TRUE(WaitFor([&] {
      std::lock_guard<std::mutex> lock(created->mutex_);
      return created->done;
    }, 20000));
    ASSERT_EQ("", created->error);
    rtc::scoped_refptr<SetResult> set = new rtc::RefCountedObject<SetResult>();
    pc->SetLocalDescription(set.get(), created->description.release());
    ASSERT_TRUE(WaitFor([&] { return set->result != 0; }, 10000));
    ASSERT_EQ(1, set->result.load()) << set->error;
    // Every candidate in the description: aiortc takes no trickled ones.
    ASSERT_TRUE(
        WaitFor([&] { return observer.Has("ice-gathering 2"); }, 20000));
  };
  std::string their_sdp;
  auto apply_remote = [&](const std::string& type, const std::string& sdp) {
    their_sdp = sdp;
    SdpErrorInfo error;
    SessionDescriptionInterface* desc =
        CreateSessionDescription(type, sdp, &error);
    ASSERT_NE(nullptr, desc) << error.line << ": " << error.description;
    rtc::scoped_refptr<SetResult> set = new rtc::RefCountedObject<SetResult>();
    pc->SetRemoteDescription(set.get(), desc);
    ASSERT_TRUE(WaitFor([&] { return set->result != 0; }, 10000));
    ASSERT_EQ(1, set->result.load()) << set->error << "\n" << sdp;
  };

  const double started = testing::WallMs();
  if (options.our_offer) {
    channel = pc->CreateDataChannel("chat", nullptr);
    ASSERT_TRUE(channel);
    channel->SetObserver(&received);
    rtc::scoped_refptr<CreateResult> offer =
        new rtc::RefCountedObject<CreateResult>();
    pc->CreateOffer(offer.get(), nullptr);
    apply_local(offer.get());
    if (HasFatalFailure())
      return;
    std::string text;
    ASSERT_TRUE(pc->local_description()->ToString(&text));
    aiortc.SendSdp(text);
    std::string answer;
    ASSERT_TRUE(aiortc.ReadSdp(20000, &answer));
    apply_remote("answer", answer);
    if (HasFatalFailure())
      return;
  } else {
    std::string offer;
    ASSERT_TRUE(aiortc.ReadSdp(20000, &offer));
    apply_remote("offer", offer);
    if (HasFatalFailure())
      return;
    rtc::scoped_refptr<CreateResult> answer =
        new rtc::RefCountedObject<CreateResult>();
    pc->CreateAnswer(answer.get(), nullptr);
    apply_local(answer.get());
    if (HasFatalFailure())
      return;
    std::string text;
    ASSERT_TRUE(pc->local_description()->ToString(&text));
    aiortc.SendSdp(text);
    ASSERT_TRUE(WaitFor([&] { return !observer.remote_channels().empty(); },
                        20000));
    channel = observer.remote_channels()[0];
    channel->SetObserver(&received);
  }
  ExpectNegotiated(pc->local_description(), "ours");
  ExpectNegotiated(pc->remote_description(), "theirs");
  if (options.reflexive) {
    // Only the server's view of aiortc to connect through.
    EXPECT_NE(std::string::npos, their_sdp.find(" typ srflx")) << their_sdp;
    EXPECT_EQ(std::string::npos, their_sdp.find(" typ host")) << their_sdp;
  }

  // Connected on both sides, the channel open.
  ASSERT_TRUE(WaitFor([&] {
    return observer.Has("ice-connection 2") || observer.Has("ice-connection 3");
  }, 20000)) << ::testing::PrintToString(observer.events());
  std::string value;
  ASSERT_TRUE(aiortc.Expect("connection", 20000, &value));
  if (value != "connected") {
    ASSERT_TRUE(aiortc.Expect("connection", 20000, &value));
  }
  EXPECT_EQ("connected", value);
  RecordProperty("connected_ms",
                 static_cast<int>(testing::WallMs() - started));
  ASSERT_TRUE(WaitFor([&] {
    return channel->state() == DataChannelInterface::kOpen;
  }, 20000));

  // Data both ways: ours is echoed back, theirs arrives.
  ASSERT_TRUE(channel->Send(DataMessage(std::string("hello aiortc"), false)));
  const std::string binary("\x00\x01\xfe\xff", 4);
  ASSERT_TRUE(channel->Send(DataMessage(binary, true)));
  ASSERT_TRUE(aiortc.Expect("message", 10000, &value));
  EXPECT_EQ("str hello aiortc", value);
  ASSERT_TRUE(aiortc.Expect("message", 10000, &value));
  EXPECT_EQ("bytes 0001feff", value);
  aiortc.Send("send", "str hello corvala");
  ASSERT_TRUE(WaitFor([&] { return received.Count() >= 3; }, 10000));
  {
    std::lock_guard<std::mutex> lock(received.mutex_);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"hello aiortc", false}, {binary, true}, {"hello corvala", false}};
    EXPECT_EQ(expected, received.messages);
  }

  // Media both ways for a while.
  ASSERT_TRUE(WaitFor([&] { return observer.renderer.Frames() >= 45; }, 20000))
      << observer.renderer.Frames();
  if (harness_->sound()) {
    ASSERT_TRUE(WaitFor([&] {
      return testing::ToneDominance(harness_->sound()->Rendered("spk"), 2,
                                    kTheirToneHz) > 10;
    }, 20000)) << "no tone from aiortc at our speaker";
  }
  {
    std::lock_guard<std::mutex> lock(observer.renderer.mutex_);
    EXPECT_EQ(320, observer.renderer.width);
    EXPECT_EQ(240, observer.renderer.height);
    EXPECT_GT(observer.renderer.luma_range, 100);
  }
  // aiortc's findings, asked for again until its decoder has seen a
  // second of our video (a loaded machine encodes slower).
  double number = 0;
  for (int asked = 0; asked < 40; ++asked) {
    aiortc.Send("report", "");
    ASSERT_TRUE(aiortc.Expect("report", 10000, &value));
    if (JsonNumber(value, "video_frames", &number) && number >= 30)
      break;
    WaitFor([] { return false; }, 500);
  }
  if (harness_->sound()) {
    ASSERT_TRUE(JsonNumber(value, "audio_peak_hz", &number)) << value;
    EXPECT_NEAR(kOurToneHz, number, 5) << value;
  } else {
    // What the machine's microphone gives, but a stream of it.
    ASSERT_TRUE(JsonNumber(value, "audio_frames", &number)) << value;
    EXPECT_GT(number, 25) << value;
  }
  ASSERT_TRUE(JsonNumber(value, "video_frames", &number));
  EXPECT_GE(number, 30) << value;
  ASSERT_TRUE(JsonNumber(value, "video_width", &number));
  EXPECT_EQ(320, number) << value;
  ASSERT_TRUE(JsonNumber(value, "video_luma_range", &number));
  EXPECT_GT(number, 100) << value;
  EXPECT_GT(pattern.frames(), 30);

  // The encoded frames of our video track reach the application; its
  // bitrate range is accepted by the running send stream.
  EncodedCounter encoded;
  EXPECT_TRUE(pc->RegisterVideoEncodedCallback("ours-v", &encoded, true));
  EXPECT_TRUE(WaitFor([&] { return encoded.frames >= 10; }, 5000))
      << encoded.frames;
  EXPECT_TRUE(pc->RegisterVideoEncodedCallback("ours-v", nullptr, true));
  EXPECT_FALSE(pc->RegisterVideoEncodedCallback("", &encoded, true));
  EXPECT_EQ(0, pc->SetVideoBitrateRange("ours-v", 100, 800, true));
  EXPECT_EQ(-1, pc->SetVideoBitrateRange("no-such-track", 100, 800, true));

  // Statistics: an active pair, our certificate, the open channel, the
  // codecs on the wire.
  std::vector<std::string> active_pairs;
  std::vector<std::string> pairs;
  bool channel_open = false;
  std::vector<std::string> fingerprints;
  std::vector<std::string> local_candidate_types;
  std::set<std::string> codecs;
  // Asked again while a loaded machine leaves the pair's writable state
  // waiting on a late check response.
  for (int asked = 0; asked < 10 && active_pairs.empty(); ++asked) {
    if (asked > 0)
      WaitFor([] { return false; }, 300);
    rtc::scoped_refptr<StatsResult> stats =
        new rtc::RefCountedObject<StatsResult>();
    ASSERT_TRUE(pc->GetStats(
        stats.get(), nullptr,
        PeerConnectionInterface::kStatsOutputLevelStandard));
    ASSERT_TRUE(WaitFor([&] {
      std::lock_guard<std::mutex> lock(stats->mutex_);
      return stats->done;
    }, 10000));
    pairs.clear();
    fingerprints.clear();
    local_candidate_types.clear();
    codecs.clear();
    for (const auto& report : stats->reports) {
      if (report->type() == StatsReport::kStatsReportTypeCandidatePair) {
        const std::string pair = Value(*report, kStatsLocalCandidateType) +
                                 "/" +
                                 Value(*report, kStatsRemoteCandidateType);
        pairs.push_back(pair + " active " +
                        Value(*report, kStatsActiveConnection) +
                        " writable " + Value(*report, kStatsWritable));
        if (Value(*report, kStatsActiveConnection) == "true" &&
            Value(*report, kStatsWritable) == "true")
          active_pairs.push_back(pair);
      }
      if (report->type() == StatsReport::kStatsReportTypeCertificate)
        fingerprints.push_back(Value(*report, 52));
      if (report->type() == StatsReport::kStatsReportTypeDataChannel &&
          Value(*report, 71) == "chat")
        channel_open = Value(*report, 13) == "open";
      if (report->type() == StatsReport::kStatsReportTypeIceLocalCandidate)
        local_candidate_types.push_back(Value(*report, kStatsCandidateType));
      if (report->type() == StatsReport::kStatsReportTypeSsrc &&
          !Value(*report, kStatsCodecName).empty())
        codecs.insert(Upper(Value(*report, kStatsCodecName)));
    }
  }
  // One transport for everything (BUNDLE, rtcp-mux).
  ASSERT_EQ(1u, active_pairs.size()) << ::testing::PrintToString(pairs);
  if (!options.relay.empty())
    EXPECT_EQ("relay/local", active_pairs[0]);
  else if (options.reflexive)
    EXPECT_EQ("local/stun", active_pairs[0]);
  else
    EXPECT_EQ("local/local", active_pairs[0]);
  EXPECT_TRUE(channel_open);
  EXPECT_EQ(std::set<std::string>({"OPUS", "VP8"}), codecs);
  // Our certificate as the openssl tool reads it.
  std::string pem;
  harness_->signaling()->Invoke<void>([&]() {
    cricket::Transport* transport =
        target->session()->GetTransport(target->session()->voice_channel()
                                            ->content_name());
    rtc::SSLIdentity* identity = nullptr;
    if (transport && transport->GetIdentity(&identity)) {
      pem = identity->certificate().ToPEMString();
      delete identity;
    }
  });
  ASSERT_FALSE(pem.empty());
  const std::string cert_file = folder.Write("ours.pem", pem);
  ASSERT_TRUE(rtc::RunOpenSSLTool(
      &folder, "fingerprint.txt",
      {"x509", "-in", cert_file, "-noout", "-fingerprint", "-sha256"}));
  std::ifstream in(folder.Path("fingerprint.txt"));
  std::string line;
  std::getline(in, line);
  const size_t eq = line.find('=');
  ASSERT_NE(std::string::npos, eq) << line;
  const std::string openssl_fingerprint = line.substr(eq + 1);
  bool found = false;
  for (const std::string& fp : fingerprints)
    found = found || Upper(fp) == Upper(openssl_fingerprint);
  EXPECT_TRUE(found) << openssl_fingerprint;
  if (!options.relay.empty()) {
    for (const std::string& type : local_candidate_types)
      EXPECT_EQ("relayed", type);
    EXPECT_FALSE(local_candidate_types.empty());
  }

  // Closing follows the order the observers rely on.
  observer.Clear();
  pc->Close();
  const std::vector<std::string> closing = {"ice-connection 6", "signaling 5",
                                            "any 0"};
  EXPECT_EQ(closing, observer.events());
  channel->ClearObserver();
  aiortc.Send("close", "");
  aiortc.Stop();
  pc = nullptr;
  video_source = nullptr;
  stream = nullptr;
  harness_->worker()->Invoke<void>([&capturer]() { capturer = nullptr; });
  if (!options.relay.empty()) {
    // Its log is complete once it has ended.
    turn.Stop();
    std::ifstream in(turn_log);
    const std::string log((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
    ExpectAllocationsOver(options.relay, log);
  }
}

// Records when audio levels arrive, on the media engine's thread.
class LevelObserver : public RecordingObserver {
 public:
  void OnAudioLevels(const cricket::AudioInfo&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    times.push_back(testing::WallMs());
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return times.size();
  }
  std::mutex mutex_;
  std::vector<double> times;
};

// An application participant that takes the frames it is handed.
class FrameSink : public MixerParticipant, public AudioFrameOutStream {
 public:
  int32_t GetAudioFrame(int32_t, AudioFrame*) override { return -1; }
  int32_t NeededSampleRate(int32_t) override { return 48000; }
  void Write(const AudioFrame&) override { ++frames; }
  std::atomic<int> frames{0};
};

class ToneLog : public ToneObserver {
 public:
  void OnTonePlayed(const std::string& tone) override {
    std::lock_guard<std::mutex> lock(mutex_);
    tones.push_back(tone);
  }
  bool Finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !tones.empty() && tones.back().empty();
  }
  std::mutex mutex_;
  std::vector<std::string> tones;
};

// Two of our peer connections in one process, on 127.0.0.1: the DTMF
// sender of one sends RFC 4733 events, and the other plays them out as the
// digit's two tones.
TEST(PeerConnectionLoopbackTest, DtmfLevelsAndAudioFramesReachTheApplication) {
  FactoryHarness harness;
  PeerConnectionFactoryInterface::Options factory_options;
  factory_options.network_ignore_mask = 0;
  harness.factory()->SetOptions(factory_options);
  harness.sound()->Modify("mic", [](nyx_os::VirtualAudioSystem::Endpoint* e) {
    e->source = nyx_os::VirtualAudioSystem::Constant(0);
  });
  nyx_os::test_tools::SoundCardClock sound_clock(harness.sound());
  PeerConnectionFactoryInterface* factory = harness.factory();
  // The sender must not play its own digits into the speaker both
  // connections share: what is heard then comes from the receiver.
  harness.worker()->Invoke<void>([&harness]() {
    static_cast<cricket::WebRtcMediaEngine*>(
        harness.target()->channel_manager()->media_engine())
        ->voice()
        ->voe()
        ->dtmf()
        ->SetDtmfFeedbackStatus(false, false);
  });

  LevelObserver caller_observer;
  RecordingObserver callee_observer;
  ConnectedPair pair(&harness, &caller_observer, &callee_observer);
  ASSERT_TRUE(pair.Create());
  PeerConnectionInterface* caller = pair.caller();
  PeerConnectionInterface* callee = pair.callee();
  rtc::scoped_refptr<MediaStreamInterface> stream =
      factory->CreateLocalMediaStream("caller");
  rtc::scoped_refptr<AudioTrackInterface> track =
      factory->CreateAudioTrack("caller-a", factory->CreateAudioSource(nullptr));
  stream->AddTrack(track.get());
  ASSERT_TRUE(caller->AddLocalStream(stream.get()));
  pair.Connect();
  ASSERT_FALSE(HasFatalFailure());

  rtc::scoped_refptr<DtmfSenderInterface> dtmf =
      caller->CreateDtmfSender(track.get());
  ASSERT_TRUE(dtmf);
  ASSERT_TRUE(WaitFor([&] { return dtmf->CanInsertDtmf(); }, 10000));
  ToneLog played;
  dtmf->SetObserver(&played);
  ASSERT_TRUE(dtmf->InsertDtmf("5", 800, 100));
  ASSERT_TRUE(WaitFor([&] { return played.Finished(); }, 10000));
  EXPECT_EQ(std::vector<std::string>({"5", ""}), played.tones);
  // "5" is 770 Hz with 1336 Hz.
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<int16_t> heard = harness.sound()->Rendered("spk");
    return testing::ToneDominance(heard, 2, 770) > 10 &&
           testing::ToneDominance(heard, 2, 1336) > 10;
  }, 5000)) << "the callee played no digit";
  dtmf->ClearObserver();

  // Levels every 500 ms, each report once even when asked for twice.
  EXPECT_EQ(0, caller->EnableAudioLevelMonitor(true));
  EXPECT_EQ(0, caller->EnableAudioLevelMonitor(true));
  ASSERT_TRUE(WaitFor([&] { return caller_observer.Count() >= 3; }, 5000));
  EXPECT_EQ(0, caller->EnableAudioLevelMonitor(false));
  {
    std::lock_guard<std::mutex> lock(caller_observer.mutex_);
    for (size_t i = 1; i < caller_observer.times.size(); ++i)
      EXPECT_GT(caller_observer.times[i] - caller_observer.times[i - 1], 300);
  }

  // Frames for the application: what the callee plays (all remote audio
  // mixed) and what the caller captures.
  FrameSink played_frames;
  FrameSink captured_frames;
  EXPECT_EQ(0, callee->StartRemoteAudioFrameCallback("", &played_frames));
  EXPECT_EQ(0, caller->StartLocalAudioFrameCallback(&captured_frames));
  EXPECT_TRUE(WaitFor([&] {
    return played_frames.frames > 10 && captured_frames.frames > 10;
  }, 5000)) << played_frames.frames << " " << captured_frames.frames;
  EXPECT_EQ(0, callee->StopRemoteAudioFrameCallback("", &played_frames));
  EXPECT_EQ(0, caller->StopLocalAudioFrameCallback(&captured_frames));
  // Without a video channel the video controls refuse.
  EXPECT_EQ(-1, caller->SetVideoBitrateRange("caller-v", 100, 500, true));

  pair.Close();
}

TEST_P(AiortcCallTest, MediaAndDataFlowBothWays) { RunCall(GetParam()); }

std::string CallName(const ::testing::TestParamInfo<CallOptions>& info) {
  std::string name = info.param.our_offer ? "OurOffer" : "TheirOffer";
  if (!info.param.relay.empty())
    name += "RelayOver" + info.param.relay;
  if (info.param.reflexive)
    name += "ThroughTheirReflexiveCandidate";
  if (info.param.machine_sound)
    name += "OnTheMachinesSound";
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Calls,
    AiortcCallTest,
    ::testing::Values(CallOptions{true, "", false, false},
                      CallOptions{false, "", false, false},
                      CallOptions{true, "udp", false, false},
                      CallOptions{true, "tcp", false, false},
                      CallOptions{true, "", true, false},
                      CallOptions{true, "", false, true}),
    CallName);

}  // namespace
}  // namespace webrtc
