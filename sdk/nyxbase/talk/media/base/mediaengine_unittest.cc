#include "talk/media/base/mediaengine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/hybriddataengine.h"
#include "talk/media/base/testing/fakemediaengine.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

TEST(CompositeMediaEngineTest, ForwardsEveryOperation) {
  FakeMediaEngine engine;
  MediaEngineInterface* e = &engine;
  Device device("mic", "id");
  int level = 0;
  std::vector<VoiceMediaChannel*> voice_channels;
  std::vector<VideoMediaChannel*> video_channels;
  struct Case {
    std::function<void()> call;
    bool voice;  // Which engine receives it.
    const char* name;
  } cases[] = {
      {[&] { e->Init(nullptr); }, true, "Init"},
      {[&] { e->Terminate(); }, true, "Terminate"},
      {[&] { e->GetCapabilities(); }, true, "GetCapabilities"},
      {[&] { voice_channels.push_back(e->CreateChannel(AudioOptions())); },
       true, "CreateChannel"},
      {[&] {
         video_channels.push_back(
             e->CreateVideoChannel(VideoOptions(), voice_channels[0]));
       },
       false, "CreateChannel"},
      {[&] { e->GetAudioOptions(); }, true, "GetOptions"},
      {[&] { e->GetRecordingDevice(); }, true, "GetRecordingDevice"},
      {[&] { e->SetAudioOptions(AudioOptions()); }, true, "SetOptions"},
      {[&] { e->SetAudioDelayOffset(30); }, true, "SetDelayOffset"},
      {[&] {
         e->SetDefaultVideoEncoderConfig(
             VideoEncoderConfig(VideoCodec(0, "vp8", 1280, 720, 15, 0)));
       },
       false, "SetDefaultEncoderConfig"},
      {[&] { e->SetSoundDevices(&device, nullptr); }, true, "SetDevices"},
      {[&] { e->GetOutputVolume(&level); }, true, "GetOutputVolume"},
      {[&] { e->SetOutputVolume(5); }, true, "SetOutputVolume"},
      {[&] { e->GetInputVolume(&level); }, true, "GetInputVolume"},
      {[&] { e->SetInputVolume(6); }, true, "SetInputVolume"},
      {[&] { e->StartRecordPlayTest(); }, true, "StartRecordPlayTest"},
      {[&] { e->StopRecordPlayTest(); }, true, "StopRecordPlayTest"},
      {[&] { e->PlayVoiceFile("a.wav", false, 7); }, true, "PlayVoiceFile"},
      {[&] { e->StopVoiceFile(); }, true, "StopVoiceFile"},
      {[&] { e->IsPlayingVoiceFile(); }, true, "IsPlayingVoiceFile"},
      {[&] { e->StartRemoteAudioFrameCallback(-1, nullptr); }, true,
       "StartRemoteAudioFrameCallback"},
      {[&] { e->StopRemoteAudioFrameCallback(-1, nullptr); }, true,
       "StopRemoteAudioFrameCallback"},
      {[&] { e->StartLocalAudioFrameCallback(nullptr); }, true,
       "StartLocalAudioFrameCallback"},
      {[&] { e->StopLocalAudioFrameCallback(nullptr); }, true,
       "StopLocalAudioFrameCallback"},
      {[&] { e->SetSpeakerLoopback(true, false); }, true, "SetSpeakerLoopback"},
      {[&] { e->GetInputLevel(); }, true, "GetInputLevel"},
      {[&] { e->GetTestPlayoutLevel(); }, true, "GetTestPlayoutLevel"},
      {[&] { e->SetLocalMonitor(true); }, true, "SetLocalMonitor"},
      {[&] { e->audio_codecs(); }, true, "codecs"},
      {[&] { e->audio_rtp_header_extensions(); }, true,
       "rtp_header_extensions"},
      {[&] { e->video_codecs(); }, false, "codecs"},
      {[&] { e->video_rtp_header_extensions(); }, false,
       "rtp_header_extensions"},
      {[&] { e->SetVoiceLogging(2, "x"); }, true, "SetLogging"},
      {[&] { e->SetVideoLogging(2, "x"); }, false, "SetLogging"},
      {[&] { e->StartAecDump(rtc::kInvalidPlatformFileValue); }, true,
       "StartAecDump"},
      {[&] { e->RegisterVoiceProcessor(1, nullptr, MPD_RX); }, true,
       "RegisterProcessor"},
      {[&] { e->UnregisterVoiceProcessor(1, nullptr, MPD_RX); }, true,
       "UnregisterProcessor"},
  };
  // The destructor is the 38th.
  EXPECT_EQ(37u, sizeof(cases) / sizeof(cases[0]));
  for (const Case& c : cases) {
    engine.voice()->ClearCalls();
    engine.video()->ClearCalls();
    c.call();
    const std::vector<std::string>& target =
        c.voice ? engine.voice()->calls() : engine.video()->calls();
    const std::vector<std::string>& other =
        c.voice ? engine.video()->calls() : engine.voice()->calls();
    EXPECT_EQ(std::vector<std::string>{c.name}, target) << c.name;
    // Init goes on to the video engine; capabilities ask both.
    if (std::string(c.name) != "Init" &&
        std::string(c.name) != "GetCapabilities") {
      EXPECT_TRUE(other.empty()) << c.name;
    }
  }
  // What the calls carried arrived.
  EXPECT_EQ(30, engine.voice()->delay_offset());
  EXPECT_EQ("mic", engine.voice()->in_device());
  EXPECT_EQ("a.wav", engine.voice()->voice_file());
  EXPECT_EQ(1280, engine.video_codecs()[0].width);
  FakeVideoMediaChannel* video =
      static_cast<FakeVideoMediaChannel*>(video_channels[0]);
  EXPECT_EQ(voice_channels[0], video->voice_channel());
  EXPECT_EQ(engine.voice(), engine.video()->voice());
  delete video_channels[0];
  delete voice_channels[0];
}

TEST(CompositeMediaEngineTest, InitVoiceThenVideoAndCapabilities) {
  FakeMediaEngine engine;
  EXPECT_EQ(15, engine.GetCapabilities());
  engine.voice()->ClearCalls();
  EXPECT_TRUE(engine.Init(nullptr));
  EXPECT_TRUE(engine.video()->initialized());

  FakeMediaEngine failing;
  failing.voice()->set_fail(true);
  EXPECT_FALSE(failing.Init(nullptr));
  EXPECT_FALSE(failing.video()->initialized());
  EXPECT_TRUE(failing.video()->calls().empty());
}

TEST(CompositeMediaEngineTest, AudioOptionsRoundTrip) {
  FakeMediaEngine engine;
  AudioOptions options;
  options.echo_cancellation.Set(true);
  EXPECT_TRUE(engine.SetAudioOptions(options));
  EXPECT_EQ(options, engine.GetAudioOptions());
  engine.voice()->set_recording_device(Device("Mic 1", "{1}"));
  EXPECT_EQ("{1}", engine.GetRecordingDevice().id);
}

// Records its own destruction into a shared log.
class LoggingDataEngine : public FakeDataEngine {
 public:
  LoggingDataEngine(DataChannelType type,
                    const DataCodec& codec,
                    std::vector<std::string>* log,
                    const std::string& name)
      : FakeDataEngine(type, codec), log_(log), name_(name) {}
  ~LoggingDataEngine() override { log_->push_back(name_); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

TEST(HybridDataEngineTest, RtpFirstThenSctp) {
  std::vector<std::string> destroyed;
  LoggingDataEngine* rtp = new LoggingDataEngine(
      DCT_RTP, DataCodec(101, "google-data", 0), &destroyed, "rtp");
  LoggingDataEngine* sctp = new LoggingDataEngine(
      DCT_SCTP, DataCodec(108, "google-sctp-data", 0), &destroyed, "sctp");
  {
    HybridDataEngine hybrid(rtp, sctp);
    ASSERT_EQ(2u, hybrid.data_codecs().size());
    EXPECT_EQ("google-data", hybrid.data_codecs()[0].name);
    EXPECT_EQ("google-sctp-data", hybrid.data_codecs()[1].name);

    std::unique_ptr<DataMediaChannel> channel(hybrid.CreateChannel(DCT_RTP));
    ASSERT_TRUE(channel);
    EXPECT_EQ(1, rtp->create_calls());
    EXPECT_EQ(0, sctp->create_calls());
    channel.reset(hybrid.CreateChannel(DCT_SCTP));
    ASSERT_TRUE(channel);
    EXPECT_EQ(DCT_SCTP,
              static_cast<FakeDataMediaChannel*>(channel.get())->type());
    EXPECT_EQ(2, rtp->create_calls());
    EXPECT_EQ(nullptr, hybrid.CreateChannel(DCT_NONE));
  }
  EXPECT_EQ((std::vector<std::string>{"sctp", "rtp"}), destroyed);

  HybridDataEngine alone(
      new FakeDataEngine(DCT_RTP, DataCodec(101, "google-data", 0)), nullptr);
  EXPECT_EQ(1u, alone.data_codecs().size());
  EXPECT_EQ(nullptr, alone.CreateChannel(DCT_SCTP));
}

class RecordingInterface : public MediaChannel::NetworkInterface {
 public:
  bool SendPacket(rtc::Buffer* packet, int dscp) override {
    rtp.push_back(packet->size());
    capacity = packet->capacity();
    last_dscp = dscp;
    return true;
  }
  bool SendRtcp(rtc::Buffer* packet, int dscp) override {
    rtcp.push_back(packet->size());
    last_dscp = dscp;
    return true;
  }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }

  std::vector<size_t> rtp;
  std::vector<size_t> rtcp;
  size_t capacity = 0;
  int last_dscp = 0;
};

TEST(MediaChannelTest, SendsOnlyThroughAnAttachedInterface) {
  FakeVoiceMediaChannel channel((AudioOptions()));
  uint8_t packet[100] = {0x80};
  EXPECT_FALSE(channel.SendRtp(packet, sizeof(packet)));
  EXPECT_FALSE(channel.SendRtcp(packet, 8));
  EXPECT_EQ(-1, channel.SetOption(MediaChannel::NetworkInterface::ST_RTP,
                                  rtc::Socket::OPT_DSCP, 46));
  RecordingInterface iface;
  channel.SetInterface(&iface);
  EXPECT_TRUE(channel.SendRtp(packet, sizeof(packet)));
  EXPECT_TRUE(channel.SendRtcp(packet, 8));
  EXPECT_EQ(std::vector<size_t>{100}, iface.rtp);
  EXPECT_EQ(std::vector<size_t>{8}, iface.rtcp);
  EXPECT_EQ(2048u, iface.capacity);
  EXPECT_EQ(-1, iface.last_dscp);
  EXPECT_EQ(0, channel.SetOption(MediaChannel::NetworkInterface::ST_RTP,
                                 rtc::Socket::OPT_DSCP, 46));

  // Larger than the transports' 2048-byte buffers: refused, not sent.
  std::vector<uint8_t> big(2049, 0x80);
  rtc::LogCapture capture(rtc::LS_WARNING);
  EXPECT_FALSE(channel.SendRtp(big.data(), big.size()));
  EXPECT_TRUE(capture.Contains("Dropping RTP packet of 2049 bytes"));
  EXPECT_TRUE(channel.SendRtp(big.data(), 2048));
  EXPECT_EQ(2u, iface.rtp.size());
  channel.SetInterface(nullptr);
  EXPECT_FALSE(channel.SendRtp(packet, sizeof(packet)));
}

TEST(MediaChannelTest, FakeChannelsKeepWhatTheyAreGiven) {
  FakeVoiceMediaChannel voice((AudioOptions()));
  EXPECT_FALSE(voice.CanInsertDtmf());
  voice.SetSendCodecs({AudioCodec(126, "TELEPHONE-EVENT", 8000, 0, 1, 0)});
  EXPECT_TRUE(voice.CanInsertDtmf());
  EXPECT_TRUE(voice.AddSendStream(StreamParams::CreateLegacy(5)));
  EXPECT_FALSE(voice.AddSendStream(StreamParams::CreateLegacy(5)));
  EXPECT_TRUE(voice.RemoveSendStream(5));
  EXPECT_EQ((std::vector<std::string>{"SetSendCodecs", "AddSendStream",
                                      "AddSendStream", "RemoveSendStream"}),
            voice.calls());

  FakeDataMediaChannel data(DCT_RTP);
  EXPECT_FALSE(data.MuteStream(1, true));
  SendDataParams params;
  params.ssrc = 9;
  SendDataResult result = SDR_ERROR;
  EXPECT_TRUE(data.SendData(params, rtc::Buffer("hi", 2), &result));
  EXPECT_EQ(SDR_SUCCESS, result);
  data.set_send_blocked(true);
  EXPECT_FALSE(data.SendData(params, rtc::Buffer("hi", 2), &result));
  EXPECT_EQ(SDR_BLOCK, result);
  EXPECT_EQ(std::vector<std::string>{"hi"}, data.sent());
  ReceiveDataParams received;
  EXPECT_EQ(DMT_TEXT, received.type);
}

}  // namespace
}  // namespace cricket
