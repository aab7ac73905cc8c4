#include "talk/app/webrtc/peerconnectionfactory.h"

#include <utility>

#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/dtlsidentityservice.h"
#include "talk/app/webrtc/dtlsidentitystore.h"
#include "talk/app/webrtc/localaudiosource.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/mediastreamproxy.h"
#include "talk/app/webrtc/mediastreamtrackproxy.h"
#include "talk/app/webrtc/peerconnection.h"
#include "talk/app/webrtc/peerconnectionproxy.h"
#include "talk/app/webrtc/portallocatorfactory.h"
#include "talk/app/webrtc/videosource.h"
#include "talk/app/webrtc/videosource_channelmanagercontroller.h"
#include "talk/app/webrtc/videosourceproxy.h"
#include "talk/app/webrtc/videotrack.h"
#include "talk/app/webrtc/webrtcmediaengine.h"
#include "talk/media/devices/stubdevicemanager.h"
#include "talk/media/webrtc/webrtcvideoencoderfactory.h"
#include "talk/session/media/channelmanager.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/modules/audio_device/audio_device_impl_ext.h"

namespace webrtc {

namespace {

// Volumes are unsigned levels of 0..255.
const unsigned int kMaxVolumeLevel = 255;

}  // namespace

rtc::scoped_refptr<PeerConnectionFactoryInterface> CreatePeerConnectionFactory(
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread,
    AudioDeviceModule* default_adm,
    cricket::WebRtcVideoEncoderFactory* encoder_factory,
    cricket::WebRtcVideoDecoderFactory* decoder_factory,
    cricket::DeviceManagerInterface* device_manager) {
  if (!worker_thread || !signaling_thread)
    return nullptr;
  rtc::scoped_refptr<PeerConnectionFactory> factory(
      new rtc::RefCountedObject<PeerConnectionFactory>(
          worker_thread, signaling_thread, default_adm, encoder_factory,
          decoder_factory, device_manager));
  MemberCall<PeerConnectionFactory, bool> call(
      factory.get(), &PeerConnectionFactory::Initialize);
  if (!call.Marshal(signaling_thread)) {
    // The last reference must go where the factory lives.
    signaling_thread->Invoke<void>([&factory]() { factory = nullptr; });
    return nullptr;
  }
  return PeerConnectionFactoryProxy::Create(signaling_thread, factory.get());
}

PeerConnectionFactory::PeerConnectionFactory(
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread,
    AudioDeviceModule* default_adm,
    cricket::WebRtcVideoEncoderFactory* encoder_factory,
    cricket::WebRtcVideoDecoderFactory* decoder_factory,
    cricket::DeviceManagerInterface* device_manager)
    : signaling_thread_(signaling_thread),
      worker_thread_(worker_thread),
      default_adm_(default_adm),
      device_manager_(device_manager),
      encoder_factory_(encoder_factory),
      decoder_factory_(decoder_factory) {
  if (default_adm_)
    default_adm_->AddRef();
}

PeerConnectionFactory::~PeerConnectionFactory() {
  if (default_adm_) {
    default_adm_->Release();
    default_adm_ = nullptr;
  }
  device_manager_ = nullptr;
  capture_controller_.reset();
  channel_manager_.reset();
  allocator_factory_ = nullptr;
  dtls_identity_store_.reset();
  // Waits for a generation under way; its result finds the store gone.
  identity_thread_.reset();
  if (owns_threads_) {
    if (wraps_current_thread_)
      rtc::ThreadManager::Instance()->UnwrapCurrentThread();
    delete worker_thread_;
  }
  encoder_factory_.reset();
  decoder_factory_.reset();
}

bool PeerConnectionFactory::Initialize() {
  rtc::InitRandom(static_cast<int>(rtc::Time()));
  allocator_factory_ = PortAllocatorFactory::Create(worker_thread_);
  if (!allocator_factory_)
    return false;
  if (!device_manager_)
    device_manager_ = new cricket::StubDeviceManager();
  worker_thread_->Invoke<bool>(
      [this]() { return CreateMediaEngine_w(); });
  channel_manager_.reset(new cricket::ChannelManager(
      media_engine_, device_manager_, worker_thread_));
  media_engine_ = nullptr;
  channel_manager_->SetVideoRtxEnabled(true);
  capture_controller_.reset(
      new ChannelManagerCaptureController(channel_manager_.get()));
  if (!channel_manager_->Init())
    return false;
  // The spares are made now, before anyone joins: the first connection
  // finds an identity ready instead of waiting for the identity thread to
  // start and make one, which on a starved core is what a joining call's
  // time-outs run on. (Options come later, so encryption is on here.)
  StartDtlsIdentityStore();
  return true;
}

void PeerConnectionFactory::StartDtlsIdentityStore() {
  if (dtls_identity_store_)
    return;
  // Key generation stays off the worker, where the channels of the very
  // call that asked for the identity are made: however short a generation,
  // it would queue behind them (and they behind it), so it gets a thread of
  // its own.
  identity_thread_.reset(new rtc::Thread());
  identity_thread_->SetName("DtlsIdentityThread", this);
  identity_thread_->Start();
  dtls_identity_store_.reset(
      new DtlsIdentityStore(signaling_thread_, identity_thread_.get()));
  dtls_identity_store_->Initialize();
}

bool PeerConnectionFactory::CreateMediaEngine_w() {
  if (!default_adm_) {
    default_adm_ = AudioDeviceModuleImplExt::Create(0);
    if (default_adm_)
      default_adm_->AddRef();
  }
  media_engine_ = cricket::CreateMediaEngine(
      default_adm_, encoder_factory_.get(), decoder_factory_.get());
  return media_engine_ != nullptr;
}

rtc::scoped_refptr<PeerConnectionInterface>
PeerConnectionFactory::CreatePeerConnection(
    const PeerConnectionInterface::RTCConfiguration& configuration,
    const MediaConstraintsInterface* constraints,
    PortAllocatorFactoryInterface* allocator_factory,
    DtlsIdentityServiceInterface* dtls_identity_service,
    PeerConnectionObserver* observer) {
  if (!options_.disable_encryption && !dtls_identity_service) {
    // Made at start-up; a factory whose start failed has none.
    StartDtlsIdentityStore();
    // The connection may delete the wrapper; the store stays here.
    dtls_identity_service = new DtlsIdentityService(dtls_identity_store_.get());
  }
  PortAllocatorFactoryInterface* chosen_allocator_factory =
      allocator_factory ? allocator_factory : allocator_factory_.get();
  chosen_allocator_factory->SetNetworkIgnoreMask(
      options_.network_ignore_mask);
  rtc::scoped_refptr<PeerConnection> pc(
      new rtc::RefCountedObject<PeerConnection>(this));
  if (!pc->Initialize(configuration, constraints, chosen_allocator_factory,
                      dtls_identity_service, observer))
    return nullptr;
  return PeerConnectionProxy::Create(signaling_thread_, pc.get());
}

rtc::scoped_refptr<MediaStreamInterface>
PeerConnectionFactory::CreateLocalMediaStream(const std::string& label) {
  return MediaStreamProxy::Create(signaling_thread_,
                                  MediaStream::Create(label).get());
}

rtc::scoped_refptr<AudioSourceInterface> PeerConnectionFactory::CreateAudioSource(
    const MediaConstraintsInterface* constraints) {
  rtc::scoped_refptr<LocalAudioSource> source(
      LocalAudioSource::Create(LocalAudioSource::Options(), constraints));
  return source;
}

rtc::scoped_refptr<VideoSourceInterface> PeerConnectionFactory::CreateVideoSource(
    cricket::VideoCapturer* capturer,
    const MediaConstraintsInterface* constraints) {
  rtc::scoped_refptr<VideoSource> source(
      VideoSource::Create(capture_controller_.get(), capturer, constraints));
  if (!source)
    return nullptr;
  return VideoSourceProxy::Create(signaling_thread_, source.get());
}

rtc::scoped_refptr<VideoTrackInterface> PeerConnectionFactory::CreateVideoTrack(
    const std::string& id,
    VideoSourceInterface* source) {
  return VideoTrackProxy::Create(signaling_thread_,
                                 VideoTrack::Create(id, source).get());
}

rtc::scoped_refptr<AudioTrackInterface> PeerConnectionFactory::CreateAudioTrack(
    const std::string& id,
    AudioSourceInterface* source) {
  return AudioTrackProxy::Create(signaling_thread_,
                                 AudioTrack::Create(id, source).get());
}

bool PeerConnectionFactory::StartAecDump(rtc::PlatformFile file) {
  return channel_manager_->StartAecDump(file);
}

bool PeerConnectionFactory::GetCurrentAudioDevices(std::string* input_device,
                                                   std::string* output_device) {
  cricket::AudioOptions options;
  channel_manager_->GetAudioOptions(input_device, output_device, &options);
  return true;
}

bool PeerConnectionFactory::SetCurrentAudioDevices(
    const std::string& input_device,
    const std::string& output_device) {
  std::string current_input;
  std::string current_output;
  cricket::AudioOptions options;
  channel_manager_->GetAudioOptions(&current_input, &current_output, &options);
  if (current_input == input_device && current_output == output_device)
    return true;
  return channel_manager_->SetAudioOptions(input_device, output_device,
                                           options);
}

bool PeerConnectionFactory::GetOutputVolume(unsigned int* level) {
  int value = 0;
  if (!level || !channel_manager_->GetOutputVolume(&value))
    return false;
  *level = static_cast<unsigned int>(value);
  return true;
}

bool PeerConnectionFactory::SetOutputVolume(unsigned int level) {
  if (level > kMaxVolumeLevel)
    return false;
  return channel_manager_->SetOutputVolume(static_cast<int>(level));
}

bool PeerConnectionFactory::GetInputVolume(unsigned int* level) {
  int value = 0;
  if (!level || !channel_manager_->GetInputVolume(&value))
    return false;
  *level = static_cast<unsigned int>(value);
  return true;
}

bool PeerConnectionFactory::SetInputVolume(unsigned int level) {
  if (level > kMaxVolumeLevel)
    return false;
  return channel_manager_->SetInputVolume(static_cast<int>(level));
}

bool PeerConnectionFactory::StartMicTest() {
  return channel_manager_->StartMicTest();
}

bool PeerConnectionFactory::StopMicTest() {
  return channel_manager_->StopMicTest();
}

bool PeerConnectionFactory::PlayTestSound(const std::string& file_name,
                                          int loop,
                                          int file_format) {
  return channel_manager_->PlayTestSound(file_name, loop != 0, file_format);
}

bool PeerConnectionFactory::StopTestSound() {
  return channel_manager_->StopTestSound();
}

bool PeerConnectionFactory::IsTestSoundPlaying() {
  return channel_manager_->IsTestSoundPlaying();
}

int PeerConnectionFactory::GetInputLevel() {
  return channel_manager_->GetInputLevel();
}

int PeerConnectionFactory::GetOutputLevel() {
  return channel_manager_->GetOutputLevel();
}

cricket::ChannelManager* PeerConnectionFactory::channel_manager() {
  return channel_manager_.get();
}

rtc::Thread* PeerConnectionFactory::signaling_thread() {
  return signaling_thread_;
}

CaptureControllerInterface* PeerConnectionFactory::capture_controller() {
  return capture_controller_.get();
}

rtc::Thread* PeerConnectionFactory::worker_thread() {
  return worker_thread_;
}

}  // namespace webrtc
