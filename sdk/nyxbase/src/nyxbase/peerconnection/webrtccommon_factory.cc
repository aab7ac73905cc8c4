// The process-wide peer-connection factory, its threads and what it owns.

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/capture/devicemanagerproxyimp.h"
#include "src/nyxbase/peerconnection/peerconnectionfactory_creator.h"
#include "src/nyxbase/peerconnection/streamfactory.h"
#include "src/nyxbase/peerconnection/videooption.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/rtthreadimp.h"
#include "talk/media/devices/devicemanager.h"
#include "talk/media/devices/win32devicemanager.h"
#include "talk/media/webrtc/webrtcvideoencoderfactory.h"
#include "talk/session/media/channelmanager.h"
#include "webrtc/base/opensslutility.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/video_coding/codecs/h264/h264.h"
#include "webrtc/modules/video_coding/codecs/h265/h265.h"

namespace rtcimp {

namespace {

// Getters create the factory from any SDK thread, and a getter may ask for
// another one (the proxy needs the device manager): one recursive lock
// covers creation, release and the objects reached through the factory.
std::recursive_mutex& FactoryLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

std::atomic<PeerConnectionFactoryCreator> g_creator{&CreateMediaStackFactory};

std::unique_ptr<BaseFactoryHandle> g_factory;
rtcbase::RtThread* g_worker_thread = nullptr;
rtcbase::RtThread* g_signaling_thread = nullptr;
cricket::WebRtcVideoEncoderFactory* g_encoder_factory = nullptr;
cricket::WebRtcVideoDecoderFactory* g_decoder_factory = nullptr;
std::atomic<bool> g_h264_hwsupported{false};
rtcbase::scoped_refptr<StreamFactory> g_stream_factory;
DeviceManagerProxy* g_device_manager_proxy = nullptr;
DeviceManagerProxy* g_test_device_manager_proxy = nullptr;

// Storing a new codec factory deletes the one held before.
template <typename Factory>
void Hold(Factory** holder, Factory* factory) {
  if (*holder != factory)
    delete *holder;
  *holder = factory;
}

// The voice engine's delay offset is the SDK's engine option 18.
int32_t ReadAudioDelayOffset() {
  int32_t offset = 0;
  RTCOption::Instance()->getOption(vexo::nyx::eo_audio_delay_offset, &offset);
  return offset;
}

bool QueryCodecHW(vexo::nyx::VideoCodec codec) {
  return IsCodecHWSupported(codec);
}

// The readers of the media stack and of the publish options are known from
// the library's load on.
struct InstallReaders {
  InstallReaders() {
    cricket::ChannelManager::SetDefaultAudioDelayOffsetReader(
        &ReadAudioDelayOffset);
    vexo::nyx::SetCodecHWSupportQuery(&QueryCodecHW);
  }
} g_install_readers;

rtc::Thread* StartThread(rtcbase::RtThread** slot, const char* name) {
  if (!*slot) {
    rtc::Thread* thread = new rtc::Thread();
    thread->SetName(name, nullptr);
    *slot = new rtcbase::RtThread(new rtcbase::RtThreadImp(thread));
    (*slot)->Start(nullptr);
  }
  return (*slot)->rtcThread();
}

void StopThread(rtcbase::RtThread** slot) {
  if (!*slot)
    return;
  (*slot)->Stop();
  delete *slot;
  *slot = nullptr;
}

// Step 6 of both creations: the factory over the two threads and
// |device_manager|, which the creator takes.
void CreateFactory(cricket::DeviceManagerInterface* device_manager,
                   cricket::WebRtcVideoEncoderFactory* encoder,
                   cricket::WebRtcVideoDecoderFactory* decoder) {
  PeerConnectionFactoryArgs args;
  args.signaling_thread = GetSignalingThread();
  args.worker_thread = GetWorkerThread();
  args.encoder_factory = encoder;
  args.decoder_factory = decoder;
  args.device_manager = device_manager;
  // Installed again here, in case the library was linked without running
  // its load-time initialisers (static test programs).
  cricket::ChannelManager::SetDefaultAudioDelayOffsetReader(
      &ReadAudioDelayOffset);
  vexo::nyx::SetCodecHWSupportQuery(&QueryCodecHW);
  PeerConnectionFactoryCreator creator = g_creator.load();
  if (creator) {
    g_factory = creator(args);
  } else {
    delete device_manager;
    g_factory.reset();
  }
}

}  // namespace

PeerConnectionFactoryCreator SetPeerConnectionFactoryCreator(
    PeerConnectionFactoryCreator creator) {
  return g_creator.exchange(creator);
}

rtc::Thread* GetSignalingThread() {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  return StartThread(&g_signaling_thread, "rtc_signaling_thread");
}

rtc::Thread* GetWorkerThread() {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  return StartThread(&g_worker_thread, "rtc_worker_thread");
}

webrtc::PeerConnectionFactoryInterface* GetPeerConnectionFactory() {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  if (g_factory)
    return g_factory->factory();

  RTLOG_F(LS_INFO) << "init peerconnection factory, begin";
  rtc::InitializeSSL(nullptr);
  rtc::ThreadManager::Instance()->WrapCurrentThread();
  cricket::DeviceManagerInterface* device_manager =
      cricket::DeviceManagerFactory::Create();
  device_manager->Init();
  CreateFactory(device_manager, nullptr, nullptr);
  RTLOG_F(LS_INFO) << "init peerconnection factory, g_h264_hwsupported="
                   << (g_h264_hwsupported.load() ? 1 : 0);
  return g_factory ? g_factory->factory() : nullptr;
}

webrtc::PeerConnectionFactoryInterface* CreateConnectionFactoryForAndroid(
    cricket::WebRtcVideoEncoderFactory* encoder,
    cricket::WebRtcVideoDecoderFactory* decoder) {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  if (g_factory)
    return g_factory->factory();

  RTLOG_F(LS_INFO) << "encoder_factory=" << static_cast<void*>(encoder)
                   << ",decoder_factory=" << static_cast<void*>(decoder);
  if (decoder) {
    g_h264_hwsupported =
        decoder->IsHardwareSupported(webrtc::kVideoCodecH264);
  }
  RTLOG_F(LS_INFO) << "g_h264_hwsupported="
                   << (g_h264_hwsupported.load() ? 1 : 0);
  cricket::DeviceManagerInterface* device_manager =
      cricket::DeviceManagerFactory::Create();
  RTLOG_F(LS_INFO) << "devmanger=" << static_cast<void*>(device_manager);
  CreateFactory(device_manager, encoder, decoder);
  RTLOG_F(LS_INFO) << "g_peerconnectFactory="
                   << static_cast<void*>(g_factory ? g_factory->factory()
                                                   : nullptr);
  Hold(&g_encoder_factory, encoder);
  Hold(&g_decoder_factory, decoder);
  return g_factory ? g_factory->factory() : nullptr;
}

void holdDummyPeerConnection() {}

void FreePeerConnectFactory() {
  RTLOG_F(LS_INFO) << " begin";
  // Taken out under the lock, released after it: the factory and the
  // threads wait for their threads' queues, whose handlers may ask a
  // getter of this file. A getter meanwhile finds nothing and builds anew.
  std::unique_ptr<BaseFactoryHandle> factory;
  rtcbase::scoped_refptr<StreamFactory> streams;
  std::unique_ptr<DeviceManagerProxy> proxy;
  rtcbase::RtThread* worker = nullptr;
  rtcbase::RtThread* signaling = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(FactoryLock());
    if (g_factory) {
      factory = std::move(g_factory);
      streams = std::move(g_stream_factory);
      g_stream_factory = nullptr;
      proxy.reset(g_device_manager_proxy);
      g_device_manager_proxy = nullptr;
      // Given up, not deleted: the factory took them.
      g_encoder_factory = nullptr;
      g_decoder_factory = nullptr;
    }
    std::swap(worker, g_worker_thread);
    std::swap(signaling, g_signaling_thread);
  }
  if (factory) {
    holdDummyPeerConnection();
    streams = nullptr;
    proxy.reset();
    if (cricket::DeviceManagerInterface* manager = factory->device_manager())
      manager->Terminate();
    factory.reset();
  }
  CaptureFactory::Destroy();
  StopThread(&worker);
  StopThread(&signaling);
  ReleaseBlankVideoFrame();
  RTLOG_F(LS_INFO) << " end";
}

cricket::WebRtcVideoEncoderFactory* GetVideoEncoderFactory() {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  return g_encoder_factory;
}

webrtc::VideoEncoder* Base_CreateVideoEncoder(webrtc::VideoCodecType type,
                                              bool use_external) {
  webrtc::VideoEncoder* encoder = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(FactoryLock());
    if (use_external && g_encoder_factory)
      encoder = g_encoder_factory->CreateVideoEncoder(type);
  }
  if (!encoder && type == webrtc::kVideoCodecH264)
    encoder = webrtc::H264Encoder::Create();
  else if (!encoder && type == webrtc::kVideoCodecH265)
    encoder = webrtc::H265Encoder::Create();
  return encoder;
}

webrtc::VideoDecoder* Base_CreateVideoDecoder(webrtc::VideoCodecType type,
                                              bool use_external) {
  webrtc::VideoDecoder* decoder = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(FactoryLock());
    if (use_external && g_decoder_factory)
      decoder = g_decoder_factory->CreateVideoDecoder(type);
  }
  if (!decoder && type == webrtc::kVideoCodecH264)
    decoder = webrtc::H264Decoder::Create();
  else if (!decoder && type == webrtc::kVideoCodecH265)
    decoder = webrtc::H265Decoder::Create();
  return decoder;
}

bool IsCodecHWSupported(vexo::nyx::VideoCodec codec) {
  return codec == vexo::nyx::codec_h264 && g_h264_hwsupported.load();
}

void SetH264HardwareSupportedForTesting(bool supported) {
  g_h264_hwsupported = supported;
}

cricket::DeviceManagerInterface* GetDeviceManager() {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  GetPeerConnectionFactory();
  return g_factory ? g_factory->device_manager() : nullptr;
}

webrtc::AudioDeviceModule* GetAudioDeviceManager() {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  GetPeerConnectionFactory();
  return g_factory ? g_factory->audio_device_module() : nullptr;
}

StreamFactory* GetStreamFactory() {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  if (!g_stream_factory)
    g_stream_factory = StreamFactory::Create();
  return g_stream_factory.get();
}

DeviceManagerProxy* GetDeviceManagerProxy() {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  if (g_test_device_manager_proxy)
    return g_test_device_manager_proxy;
  if (!g_device_manager_proxy) {
    cricket::DeviceManagerInterface* manager = GetDeviceManager();
    if (!manager)
      return nullptr;
    g_device_manager_proxy = new DeviceManagerProxyImp(manager);
  }
  return g_device_manager_proxy;
}

DeviceManagerProxy* ExistingDeviceManagerProxy() {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  return g_test_device_manager_proxy ? g_test_device_manager_proxy
                                     : g_device_manager_proxy;
}

DeviceManagerProxy* SetDeviceManagerProxyForTesting(DeviceManagerProxy* proxy) {
  std::lock_guard<std::recursive_mutex> lock(FactoryLock());
  std::swap(proxy, g_test_device_manager_proxy);
  return proxy;
}

}  // namespace rtcimp
