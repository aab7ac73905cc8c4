#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/capture/devicemanagerproxy.h"
#include "src/nyxbase/peerconnection/streamfactory.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "src/nyxbase/peerconnection/videooption.h"
#include "src/nyxbase/rtcoption.h"
#include "talk/media/base/testing/fakemediaengine.h"
#include "talk/media/webrtc/webrtcvideoencoderfactory.h"
#include "talk/session/media/channelmanager.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"
#include "webrtc/modules/video_coding/codecs/h265/h265.h"

namespace rtcimp {
namespace {

using testing::FakeFactoryScope;
using testing::ThreadEndOrder;

class FactoryTest : public testing::FactoryTestBase {};

size_t IndexOf(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos)
      return i;
  }
  return lines.size();
}

// Application codec factories that serve the listed types with codecs of
// their own and count their destruction.
class AppEncoderFactory : public cricket::WebRtcVideoEncoderFactory {
 public:
  AppEncoderFactory(std::set<webrtc::VideoCodecType> types, int* deleted)
      : types_(types), deleted_(deleted) {}
  ~AppEncoderFactory() override { ++*deleted_; }
  webrtc::VideoEncoder* CreateVideoEncoder(
      webrtc::VideoCodecType type) override {
    if (!types_.count(type))
      return nullptr;
    last = webrtc::H265Encoder::Create();
    return last;
  }
  const std::vector<VideoCodec>& codecs() const override { return codecs_; }
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override {
    delete encoder;
  }
  bool SupportsNativeTextures() const override { return false; }
  webrtc::VideoEncoder* last = nullptr;

 private:
  std::set<webrtc::VideoCodecType> types_;
  std::vector<VideoCodec> codecs_;
  int* deleted_;
};

class AppDecoderFactory : public cricket::WebRtcVideoDecoderFactory {
 public:
  AppDecoderFactory(std::set<webrtc::VideoCodecType> types,
                    bool hw_h264,
                    int* deleted)
      : types_(types), hw_h264_(hw_h264), deleted_(deleted) {}
  ~AppDecoderFactory() override { ++*deleted_; }
  webrtc::VideoDecoder* CreateVideoDecoder(
      webrtc::VideoCodecType type) override {
    if (!types_.count(type))
      return nullptr;
    last = webrtc::H265Decoder::Create();
    return last;
  }
  void DestroyVideoDecoder(webrtc::VideoDecoder* decoder) override {
    delete decoder;
  }
  bool IsHardwareSupported(webrtc::VideoCodecType type) const override {
    return hw_h264_ && type == webrtc::kVideoCodecH264;
  }
  webrtc::VideoDecoder* last = nullptr;

 private:
  std::set<webrtc::VideoCodecType> types_;
  bool hw_h264_;
  int* deleted_;
};

TEST_F(FactoryTest, CreatesTheSignallingThreadThenTheWorkerThenTheFactory) {
  FakeFactoryScope fake;
  rtc::LogCapture capture(rtc::LS_INFO);
  webrtc::PeerConnectionFactoryInterface* factory = GetPeerConnectionFactory();
  ASSERT_NE(nullptr, factory);
  ASSERT_EQ(1u, fake.calls().size());
  const FakeFactoryScope::Call call = fake.calls()[0];
  EXPECT_EQ("rtc_signaling_thread", call.signaling_name);
  EXPECT_EQ("rtc_worker_thread", call.worker_name);
  EXPECT_EQ(GetSignalingThread(), call.args.signaling_thread);
  EXPECT_EQ(GetWorkerThread(), call.args.worker_thread);
  EXPECT_EQ(nullptr, call.args.audio_device_module);
  EXPECT_EQ(nullptr, call.args.encoder_factory);
  EXPECT_EQ(nullptr, call.args.decoder_factory);
  EXPECT_NE(nullptr, call.args.device_manager);
  // The asking thread became a media-stack thread before the factory.
  EXPECT_NE(nullptr, call.caller);
  EXPECT_EQ(rtc::Thread::Current(), call.caller);
  for (rtc::Thread* thread : {GetSignalingThread(), GetWorkerThread()}) {
    EXPECT_TRUE(thread->Invoke<bool>([thread] { return thread->IsCurrent(); }));
  }

  const std::vector<std::string> lines = capture.Lines();
  const size_t begin = IndexOf(
      lines, "rtcimp::GetPeerConnectionFactory: init peerconnection factory, "
             "begin");
  const size_t signaling = IndexOf(lines, "name:rtc_signaling_thread");
  const size_t worker = IndexOf(lines, "name:rtc_worker_thread");
  const size_t end = IndexOf(
      lines, "rtcimp::GetPeerConnectionFactory: init peerconnection factory, "
             "g_h264_hwsupported=0");
  EXPECT_LT(begin, signaling);
  EXPECT_LT(signaling, worker);
  EXPECT_LT(worker, end);
  EXPECT_LT(end, lines.size());

  EXPECT_EQ(factory, GetPeerConnectionFactory());
  EXPECT_EQ(1, fake.created());
  EXPECT_EQ(1u, capture.Count("init peerconnection factory, begin"));
}

TEST_F(FactoryTest, ReleaseDropsTheObjectsThenStopsTheWorkerFirst) {
  FakeFactoryScope fake;
  ASSERT_NE(nullptr, GetPeerConnectionFactory());
  StreamFactory* streams = GetStreamFactory();
  streams->AddRef();
  ASSERT_NE(nullptr, GetDeviceManagerProxy());
  CaptureFactory::Instance();
  ThreadEndOrder order;
  order.Watch(GetSignalingThread());
  order.Watch(GetWorkerThread());

  rtc::LogCapture capture(rtc::LS_INFO);
  FreePeerConnectFactory();
  EXPECT_EQ(0, fake.live());
  EXPECT_EQ(1, fake.devices()->terminated.load());
  EXPECT_FALSE(CaptureFactory::Exists());
  // The base layer let its reference go: ours was the last.
  EXPECT_EQ(0, streams->Release());
  EXPECT_EQ((std::vector<std::string>{"rtc_worker_thread",
                                      "rtc_signaling_thread"}),
            order.ended());
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_LT(IndexOf(lines, "rtcimp::FreePeerConnectFactory:  begin"),
            IndexOf(lines, "rtcimp::FreePeerConnectFactory:  end"));
  EXPECT_LT(IndexOf(lines, "rtcimp::FreePeerConnectFactory:  end"),
            lines.size());
}

TEST_F(FactoryTest, ReleaseWithoutFactoryStopsThreadsAndKeepsTheRest) {
  FakeFactoryScope fake;
  StreamFactory* streams = GetStreamFactory();
  CaptureFactory::Instance();
  ThreadEndOrder order;
  order.Watch(GetWorkerThread());

  rtc::LogCapture capture(rtc::LS_INFO);
  FreePeerConnectFactory();
  EXPECT_EQ(std::vector<std::string>{"rtc_worker_thread"}, order.ended());
  EXPECT_FALSE(CaptureFactory::Exists());
  EXPECT_EQ(0, fake.created());
  EXPECT_TRUE(capture.Contains("rtcimp::FreePeerConnectFactory:  begin"));
  EXPECT_TRUE(capture.Contains("rtcimp::FreePeerConnectFactory:  end"));
  // Still the base layer's: our reference is the second one.
  EXPECT_EQ(streams, GetStreamFactory());
  EXPECT_EQ(2, streams->AddRef());
  EXPECT_EQ(1, streams->Release());
}

TEST_F(FactoryTest, CreationAfterReleaseMakesNewThreads) {
  FakeFactoryScope fake;
  ASSERT_NE(nullptr, GetPeerConnectionFactory());
  ThreadEndOrder order;
  order.Watch(GetSignalingThread());
  order.Watch(GetWorkerThread());
  FreePeerConnectFactory();
  ASSERT_EQ(2u, order.ended().size());

  ASSERT_NE(nullptr, GetPeerConnectionFactory());
  ASSERT_EQ(2, fake.created());
  const FakeFactoryScope::Call call = fake.calls()[1];
  EXPECT_EQ("rtc_signaling_thread", call.signaling_name);
  EXPECT_EQ("rtc_worker_thread", call.worker_name);
  rtc::Thread* worker = GetWorkerThread();
  EXPECT_TRUE(worker->Invoke<bool>([worker] { return worker->IsCurrent(); }));
  EXPECT_EQ(1, fake.live());
}

TEST_F(FactoryTest, FailedCreationIsRetriedOnTheSameThreads) {
  FakeFactoryScope fake;
  fake.fail = true;
  EXPECT_EQ(nullptr, GetPeerConnectionFactory());
  EXPECT_EQ(nullptr, GetDeviceManager());
  EXPECT_EQ(nullptr, GetAudioDeviceManager());
  EXPECT_EQ(nullptr, GetDeviceManagerProxy());

  fake.fail = false;
  EXPECT_NE(nullptr, GetPeerConnectionFactory());
  EXPECT_EQ(fake.devices(), GetDeviceManager());
  EXPECT_EQ(fake.adm(), GetAudioDeviceManager());
  const std::vector<FakeFactoryScope::Call> calls = fake.calls();
  // Three failed asks (the getters each tried), then the success.
  ASSERT_EQ(5u, calls.size());
  for (const FakeFactoryScope::Call& call : calls) {
    EXPECT_EQ(calls[0].args.signaling_thread, call.args.signaling_thread);
    EXPECT_EQ(calls[0].args.worker_thread, call.args.worker_thread);
  }
}

TEST_F(FactoryTest, FourThreadsAskingAtOnceGetOneFactory) {
  FakeFactoryScope fake;
  std::mutex mutex;
  std::condition_variable go;
  bool started = false;
  webrtc::PeerConnectionFactoryInterface* got[4] = {};
  std::vector<std::thread> askers;
  for (int i = 0; i < 4; ++i) {
    askers.emplace_back([&, i] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        go.wait(lock, [&] { return started; });
      }
      got[i] = GetPeerConnectionFactory();
    });
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    started = true;
  }
  go.notify_all();
  for (std::thread& asker : askers)
    asker.join();
  EXPECT_NE(nullptr, got[0]);
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(got[0], got[i]);
  EXPECT_EQ(1, fake.created());
}

TEST_F(FactoryTest, HardwareH264ComesOnlyFromTheApplicationsDecoderFactory) {
  FakeFactoryScope fake;
  ASSERT_NE(nullptr, GetPeerConnectionFactory());
  for (int codec = 0; codec < 4; ++codec)
    EXPECT_FALSE(IsCodecHWSupported(static_cast<vexo::nyx::VideoCodec>(codec)));
  FreePeerConnectFactory();

  int deleted = 0;
  AppEncoderFactory* encoder = new AppEncoderFactory({}, &deleted);
  AppDecoderFactory* decoder = new AppDecoderFactory({}, true, &deleted);
  rtc::LogCapture capture(rtc::LS_INFO);
  webrtc::PeerConnectionFactoryInterface* factory =
      CreateConnectionFactoryForAndroid(encoder, decoder);
  ASSERT_NE(nullptr, factory);
  EXPECT_TRUE(IsCodecHWSupported(vexo::nyx::codec_h264));
  EXPECT_FALSE(IsCodecHWSupported(vexo::nyx::codec_vp8));
  EXPECT_FALSE(IsCodecHWSupported(vexo::nyx::codec_h265));
  EXPECT_EQ(encoder, GetVideoEncoderFactory());
  const FakeFactoryScope::Call call = fake.calls().back();
  EXPECT_EQ(encoder, call.args.encoder_factory);
  EXPECT_EQ(decoder, call.args.decoder_factory);
  EXPECT_TRUE(capture.Contains("rtcimp::CreateConnectionFactoryForAndroid: "
                               "encoder_factory="));
  EXPECT_TRUE(capture.Contains("g_h264_hwsupported=1"));
  EXPECT_TRUE(capture.Contains("devmanger="));
  EXPECT_TRUE(capture.Contains("g_peerconnectFactory="));
  EXPECT_FALSE(capture.Contains("init peerconnection factory"));

  // With a factory, the arguments are ignored.
  AppEncoderFactory other_encoder({}, &deleted);
  EXPECT_EQ(factory,
            CreateConnectionFactoryForAndroid(&other_encoder, nullptr));
  EXPECT_EQ(encoder, GetVideoEncoderFactory());

  // The publish options prefer such streams.
  vexo::nyx::PublishVideoOptions options;
  options.setStreamOptions(vexo::nyx::stream_main, vexo::nyx::quality_low,
                           vexo::nyx::codec_h264);
  EXPECT_TRUE(options.isCodecHWSupported(vexo::nyx::stream_main));

  FreePeerConnectFactory();
  EXPECT_EQ(nullptr, GetVideoEncoderFactory());
  EXPECT_EQ(0, deleted);  // Given up, not deleted.
  EXPECT_TRUE(IsCodecHWSupported(vexo::nyx::codec_h264));
  delete encoder;
  delete decoder;
}

TEST_F(FactoryTest, StoringApplicationFactoriesDeletesTheOnesHeldBefore) {
  FakeFactoryScope fake;
  int first_deleted = 0;
  int second_deleted = 0;
  fake.fail = true;
  EXPECT_EQ(nullptr, CreateConnectionFactoryForAndroid(
                         new AppEncoderFactory({}, &first_deleted),
                         new AppDecoderFactory({}, false, &first_deleted)));
  EXPECT_NE(nullptr, GetVideoEncoderFactory());
  fake.fail = false;
  AppEncoderFactory* encoder = new AppEncoderFactory({}, &second_deleted);
  AppDecoderFactory* decoder = new AppDecoderFactory({}, false, &second_deleted);
  EXPECT_NE(nullptr, CreateConnectionFactoryForAndroid(encoder, decoder));
  EXPECT_EQ(2, first_deleted);
  EXPECT_EQ(0, second_deleted);
  FreePeerConnectFactory();
  delete encoder;
  delete decoder;
}

TEST_F(FactoryTest, CodecCreationTriesTheApplicationFirstThenTheBuiltIns) {
  enum Expect { kNull, kH264, kH265, kApp };
  struct Case {
    webrtc::VideoCodecType type;
    bool use_external;
    Expect expect;
  } cases[] = {
      {webrtc::kVideoCodecH264, false, kH264},
      {webrtc::kVideoCodecH265, false, kH265},
      {webrtc::kVideoCodecVP8, false, kNull},
      {webrtc::kVideoCodecVP9, false, kNull},
      {webrtc::kVideoCodecI420, false, kNull},
      // The application serves VP8 and H.264, not H.265.
      {webrtc::kVideoCodecVP8, true, kApp},
      {webrtc::kVideoCodecH264, true, kApp},
      {webrtc::kVideoCodecH265, true, kH265},
      {webrtc::kVideoCodecVP9, true, kNull},
  };
  FakeFactoryScope fake;
  int deleted = 0;
  AppEncoderFactory* app_encoder = new AppEncoderFactory(
      {webrtc::kVideoCodecVP8, webrtc::kVideoCodecH264}, &deleted);
  AppDecoderFactory* app_decoder = new AppDecoderFactory(
      {webrtc::kVideoCodecVP8, webrtc::kVideoCodecH264}, false, &deleted);
  ASSERT_NE(nullptr,
            CreateConnectionFactoryForAndroid(app_encoder, app_decoder));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " external "
                                    << c.use_external);
    std::unique_ptr<webrtc::VideoEncoder> encoder(
        Base_CreateVideoEncoder(c.type, c.use_external));
    std::unique_ptr<webrtc::VideoDecoder> decoder(
        Base_CreateVideoDecoder(c.type, c.use_external));
    switch (c.expect) {
      case kNull:
        EXPECT_EQ(nullptr, encoder);
        EXPECT_EQ(nullptr, decoder);
        break;
      case kH264:
        EXPECT_NE(nullptr, dynamic_cast<webrtc::H264Encoder*>(encoder.get()));
        EXPECT_NE(nullptr, dynamic_cast<webrtc::H264Decoder*>(decoder.get()));
        break;
      case kH265:
        EXPECT_NE(nullptr, dynamic_cast<webrtc::H265Encoder*>(encoder.get()));
        EXPECT_NE(nullptr, dynamic_cast<webrtc::H265Decoder*>(decoder.get()));
        break;
      case kApp:
        EXPECT_EQ(app_encoder->last, encoder.get());
        EXPECT_EQ(app_decoder->last, decoder.get());
        break;
    }
  }
  FreePeerConnectFactory();
  delete app_encoder;
  delete app_decoder;
  // Without application factories the external ask falls to the built-ins.
  std::unique_ptr<webrtc::VideoEncoder> vp8(
      Base_CreateVideoEncoder(webrtc::kVideoCodecVP8, true));
  EXPECT_EQ(nullptr, vp8);
}

TEST_F(FactoryTest, ChannelManagersReadTheDelayOffsetOption) {
  FakeFactoryScope fake;
  int32_t offset = 75;
  ASSERT_EQ(0, RTCOption::Instance()->setOption(
                   vexo::nyx::eo_audio_delay_offset, &offset));
  ASSERT_NE(nullptr, GetPeerConnectionFactory());
  cricket::FakeMediaEngine* engine = new cricket::FakeMediaEngine;
  {
    cricket::ChannelManager manager(engine, new cricket::StubDeviceManager,
                                    GetWorkerThread());
    ASSERT_TRUE(manager.Init());
    EXPECT_EQ(75, engine->voice()->delay_offset());
    manager.Terminate();
  }
  RTCOption::ResetForTesting();
}

}  // namespace
}  // namespace rtcimp

namespace rtcimp {
namespace {

// Starts |count| threads running |body| together; joins them.
void RunTogether(int count, const std::function<void(int)>& body) {
  std::mutex mutex;
  std::condition_variable go;
  bool started = false;
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) {
    threads.emplace_back([&, i] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        go.wait(lock, [&] { return started; });
      }
      body(i);
    });
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    started = true;
  }
  go.notify_all();
  for (std::thread& thread : threads)
    thread.join();
}

TEST_F(FactoryTest, GettersFromSdkThreadsMeetCreationAndRelease) {
  FakeFactoryScope fake;
  std::atomic<bool> stop{false};
  RunTogether(4, [&](int i) {
    if (i == 0) {
      for (int round = 0; round < 8; ++round) {
        GetPeerConnectionFactory();
        FreePeerConnectFactory();
      }
      stop = true;
      return;
    }
    while (!stop) {
      // Each getter answers the factory of the moment, or null.
      webrtc::PeerConnectionFactoryInterface* factory =
          GetPeerConnectionFactory();
      cricket::DeviceManagerInterface* manager = GetDeviceManager();
      EXPECT_TRUE(!manager || manager == fake.devices());
      EXPECT_NE(nullptr, GetStreamFactory());
      (void)factory;
      GetAudioDeviceManager();
      GetBlankVideoFrame();
    }
  });
  FreePeerConnectFactory();
  EXPECT_EQ(0, fake.live());
}

TEST_F(FactoryTest, ListsRefreshWhileIdsAreTurnedBack) {
  FakeFactoryScope fake;
  fake.devices()->cameras = {cricket::Device("Cam A", "a"),
                             cricket::Device("Cam B", "b")};
  DeviceManagerProxy* proxy = GetDeviceManagerProxy();
  ASSERT_NE(nullptr, proxy);
  std::vector<vexo::nyx::Camera> first;
  ASSERT_TRUE(proxy->getCameras("u", first));
  ASSERT_EQ(2u, first.size());
  RunTogether(4, [&](int i) {
    for (int round = 0; round < 200; ++round) {
      if (i < 2) {
        std::vector<vexo::nyx::Camera> cameras;
        proxy->getCameras("u" + std::to_string(i), cameras);
      } else {
        EXPECT_EQ("a", GetRealDeviceIdByFakeId(first[0].id));
        GetFakeIdByRealDeviceId("x", "b");
      }
    }
  });
}

}  // namespace
}  // namespace rtcimp
