// A call negotiated end to end over the real engines: two channel managers,
// each over a real voice and video engine on virtual devices, and two
// description factories over them. The offer and answer key the channels
// the managers make with SDES; the test pattern crosses to the far
// renderer, whose frames carry increasing capture times in their barcodes,
// and the microphone's tone to the far speaker; a re-offer then adds a data
// channel whose message arrives.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/devices/stubdevicemanager.h"
#include "talk/media/devices/yuvframescapturer.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/channelmanager.h"
#include "talk/session/media/testing/content_exchange.h"
#include "talk/session/media/datachannel.h"
#include "talk/session/media/mediasession.h"
#include "talk/session/media/testing/real_engine_fixture.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

using testing::ChannelSession;
using testing::PairedTransportChannel;
using testing::RealEngineCall;
using testing::RealMediaEngine;

const int64_t kFrameNs = 33333333;  // 30 frames a second.
const int kPatternWidth = 640;
const int kPatternHeight = 480;

// The test pattern drawn at 30 frames a second of simulated time: the test
// steps it in place of the generator's own thread.
class SteppedTestPattern : public YuvFramesCapturer {
 public:
  SteppedTestPattern() {
    Init();
    SetSupportedFormats(
        {VideoFormat(kPatternWidth, kPatternHeight, kFrameNs, FOURCC_IYUV)});
  }
  CaptureState Start(const VideoFormat& format) override {
    SetCaptureFormat(&format);
    running_ = true;
    return CS_RUNNING;
  }
  void Stop() override {
    running_ = false;
    SetCaptureFormat(nullptr);
  }
  bool IsRunning() override { return running_; }

  // Delivers the frame drawn last time and draws the next, whose barcode
  // holds the clock's time in microseconds.
  bool Step() {
    if (!running_)
      return false;
    if (!drawn_) {
      ReadFrame(true);
      drawn_ = true;
    }
    return ReadFrame(false);
  }

 private:
  bool running_ = false;
  bool drawn_ = false;
};

// The EAN-8 barcode of a decoded test-pattern frame: its seven-digit value,
// or -1 when the bars do not read (a frame of another size, a wrong check
// digit). Modules are 2 pixels wide from 12 pixels inside the barcode's
// white box at the bottom left; dark is 1.
int32_t ReadBarcode(const VideoFrame& frame) {
  if (frame.GetWidth() != static_cast<size_t>(kPatternWidth) ||
      frame.GetHeight() != static_cast<size_t>(kPatternHeight))
    return -1;
  static const char* const kLeftCodes[10] = {
      "0001101", "0011001", "0010011", "0111101", "0100011",
      "0110001", "0101111", "0111011", "0110111", "0001011"};
  const int row = kPatternHeight - YuvFrameGenerator::kBarcodeBackgroundHeight + 44;
  const uint8_t* y = frame.GetYPlane() + row * frame.GetYPitch();
  std::string modules;
  for (int k = 0; k < 67; ++k) {
    const int luma = (y[12 + 2 * k] + y[12 + 2 * k + 1]) / 2;
    modules += luma < 128 ? '1' : '0';
  }
  if (modules.compare(0, 3, "101") != 0 || modules.compare(31, 5, "01010") != 0 ||
      modules.compare(64, 3, "101") != 0)
    return -1;
  int digits[8];
  for (int i = 0; i < 8; ++i) {
    std::string code = modules.substr(i < 4 ? 3 + 7 * i : 36 + 7 * (i - 4), 7);
    if (i >= 4) {
      for (char& c : code)
        c = c == '0' ? '1' : '0';
    }
    digits[i] = -1;
    for (int d = 0; d < 10; ++d) {
      if (code == kLeftCodes[d])
        digits[i] = d;
    }
    if (digits[i] < 0)
      return -1;
  }
  int sum = 0;
  int32_t value = 0;
  for (int i = 0; i < 7; ++i) {
    sum += digits[i] * (i % 2 ? 1 : 3);
    value = value * 10 + digits[i];
  }
  return (10 - sum % 10) % 10 == digits[7] ? value : -1;
}

struct Side {
  Side(RealEngineCall* call, rtc::Thread* thread)
      : engine(call->CreateEngine()),
        session(thread, thread),
        manager(engine, new StubDeviceManager(), thread) {
    ok = manager.Init();
    factory.reset(new MediaSessionDescriptionFactory(&manager, &tdf));
    factory->set_secure(SEC_ENABLED);
  }

  RealMediaEngine* engine;  // Owned by the manager.
  // Outlives the manager: its channels hand their transports back to it.
  ChannelSession session;
  ChannelManager manager;
  TransportDescriptionFactory tdf;
  std::unique_ptr<MediaSessionDescriptionFactory> factory;
  bool ok = false;
};

using testing::ApplyContents;
using testing::Media;

void Connect(RealEngineCall* call, Side* a, Side* b, const std::string& name) {
  for (int component : {1, 2}) {
    PairedTransportChannel* x = a->session.paired(name, component);
    PairedTransportChannel* y = b->session.paired(name, component);
    if (!x || !y)
      continue;
    PairedTransportChannel::Connect(x, y);
    call->Defer(x, y);
    x->SetRecordSent(false);
    y->SetRecordSent(false);
    x->SetWritable(true);
    y->SetWritable(true);
  }
}

class DataReceiver : public sigslot::has_slots<> {
 public:
  void OnData(DataChannel*, const ReceiveDataParams& params,
              const rtc::Buffer& payload) {
    ssrcs.push_back(params.ssrc);
    messages.emplace_back(reinterpret_cast<const char*>(payload.data()),
                          payload.size());
  }
  std::vector<uint32_t> ssrcs;
  std::vector<std::string> messages;
};

TEST(NegotiationCallTest, PatternAndToneCrossTheNegotiatedCallThenDataIsAdded) {
  rtc::Thread thread;
  rtc::ScopedCurrentThread current(&thread);
  // The pattern's barcode holds the tick in microseconds in seven digits:
  // the clocks start at one second.
  RealEngineCall call(&thread, 1000);
  // The engines' threads report into these until the channels are gone.
  testing::RenderedFrames<int32_t> rendered(&ReadBarcode);
  testing::EncodedFrameCounter encoded;
  Side caller(&call, &thread);
  Side callee(&call, &thread);
  ASSERT_TRUE(caller.ok && callee.ok);

  MediaSessionOptions caller_options;
  caller_options.receive_video = true;
  caller_options.AddSendStream(MEDIA_TYPE_AUDIO, "mic", "caller");
  caller_options.AddSendStream(MEDIA_TYPE_VIDEO, "cam", "caller");
  MediaSessionOptions callee_options;
  callee_options.receive_video = true;
  std::unique_ptr<SessionDescription> offer(
      caller.factory->CreateOffer(caller_options, nullptr));
  ASSERT_TRUE(offer);
  std::unique_ptr<SessionDescription> answer(
      callee.factory->CreateAnswer(offer.get(), callee_options, nullptr));
  ASSERT_TRUE(answer);

  VoiceChannel* voice1 = caller.manager.CreateVoiceChannel(
      &caller.session, CN_AUDIO, true, AudioOptions());
  VideoChannel* video1 = caller.manager.CreateVideoChannel(
      &caller.session, CN_VIDEO, true, VideoOptions(), voice1);
  VoiceChannel* voice2 = callee.manager.CreateVoiceChannel(
      &callee.session, CN_AUDIO, true, AudioOptions());
  VideoChannel* video2 = callee.manager.CreateVideoChannel(
      &callee.session, CN_VIDEO, true, VideoOptions(), voice2);
  ASSERT_TRUE(voice1 && video1 && voice2 && video2);
  Connect(&call, &caller, &callee, CN_AUDIO);
  Connect(&call, &caller, &callee, CN_VIDEO);
  ASSERT_NO_FATAL_FAILURE(
      ApplyContents(voice1, voice2, offer.get(), answer.get(), CN_AUDIO));
  ASSERT_NO_FATAL_FAILURE(
      ApplyContents(video1, video2, offer.get(), answer.get(), CN_VIDEO));
  for (BaseChannel* channel :
       {static_cast<BaseChannel*>(voice1), static_cast<BaseChannel*>(voice2),
        static_cast<BaseChannel*>(video1), static_cast<BaseChannel*>(video2)}) {
    channel->Enable(true);
    EXPECT_TRUE(channel->secure()) << channel->content_name();
  }

  const uint32_t video_ssrc =
      Media(offer.get(), CN_VIDEO)->streams()[0].first_ssrc();
  ASSERT_TRUE(video2->SetRenderer(video_ssrc, &rendered));
  ASSERT_TRUE(video1->RegisterVideoEncodedCallback("cam", &encoded, true));
  rtc::scoped_refptr<SteppedTestPattern> pattern(
      new rtc::RefCountedObject<SteppedTestPattern>());
  const VideoFormat format(kPatternWidth, kPatternHeight, kFrameNs,
                           FOURCC_IYUV);
  ASSERT_TRUE(caller.manager.StartVideoCapture(pattern.get(), format));
  ASSERT_TRUE(video1->SetCapturer(video_ssrc, pattern.get()));

  ASSERT_TRUE(call.StartCapture());
  webrtc::testing::SineSource tone(1000, 8000);
  const int kFrames = 45;
  size_t shown = 0;
  int n = 0;
  for (int tick = 0; n < kFrames; ++tick) {
    if (tick * 10000000LL >= (n + 1) * kFrameNs - 5000000) {
      ++n;
      const int made = encoded.count();
      ASSERT_TRUE(pattern->Step());
      // The encoder's thread takes the frame; its rate control may drop it.
      encoded.WaitFor(made + 1, std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(call.Tick(tone.Next()));
    shown = rendered.WaitForMore(shown, 5);
  }
  for (int i = 0; i < 100 && shown < static_cast<size_t>(kFrames); ++i) {
    ASSERT_TRUE(call.Tick(tone.Next()));
    shown = rendered.WaitForMore(shown, 5);
  }

  EXPECT_GT(testing::ToneShare(call.played(1)), 0.8);
  EXPECT_GT(testing::TailRms(call.played(1)), 2500);
  // The encoder drops frames while its first key frame drains and the
  // renderer those late for their render time; those shown read, and their
  // capture times increase within the call's time.
  const std::vector<int32_t> times = rendered.values();
  ASSERT_GE(times.size(), static_cast<size_t>(kFrames / 3));
  const int32_t end_us =
      static_cast<int32_t>(call.clocks().TimeInMilliseconds() * 1000);
  int32_t last = 1000 * 1000 - 1;
  size_t read = 0;
  for (int32_t t : times) {
    if (t < 0)
      continue;
    ++read;
    EXPECT_GT(t, last);
    EXPECT_LE(t, end_us);
    last = t;
  }
  EXPECT_GE(read, times.size() * 9 / 10);

  // The re-offer keeps audio and video and adds RTP data.
  caller_options.data_channel_type = DCT_RTP;
  caller_options.AddSendStream(MEDIA_TYPE_DATA, "chat", "caller");
  callee_options.data_channel_type = DCT_RTP;
  std::unique_ptr<SessionDescription> reoffer(
      caller.factory->CreateOffer(caller_options, offer.get()));
  ASSERT_TRUE(reoffer);
  ASSERT_EQ(3u, reoffer->contents().size());
  std::unique_ptr<SessionDescription> reanswer(callee.factory->CreateAnswer(
      reoffer.get(), callee_options, answer.get()));
  ASSERT_TRUE(reanswer);
  ASSERT_FALSE(reanswer->GetContentByName(CN_DATA)->rejected);

  DataChannel* data1 =
      caller.manager.CreateDataChannel(&caller.session, CN_DATA, true, DCT_RTP);
  DataChannel* data2 =
      callee.manager.CreateDataChannel(&callee.session, CN_DATA, true, DCT_RTP);
  ASSERT_TRUE(data1 && data2);
  Connect(&call, &caller, &callee, CN_DATA);
  ASSERT_NO_FATAL_FAILURE(
      ApplyContents(data1, data2, reoffer.get(), reanswer.get(), CN_DATA));
  ASSERT_NO_FATAL_FAILURE(
      ApplyContents(voice1, voice2, reoffer.get(), reanswer.get(), CN_AUDIO));
  ASSERT_NO_FATAL_FAILURE(
      ApplyContents(video1, video2, reoffer.get(), reanswer.get(), CN_VIDEO));
  data1->Enable(true);
  data2->Enable(true);
  EXPECT_TRUE(data1->secure());
  DataReceiver receiver;
  data2->SignalDataReceived.connect(&receiver, &DataReceiver::OnData);
  SendDataParams params;
  params.ssrc = Media(reoffer.get(), CN_DATA)->streams()[0].first_ssrc();
  SendDataResult result;
  const std::string hello = "hello over the added data channel";
  ASSERT_TRUE(data1->SendData(params, rtc::Buffer(hello.data(), hello.size()),
                              &result));
  // Audio goes on under the kept keys while the message arrives: the last
  // half second played is the tone.
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(call.Tick(tone.Next()));
  EXPECT_EQ(std::vector<std::string>{hello}, receiver.messages);
  EXPECT_EQ(std::vector<uint32_t>{params.ssrc}, receiver.ssrcs);
  EXPECT_GT(testing::ToneShare(call.played(1)), 0.8);
  EXPECT_GT(testing::TailRms(call.played(1)), 2500);

  EXPECT_TRUE(video1->SetCapturer(video_ssrc, nullptr));
  EXPECT_TRUE(caller.manager.StopVideoCapture(pattern.get(), format));
}

}  // namespace
}  // namespace cricket
