/*
 * Checks device switching, volumes, test channels, traces, dumps and audio processors of the voice
 * engine against a fake VoiceEngine. The fixture's harness owns both: a test prepares the fake's
 * device lists or makes a named call fail, drives the engine, then compares the fake's state, its
 * recorded call texts and the captured log. Tests that count calls clear the record first or use
 * texts that the set-up does not produce. The dump test also works with real files in a temporary
 * folder.
 */
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "talk/media/webrtc/loopbacktransport.h"
#include "talk/media/webrtc/testing/voice_engine_harness.h"
#include "talk/media/webrtc/webrtcvoiceengine.h"
#include "talk/media/webrtc/webrtcvoicemediachannel.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/include/module_common_types.h"

namespace cricket {
namespace {

using testing::FakeWebRtcVoiceEngine;
using testing::VoiceEngineHarness;

class VoiceDevicesTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so every test can count on an initialised
  // engine.
  void SetUp() override { ASSERT_TRUE(h_.Init()); }
  VoiceEngineHarness h_;
};

// Null devices select the default on both sides. What matters is the order: everything stops
// before a device is set, and starts again only after both are set.
TEST_F(VoiceDevicesTest, ChannelsPauseAndResumeAroundADeviceChange) {
  std::unique_ptr<WebRtcVoiceMediaChannel> ch(
      h_.engine->CreateChannel(AudioOptions()));
  ASSERT_TRUE(ch->AddSendStream(StreamParams::CreateLegacy(5)));
  ASSERT_TRUE(ch->SetSend(true));
  ASSERT_TRUE(ch->SetPlayout(true));
  const int n = ch->voe_channel();
  // Drops the calls made while the channel was set up; SetSend and SetPlayout would otherwise put
  // start calls in front of the expected ones.
  h_.voe.ClearCalls();
  rtc::LogCapture log(rtc::LS_INFO);
  ASSERT_TRUE(h_.engine->SetSoundDevices(nullptr, nullptr));
  const std::string c = std::to_string(n);
  std::vector<std::string> order;
  // Keeps only the calls whose order is compared, so others in between do not break the test.
  // rfind with position 0 is a starts-with check.
  for (const std::string& call : h_.voe.calls()) {
    if (call == "StopPlayout(" + c + ", 0)" || call == "StopSend(" + c + ", 0)" ||
        call.rfind("SetRecordingDevice", 0) == 0 ||
        call.rfind("SetPlayoutDevice", 0) == 0 ||
        call == "StartPlayout(" + c + ", 1)" || call == "StartSend(" + c + ", 1)")
      order.push_back(call);
  }
  const std::vector<std::string> expected = {
      "StopPlayout(" + c + ", 0)", "StopSend(" + c + ", 0)",
      "SetRecordingDevice(-1, 2)", "SetPlayoutDevice(-1)",
      "StartPlayout(" + c + ", 1)", "StartSend(" + c + ", 1)"};
  EXPECT_EQ(expected, order);
  EXPECT_TRUE(log.Contains(
      "Setting microphone to (id=-1, name=default-device) and speaker to "
      "(id=-1, name=default-device)"));
  EXPECT_TRUE(h_.voe.channels_.at(n).send);
  EXPECT_TRUE(h_.voe.channels_.at(n).playout);
}

// All devices carry the id "-1", so the name alone has to find them.
TEST_F(VoiceDevicesTest, NamesMatchExactlyBeforeByPrefix) {
  h_.voe.rec_devices_ = {"USB Mic", "USB Mic 2", "Headset"};
  h_.voe.play_devices_ = {"Speakers", "USB Headset"};
  // "USB Mic 2" must skip the shorter name listed before it. "USB Mic 3 (front)" matches nothing
  // exactly and falls back to index 0, since "USB Mic" begins it and "USB Mic 2" does not.
  const struct {
    const char* name;
    int index;
  } cases[] = {{"USB Mic 2", 1}, {"USB Mic", 0}, {"USB Mic 3 (front)", 0},
               {"Headset", 2}};
  for (const auto& c : cases) {
    Device in(c.name, "-1");
    Device out("Speakers", "-1");
    ASSERT_TRUE(h_.engine->SetSoundDevices(&in, &out)) << c.name;
    EXPECT_EQ(c.index, h_.voe.rec_device_) << c.name;
    EXPECT_EQ(0, h_.voe.play_device_);
  }
  // The wanted name must start with the device's name.
  h_.voe.rec_devices_ = {"USB Mic (2- Audio)"};
  // The reverse of the case above: here the wanted name is the shorter one, so it is not found and
  // the change fails.
  Device usb("USB Mic", "-1");
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(h_.engine->SetSoundDevices(&usb, nullptr));
  EXPECT_TRUE(log.Contains("VoiceEngine cannot find device: USB Mic"));
}

// The device manager's record of the system default (an empty name, id -2)
// is the engine's default device, on either side; a chosen device on the
// other side is still looked up by its name.
TEST_F(VoiceDevicesTest, TheSystemDefaultRecordIsTheDefaultDevice) {
  h_.voe.rec_devices_ = {"Built-in Mic", "fake_audio_device"};
  h_.voe.play_devices_ = {"Speakers", "USB Headset"};
  const Device system_default("", "-2");
  // In the first case the id is not a number at all; the name still leads to index 1, as the id
  // does not choose among named devices.
  const struct {
    const char* name;
    Device in;
    Device out;
    int rec_index;
    int play_index;
  } cases[] = {
      {"microphone chosen, no speaker yet",
       Device("fake_audio_device", "fake_audio_device_unique_id"),
       system_default, 1, -1},
      {"speaker chosen, no microphone yet", system_default,
       Device("USB Headset", "-1"), -1, 1},
      {"neither", system_default, system_default, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 7 is none of the expected indexes, so a device that was never set shows up as a mismatch.
    h_.voe.rec_device_ = 7;
    h_.voe.play_device_ = 7;
    EXPECT_TRUE(h_.engine->SetSoundDevices(&c.in, &c.out));
    EXPECT_EQ(c.rec_index, h_.voe.rec_device_);
    EXPECT_EQ(c.play_index, h_.voe.play_device_);
  }
}

// The microphone is known and only the speaker is missing. Both are looked up before either is
// set, so neither changes, and the channel sends again afterwards.
TEST_F(VoiceDevicesTest, UnknownDeviceFailsAndKeepsDevicesAndStates) {
  std::unique_ptr<WebRtcVoiceMediaChannel> ch(
      h_.engine->CreateChannel(AudioOptions()));
  ASSERT_TRUE(ch->AddSendStream(StreamParams::CreateLegacy(5)));
  ASSERT_TRUE(ch->SetSend(true));
  Device in("Built-in Mic", "-1");
  Device out("Speakers", "-1");
  // Puts both sides on index 0 first, to have known values to compare after the failed change.
  ASSERT_TRUE(h_.engine->SetSoundDevices(&in, &out));
  ASSERT_EQ(0, h_.voe.rec_device_);
  Device missing("Nowhere", "-1");
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(h_.engine->SetSoundDevices(&in, &missing));
  EXPECT_TRUE(log.Contains("Failed to find VoiceEngine device id for Nowhere"));
  EXPECT_EQ(0, h_.voe.rec_device_);
  EXPECT_EQ(0, h_.voe.play_device_);
  EXPECT_TRUE(h_.voe.channels_.at(ch->voe_channel()).send);
}

TEST_F(VoiceDevicesTest, VolumesAndDelayOffset) {
  ASSERT_TRUE(h_.engine->SetOutputVolume(120));
  int level = 0;
  ASSERT_TRUE(h_.engine->GetOutputVolume(&level));
  EXPECT_EQ(120, level);
  h_.voe.Fail("GetMicVolume");
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(h_.engine->GetInputVolume(&level));
  EXPECT_TRUE(log.Contains("GetInputVolume("));
  EXPECT_TRUE(h_.engine->SetAudioDelayOffset(40));
  // Makes the fake not keep a new offset. The engine reads back something other than 80 and must
  // report failure, although the set call itself went through.
  h_.voe.delay_offset_sticks_ = false;
  EXPECT_FALSE(h_.engine->SetAudioDelayOffset(80));
}

// Lets each step fail in turn. An equal channel count before and after shows that the channel made
// for the attempt was deleted again.
TEST_F(VoiceDevicesTest, RecordPlayTestChecksEveryStepAndUndoes) {
  for (const char* failing : {"RegisterExternalTransport", "SetSendCodec",
                              "StartReceive", "StartPlayout", "StartSend",
                              "SetEcStatus"}) {
    h_.voe.Fail(failing);
    const size_t before = h_.voe.channels_.size();
    EXPECT_FALSE(h_.engine->StartRecordPlayTest()) << failing;
    EXPECT_EQ(before, h_.voe.channels_.size()) << failing;
    // Without this the next round would stop at the earlier step and not reach its own.
    h_.voe.Unfail(failing);
  }
  h_.voe.ClearCalls();
  ASSERT_TRUE(h_.engine->StartRecordPlayTest());
  // The second start finds the test running and succeeds without making another channel, which the
  // count of one confirms.
  ASSERT_TRUE(h_.engine->StartRecordPlayTest());
  EXPECT_EQ(1, h_.voe.CountOf("CreateChannel"));
  ASSERT_EQ(1u, h_.voe.channels_.size());
  const std::string n = std::to_string(h_.voe.channels_.begin()->first);
  EXPECT_EQ(1, h_.voe.CountOf("SetSendCodec(" + n + ", PCMU/8000/1 (0), 160, 64000)"));
  EXPECT_EQ(1, h_.voe.CountOf("SetEcStatus(1, 3)"));
  ASSERT_TRUE(h_.engine->StopRecordPlayTest());
  // Stopping must switch the echo mode, from 3 while the test ran to 2.
  EXPECT_EQ(1, h_.voe.CountOf("SetEcStatus(1, 2)"));
  EXPECT_EQ(1, h_.voe.CountOf("DeleteChannel(" + n + ")"));
}

TEST_F(VoiceDevicesTest, VoiceFilePlaysUntilStopped) {
  // Starting the file is the last step, so its failure exercises the undo of everything before it.
  h_.voe.Fail("StartPlayingFileAsMicrophone");
  EXPECT_FALSE(h_.engine->PlayVoiceFile("/tmp/x.wav", false, 7));
  EXPECT_TRUE(h_.voe.channels_.empty());  // undone
  h_.voe.Unfail("StartPlayingFileAsMicrophone");
  ASSERT_TRUE(h_.engine->PlayVoiceFile("/tmp/x.wav", false, 7));
  // A second file goes to the channel already in place; the channel count stays at one.
  ASSERT_TRUE(h_.engine->PlayVoiceFile("/tmp/x.wav", true, 7));
  EXPECT_EQ(1u, h_.voe.channels_.size());
  EXPECT_TRUE(h_.engine->IsPlayingVoiceFile());
  // Has to be checked before the record-and-play test starts, because that one does start
  // receiving.
  EXPECT_EQ(0, h_.voe.CountOf("StartReceive"));
  // The record-and-play test shares the loop-back transport.
  ASSERT_TRUE(h_.engine->StartRecordPlayTest());
  // The voice file still plays here, so stopping the other test must leave the shared transport in
  // place.
  ASSERT_TRUE(h_.engine->StopRecordPlayTest());
  ASSERT_TRUE(h_.engine->StopVoiceFile());
  EXPECT_FALSE(h_.engine->IsPlayingVoiceFile());
  EXPECT_TRUE(h_.voe.channels_.empty());
}

TEST_F(VoiceDevicesTest, LoopBackTransportReturnsPacketsAfterHalfASecond) {
  // Time for the transport stands still unless the test moves it, so the limit can be tested to
  // the millisecond: nothing at 499 ms, both packets at 500 ms.
  rtc::ScopedFakeClock clock;
  const int ch = h_.voe.CreateChannel();
  {
    LoopBackTransport loop(&h_.voe);
    std::vector<uint8_t> big(3000, 0x5a);  // kept whole
    // 0x80 is the first byte of a plain RTP packet, version 2 with no padding, extension or
    // sources.
    big[0] = 0x80;
    EXPECT_EQ(3000, loop.SendPacket(ch, big.data(), big.size()));
    // A minimal RTCP receiver report: type 201, length field 1, which means (1 + 1) * 4 = 8 bytes,
    // followed by the sender's ssrc 1.
    uint8_t rtcp[8] = {0x80, 201, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(8, loop.SendRTCPPacket(ch, rtcp, sizeof(rtcp)));
    clock.AdvanceMs(499);
    loop.Wake();
    // Nothing is due yet: a wake-up must not deliver early.
    for (int i = 0; i < 20 && loop.queued() == 2; ++i)
      usleep(1000);
    EXPECT_EQ(2u, loop.queued());
    clock.AdvanceMs(1);
    loop.Wake();
    // Delivery happens in real time after the wake-up, so the test polls for up to about five
    // seconds and goes on as soon as the queue is empty.
    for (int i = 0; i < 5000 && loop.queued() > 0; ++i)
      usleep(1000);
    EXPECT_EQ(0u, loop.queued());
  }
  // Read only after the block has ended and the transport is destroyed, so it can no longer change
  // the counters.
  EXPECT_EQ(1, h_.voe.channels_.at(ch).rtp_packets);
  EXPECT_EQ(3000u, h_.voe.channels_.at(ch).last_rtp.size());
  EXPECT_EQ(1, h_.voe.channels_.at(ch).rtcp_packets);
}

TEST_F(VoiceDevicesTest, TraceBridge) {
  rtc::LogCapture log(rtc::LS_VERBOSE);
  // Stands in for the 71-character header that Print cuts off; its content does not matter.
  const std::string prefix(71, 'p');
  // 71 + 12 = 83 characters, of which the last is the newline, so the 11 of "hello there" remain.
  h_.voe.trace_callback_->Print(webrtc::kTraceWarning,
                                (prefix + "hello there\n").c_str(), 71 + 12);
  EXPECT_TRUE(log.Contains("webrtc: hello there"));
  log.Clear();
  const std::string exact = prefix + "x";  // 72: an empty message
  h_.voe.trace_callback_->Print(webrtc::kTraceInfo, exact.c_str(), 72);
  EXPECT_TRUE(log.Contains("webrtc: "));
  log.Clear();
  // Five characters cannot hold the header, so the text is reported as malformed and not cut.
  h_.voe.trace_callback_->Print(webrtc::kTraceError, "short", 5);
  EXPECT_TRUE(log.Contains("Malformed webrtc log message: "));
  log.Clear();
  // Samples from the ignore list, one of them joined from two literals and one with its leading
  // tab. Each is sent as a complete line with header and newline.
  for (const std::string& ignored :
       {std::string("SenderInfoReceived No received SR"),
        std::string("GetRecPayloadType() failed to retrieve RX payload type "
                    "(error=10026)"),
        std::string("\tfailed to GetReportBlockInformation")}) {
    const std::string text = prefix + ignored + "\n";
    h_.voe.trace_callback_->Print(webrtc::kTraceWarning, text.c_str(),
                                  static_cast<int>(text.size()));
  }
  EXPECT_FALSE(log.Contains("webrtc: "));
}

// The severity's mask is set first and the option's number second, so the last filter in force is
// 16.
TEST_F(VoiceDevicesTest, LoggingFilterAndTokens) {
  h_.voe.ClearCalls();
  h_.engine->SetVoiceLogging(rtc::LS_INFO, "tracefilter 16");
  std::vector<std::string> filters = h_.voe.CallsOf("SetTraceFilter");
  ASSERT_EQ(2u, filters.size());
  EXPECT_EQ("SetTraceFilter(" + std::to_string(0x300F) + ")", filters[0]);
  EXPECT_EQ("SetTraceFilter(16)", filters[1]);
  // Before Init the text is only stored.
  FakeWebRtcVoiceEngine voe;
  WebRtcVoiceEngine idle(voe.NewWrapper(), voe.NewTracing());
  voe.ClearCalls();
  idle.SetVoiceLogging(rtc::LS_ERROR, "tracefilter 16");
  // 12 is the mask 0x000C for LS_ERROR. The severity takes effect without Init, while the 16 from
  // the options must not appear.
  EXPECT_EQ(std::vector<std::string>{"SetTraceFilter(12)"},
            voe.CallsOf("SetTraceFilter"));
}

TEST_F(VoiceDevicesTest, TraceAndDumpFilesAreOwnerOnly) {
  char dir[] = "/tmp/voedumpXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  // The space in the file name makes the quotes in the option necessary, which tests the splitting
  // as well.
  const std::string trace = std::string(dir) + "/trace file.txt";
  // -1 leaves the severity alone, so only the option text is applied.
  h_.engine->SetVoiceLogging(-1, ("tracefile \"" + trace + "\"").c_str());
  struct stat st;
  ASSERT_EQ(0, stat(trace.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  EXPECT_EQ(1, h_.voe.CountOf("SetTraceFile(" + trace + ")"));

  // The option's dump goes to the log folder, none set: no dump.
  AudioOptions options;
  options.aec_dump.Set(true);
  ASSERT_TRUE(h_.engine->SetAudioOptions(options));
  EXPECT_EQ(0, h_.voe.CountOf("StartDebugRecording"));
  h_.engine->set_log_folder(dir);
  // The same options as before now start the dump; the attempt without a folder must not have
  // marked one as running.
  ASSERT_TRUE(h_.engine->SetAudioOptions(options));
  const std::string dump = std::string(dir) + "/audio.aecdump";
  EXPECT_EQ(1, h_.voe.CountOf("StartDebugRecording(" + dump + ")"));
  ASSERT_EQ(0, stat(dump.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  options.aec_dump.Set(false);
  ASSERT_TRUE(h_.engine->SetAudioOptions(options));
  EXPECT_EQ(1, h_.voe.CountOf("StopDebugRecording"));

  // A dump by descriptor; a bad one is refused.
  int fd = open((std::string(dir) + "/h.dump").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // The engine closes the descriptor itself, which is why the test does not.
  EXPECT_TRUE(h_.engine->StartAecDump(fd));
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_FALSE(h_.engine->StartAecDump(-1));
  EXPECT_TRUE(log.Contains("Could not open AEC dump file stream."));
  // rmdir only removes an empty folder, so all three files go first.
  unlink(trace.c_str());
  unlink(dump.c_str());
  unlink((std::string(dir) + "/h.dump").c_str());
  rmdir(dir);
}

// Keeps the number of frames and details of the latest one, so a test can see both whether a
// processor was called and with what.
class CountingProcessor : public VoiceProcessor {
 public:
  void OnFrame(uint32_t ssrc, MediaProcessorDirection dir,
               webrtc::AudioFrame* frame) override {
    ++frames;
    last_ssrc = ssrc;
    last_dir = dir;
    last_samples = frame->samples_per_channel_;
  }
  int frames = 0;
  uint32_t last_ssrc = 0;
  MediaProcessorDirection last_dir = MPD_INVALID;
  size_t last_samples = 0;
};

// Two processors share one side: VoiceEngine must hear of the first to come and the last to go,
// and of nothing in between.
TEST_F(VoiceDevicesTest, ProcessorsRegisterWithTheEngineOncePerSide) {
  std::unique_ptr<WebRtcVoiceMediaChannel> ch(
      h_.engine->CreateChannel(AudioOptions()));
  ASSERT_TRUE(ch->AddRecvStream(StreamParams::CreateLegacy(77)));
  CountingProcessor a, b;
  rtc::LogCapture log(rtc::LS_WARNING);
  // No stream has ssrc 78, so this is refused before the processor is listed and does not count as
  // the first of its side.
  EXPECT_FALSE(h_.engine->RegisterProcessor(78, &a, MPD_RX));
  EXPECT_TRUE(log.Contains("Media Processing Registration Failed. ssrc: 78 foundChannel: 0"));
  ASSERT_TRUE(h_.engine->RegisterProcessor(77, &a, MPD_RX));
  ASSERT_TRUE(h_.engine->RegisterProcessor(77, &b, MPD_RX));
  EXPECT_EQ(1, h_.voe.CountOf("RegisterExternalMediaProcessing"));
  int16_t samples[320] = {};
  // Goes through the interface that VoiceEngine itself calls. Type 1 is the playback side, so the
  // frame reaches the receive processors.
  static_cast<webrtc::ExternalMediaProcessor*>(h_.engine.get())
      ->Process(ch->voe_channel(), 1, samples, 160, 16000, false);
  EXPECT_EQ(1, a.frames);
  EXPECT_EQ(1, b.frames);
  EXPECT_EQ(77u, a.last_ssrc);
  EXPECT_EQ(160u, a.last_samples);
  ASSERT_TRUE(h_.engine->UnregisterProcessor(77, &a, MPD_RX));
  // One processor is still listed, so the engine must stay registered.
  EXPECT_EQ(0, h_.voe.CountOf("DeRegisterExternalMediaProcessing"));
  ASSERT_TRUE(h_.engine->UnregisterProcessor(77, &b, MPD_RX));
  EXPECT_EQ(1, h_.voe.CountOf("DeRegisterExternalMediaProcessing"));
  // A frame that arrives after the last removal must reach nobody: the count stays at 1.
  static_cast<webrtc::ExternalMediaProcessor*>(h_.engine.get())
      ->Process(ch->voe_channel(), 1, samples, 160, 16000, false);
  EXPECT_EQ(1, b.frames);
  EXPECT_FALSE(h_.engine->UnregisterProcessor(77, nullptr, MPD_RX));
}

}  // namespace
}  // namespace cricket
