#include "src/nyxbase/peerconnection/streamfactory.h"

#include <vector>

#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/capture/scalevideocapturer.h"
#include "src/nyxbase/peerconnection/videooption.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtcoption.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/peerconnectioninterface.h"
#include "talk/media/base/videocommon.h"
#include "talk/media/base/videocapturer.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace rtcimp {

namespace {

constexpr int kWrongStatus = 1015;
constexpr int kNotFound = 1011;
// Frame interval of a request without a frame rate.
constexpr int64_t kNoRateInterval = 100000;

bool QuarterTurn(int32_t rotation) {
  return rotation == 90 || rotation == 270;
}

bool EngineSwapWH() {
  bool swap = false;
  getEngineOption(vexo::nyx::eo_video_swap_wh, &swap);
  return swap;
}

bool RtcSwitch(vexo::nyx::EngineOption option) {
  bool on = false;
  RTCOption::Instance()->getOption(option, &on);
  return on;
}

const char* Text(bool on) {
  return on ? "true" : "false";
}

// The capture format's size and the publication's rate; every entry may
// give way when the camera cannot meet it.
webrtc::FakeConstraints VideoConstraints(int32_t width,
                                         int32_t height,
                                         int32_t fps) {
  webrtc::FakeConstraints constraints;
  constraints.AddOptional("googNoiseReduction", "true");
  constraints.AddOptional("maxWidth", std::to_string(width));
  constraints.AddOptional("maxHeight", std::to_string(height));
  constraints.AddOptional("maxFrameRate", std::to_string(fps));
  return constraints;
}

void LogResolution(const char* what,
                   const vexo::nyx::CameraCapability& cap,
                   const char* tail = nullptr) {
  if (!LOG_CHECK_LEVEL(LS_INFO))
    return;
  rtc::LogMessage line(__FILE__, __LINE__, rtc::LS_INFO);
  line.stream() << what << " resolution: width = " << cap.width
                << ",height = " << cap.height << ",fps = " << cap.maxFPS
                << ",rotation = " << cap.rotation;
  if (tail)
    line.stream() << tail;
}

webrtc::PeerConnectionFactoryInterface* MediaFactory() {
  return GetPeerConnectionFactory();
}

// A local stream of |label| holding |track|; null without the factory.
template <class TrackT>
rtc::scoped_refptr<webrtc::MediaStreamInterface> StreamWith(
    const std::string& label,
    TrackT* track) {
  webrtc::PeerConnectionFactoryInterface* factory = MediaFactory();
  if (!factory)
    return nullptr;
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      factory->CreateLocalMediaStream(label);
  if (stream)
    stream->AddTrack(track);
  return stream;
}

}  // namespace

rtcbase::scoped_refptr<StreamFactory> StreamFactory::Create() {
  return new rtcbase::RefCountedObject<StreamFactory>();
}

StreamFactory::StreamFactory() {
  filter_.ChangeToSwipeWH(EngineSwapWH());
}

StreamFactory::~StreamFactory() {}

cricket::VideoFormat StreamFactory::ScaleFormat(
    const vexo::nyx::CameraCapability& cap) {
  const bool turned = QuarterTurn(cap.rotation);
  const int64_t interval = cap.maxFPS == 0
                               ? kNoRateInterval
                               : static_cast<int64_t>(1000000000) / cap.maxFPS;
  return cricket::VideoFormat(turned ? cap.height : cap.width,
                              turned ? cap.width : cap.height, interval,
                              cricket::FOURCC_ANY);
}

rtc::scoped_refptr<webrtc::AudioTrackInterface> StreamFactory::CreateAudioTrack(
    const std::string& label,
    const webrtc::MediaConstraintsInterface* constraints) {
  webrtc::PeerConnectionFactoryInterface* factory = MediaFactory();
  if (!factory)
    return nullptr;
  rtc::scoped_refptr<webrtc::AudioSourceInterface> source =
      factory->CreateAudioSource(constraints);
  return factory->CreateAudioTrack(label, source.get());
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> StreamFactory::TrackOver(
    const std::string& label,
    webrtc::VideoSourceInterface* source) {
  if (!source)
    return nullptr;
  // A shared camera that stopped under an earlier source ends it; a new
  // track over it must see frames again.
  if (source->GetState() == webrtc::MediaSourceInterface::kEnded)
    source->Restart();
  webrtc::PeerConnectionFactoryInterface* factory = MediaFactory();
  if (!factory)
    return nullptr;
  return factory->CreateVideoTrack(label, source);
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> StreamFactory::CreateVideoTrack(
    const std::string& label,
    const std::string& deviceId,
    vexo::nyx::CameraCapability& capability,
    bool isScreen) {
  auto source = CreateVideoSourceById(deviceId, capability, isScreen);
  return TrackOver(label, source.get());
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> StreamFactory::CreateVideoTrack(
    const std::string& label,
    const std::string& deviceId,
    cricket::VideoCapturer* capturer,
    vexo::nyx::CameraCapability& capability,
    bool isScreen) {
  auto source =
      CreateVideoSourceByCapture(deviceId, capturer, capability, isScreen);
  return TrackOver(label, source.get());
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> StreamFactory::CreateVideoTrack(
    const std::string& label,
    const vexo::nyx::Camera* device,
    vexo::nyx::CameraCapability& capability) {
  auto source = CreateVideoSource(device, capability);
  return TrackOver(label, source.get());
}

rtc::scoped_refptr<webrtc::VideoSourceInterface>
StreamFactory::CreateVideoSource(const vexo::nyx::Camera* device,
                                 vexo::nyx::CameraCapability& capability) {
  if (!device) {
    LOG_T_F(LS_ERROR) << "Camera device is null.";
    return nullptr;
  }
  return CreateVideoSourceById(device->id.empty() ? device->name : device->id,
                               capability, false);
}

rtc::scoped_refptr<webrtc::VideoSourceInterface>
StreamFactory::CreateVideoSourceById(const std::string& deviceId,
                                     vexo::nyx::CameraCapability& capability,
                                     bool isScreen) {
  if (deviceId.empty()) {
    LOG_T_F(LS_ERROR) << "Device id is empty.";
    return nullptr;
  }
  CaptureFactory* captures = CaptureFactory::Instance();
  // Held at once: the capture factory's sweep lets go of a capturer that
  // only its registry holds.
  rtc::scoped_refptr<cricket::VideoCapturer> capturer(
      isScreen ? captures->CreateScreenCaptureById(deviceId)
               : captures->CreateVideoCaptureById(deviceId));
  if (!capturer) {
    LOG_T_F(LS_ERROR) << "Create video capturer failed.";
    return nullptr;
  }
  vexo::nyx::CameraCapability real = capability;
  if (!isScreen) {
    real = getRealCapturedCap(deviceId, capability);
    if (!real.isValid()) {
      LOG_T_F(LS_ERROR) << "realCapturedCap is invalid.";
      return nullptr;
    }
  }
  LOG_T_F(LS_INFO) << "real cap:" << real.width << "x" << real.height << " "
                   << real.maxFPS << "-" << real.rotation
                   << " desired cap:" << capability.width << "x"
                   << capability.height << " " << capability.maxFPS << "-"
                   << capability.rotation;
  real.maxFPS = capability.maxFPS;
  webrtc::FakeConstraints constraints =
      VideoConstraints(real.width, real.height, real.maxFPS);
  const cricket::VideoFormat scale = ScaleFormat(capability);
  const bool second_output = RtcSwitch(vexo::nyx::eo_video_capture_encoded);
  if (!isScreen) {
    capturer = ScaleVideoCapturer::Create(capturer.get(), scale, second_output);
  }
  webrtc::PeerConnectionFactoryInterface* factory = MediaFactory();
  if (!factory)
    return nullptr;
  rtc::scoped_refptr<webrtc::VideoSourceInterface> source =
      factory->CreateVideoSource(capturer.get(), &constraints);
  if (!source)
    LOG_T_F(LS_ERROR) << "Create video source failed.";
  return source;
}

rtc::scoped_refptr<webrtc::VideoSourceInterface>
StreamFactory::CreateVideoSourceByCapture(
    const std::string& deviceId,
    cricket::VideoCapturer* capturer,
    vexo::nyx::CameraCapability& capability,
    bool /*isScreen*/) {
  if (!capturer) {
    LOG_T_F(LS_ERROR) << "FakeCapture  is empty.";
    return nullptr;
  }
  rtc::scoped_refptr<cricket::VideoCapturer> registered(
      CaptureFactory::Instance()->CreateVideoCaptureByFakeCapture(deviceId,
                                                                  capturer));
  if (!registered)
    return nullptr;
  const bool second_output = RtcSwitch(vexo::nyx::eo_video_capture_encoded);
  const cricket::VideoFormat scale = ScaleFormat(capability);
  rtc::scoped_refptr<cricket::VideoCapturer> wrapped;
  if (capability.isValid()) {
    wrapped = ScaleVideoCapturer::Create(registered.get(), capability.catX,
                                         capability.catY, capability.catW,
                                         capability.catH, scale, second_output);
  } else {
    wrapped = ScaleVideoCapturer::Create(registered.get(), second_output);
  }
  webrtc::FakeConstraints constraints =
      VideoConstraints(capability.width, capability.height, capability.maxFPS);
  webrtc::PeerConnectionFactoryInterface* factory = MediaFactory();
  if (!factory)
    return nullptr;
  rtc::scoped_refptr<webrtc::VideoSourceInterface> source =
      factory->CreateVideoSource(wrapped.get(), &constraints);
  if (!source)
    LOG_T_F(LS_ERROR) << ", Create video source failed.";
  return source;
}

vexo::nyx::CameraCapability StreamFactory::getRealCapturedCap(
    const std::string& deviceId,
    vexo::nyx::CameraCapability& capability) {
  const std::vector<vexo::nyx::CameraCapability> caps =
      GetCameraCapabilities(deviceId);
  vexo::nyx::CameraCapability result = capability;
  int found = filter_.GetRealCaptureFormate(caps, capability, result);
  const bool swap = EngineSwapWH();
  filter_.ChangeToSwipeWH(swap);

  vexo::nyx::CameraCapability turned;
  if (swap && (found == 0 || !result.isValid())) {
    LOG_T_F(LS_ERROR) << "Not found a conformable resolution ,so found the "
                         "conversely resolution:";
    LogResolution("Request", capability);
    turned = capability;
    turned.rotation = capability.rotation == 0
                          ? 90
                          : ((capability.rotation - 90) % 360 + 360) % 360;
    LogResolution("Conversely", turned);
    found = filter_.GetRealCaptureFormate(caps, turned, result);
    if (found != 0)
      capability = turned;
  }
  if (found == 0 || !result.isValid()) {
    LOG_T_F(LS_ERROR)
        << "Not found a conformable resolution in under Camera Capabilities:";
    LogResolution("Request", capability);
    result = vexo::nyx::getBestCapabilityInList(
        caps, capability,
        vexo::nyx::VideoDeviceOptions::getRatioByCapability(capability), false);
    const std::string best = ". get best: " + std::to_string(result.width) +
                             "x" + std::to_string(result.height);
    LogResolution("Conversely", turned, best.c_str());
    for (const vexo::nyx::CameraCapability& cap : caps)
      LogResolution("Supported", cap);
  }
  return result;
}

webrtc::FakeConstraints StreamFactory::getAudioConstraints() {
  const bool aec = RtcSwitch(vexo::nyx::eo_audio_aec);
  const bool da_echo = RtcSwitch(vexo::nyx::eo_audio_da_echo);
  const bool ns = RtcSwitch(vexo::nyx::eo_audio_ns);
  const bool agc = RtcSwitch(vexo::nyx::eo_audio_agc);
  const bool highpass = RtcSwitch(vexo::nyx::eo_audio_highpass);
  LOG_F(LS_INFO) << "aec:" << aec << ",DAEcho:" << da_echo << ",ns:" << ns
                 << ",agc:" << agc << ",highpass:" << highpass;
  webrtc::FakeConstraints constraints;
  constraints.AddMandatory("googEchoCancellation", Text(aec));
  constraints.AddMandatory("googDAEchoCancellation", Text(da_echo));
  constraints.AddMandatory("googEchoCancellation2", Text(da_echo));
  constraints.AddMandatory("googNoiseSuppression", Text(ns));
  constraints.AddMandatory("googAutoGainControl", Text(agc));
  constraints.AddMandatory("googHighpassFilter", Text(highpass));
  return constraints;
}

int StreamFactory::ChangeVideoQuality(const std::string& deviceId,
                                      webrtc::VideoTrackInterface* track,
                                      vexo::nyx::CameraCapability& capability,
                                      bool force) {
  const cricket::VideoFormat scale = ScaleFormat(capability);
  webrtc::VideoSourceInterface* source = track ? track->GetSource() : nullptr;
  cricket::VideoCapturer* capturer =
      source ? source->GetVideoCapturer() : nullptr;
  // A screen's capturer is the screen itself: there is no output size to
  // change, and treating it as a scaling capturer would corrupt it.
  ScaleVideoCapturer* scaler = dynamic_cast<ScaleVideoCapturer*>(capturer);
  if (!scaler) {
    LOG_T_F(LS_ERROR) << "scale capturer is null. deviceId:" << deviceId;
    return kWrongStatus;
  }
  if (!force) {
    const cricket::VideoFormat* current = scaler->GetCaptureFormat();
    if (current) {
      if (capability.width > current->width ||
          capability.height > current->height)
        force = true;
      LOG_T_F(LS_INFO) << "Capture:" << current->width << "x" << current->height
                       << "  desired:" << capability.width << "x"
                       << capability.height;
    } else {
      LOG_T_F(LS_INFO) << "  desired:" << capability.width << "x"
                       << capability.height;
    }
  }
  if (force) {
    const vexo::nyx::CameraCapability real =
        getRealCapturedCap(deviceId, capability);
    if (!real.isValid()) {
      LOG_T_F(LS_ERROR) << "Change. realCapturedCap is invalid.";
      return kNotFound;
    }
    webrtc::FakeConstraints constraints =
        VideoConstraints(real.width, real.height, real.maxFPS);
    source->ApplyConstraints(&constraints);
  }
  scaler->SetScaledFormat(scale);
  return 0;
}

void StreamFactory::StopVideoCapture(const std::string& deviceId) {
  CaptureFactory::Instance()->StopCapture(deviceId);
}

rtc::scoped_refptr<webrtc::MediaStreamInterface>
StreamFactory::CreateVideoStream(const std::string& label,
                                 const std::string& deviceId,
                                 vexo::nyx::CameraCapability& capability,
                                 bool isScreen) {
  LOG_T_F(LS_INFO) << "Create a video stream,request option[ width:"
                   << capability.width << ",height:" << capability.height
                   << ",fps:" << capability.maxFPS << "]";
  auto track = CreateVideoTrack(label, deviceId, capability, isScreen);
  if (!track) {
    LOG_T_F(LS_ERROR) << "Create video track failed.";
    return nullptr;
  }
  return StreamWith(label, track.get());
}

rtc::scoped_refptr<webrtc::MediaStreamInterface>
StreamFactory::CreateVideoStream(const std::string& label,
                                 const std::string& deviceId,
                                 cricket::VideoCapturer* capturer,
                                 vexo::nyx::CameraCapability& capability,
                                 bool isScreen) {
  auto track =
      CreateVideoTrack(label, deviceId, capturer, capability, isScreen);
  if (!track) {
    LOG_T_F(LS_ERROR) << "Create video track failed.";
    return nullptr;
  }
  return StreamWith(label, track.get());
}

rtc::scoped_refptr<webrtc::MediaStreamInterface>
StreamFactory::CreateAudioStream(const std::string& label) {
  webrtc::FakeConstraints constraints = getAudioConstraints();
  auto track = CreateAudioTrack(label, &constraints);
  if (!track) {
    LOG_T_F(LS_ERROR) << "Create audio track failed.";
    return nullptr;
  }
  return StreamWith(label, track.get());
}

}  // namespace rtcimp
